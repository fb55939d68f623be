#include "CsvExport.h"

#include "decode/BeaconStore.h"
#include "decode/LocaleFormat.h"

#include <QBuffer>

namespace tavrik {

namespace {

// The first column carries field 2's caption over the records' time texts.
constexpr int FirstColumnField = 2;
constexpr qsizetype ChunkSize = 1 << 18;

} // namespace

QByteArray csvHeading()
{
    QByteArray heading;
    for (int i = FirstColumnField; i < FieldCount; ++i) {
        const std::string_view caption = FieldTable[static_cast<size_t>(i)].caption;
        heading.append(caption.data(), qsizetype(caption.size()));
        heading.append(';');
    }
    heading.append("\r\n");
    return heading;
}

void appendCsvLine(QByteArray& text, const BeaconRecord& record, const LocaleFormat& format)
{
    text.append(record.timeText.toUtf8());
    text.append(';');
    char cell[LocaleFormat::Fixed2MaxSize];
    for (int i = FirstColumnField + 1; i < FieldCount; ++i) {
        text.append(cell, format.writeFixed2(record.values[static_cast<size_t>(i)], cell));
        text.append(';');
    }
    text.append("\r\n");
}

CsvWriter::CsvWriter(QIODevice& device, const LocaleFormat& format) : m_device(device), m_format(format)
{
    m_chunk = csvHeading();
    m_chunk.reserve(ChunkSize + FieldCount * (LocaleFormat::Fixed2MaxSize + 1));
}

void CsvWriter::add(const BeaconRecord& record)
{
    appendCsvLine(m_chunk, record, m_format);
    flushIfFull();
}

void CsvWriter::flushIfFull()
{
    if (m_chunk.size() < ChunkSize)
        return;
    m_ok = m_ok && m_device.write(m_chunk) == m_chunk.size();
    m_chunk.resize(0);
}

bool CsvWriter::finish()
{
    m_ok = m_ok && m_device.write(m_chunk) == m_chunk.size();
    m_chunk.resize(0);
    return m_ok;
}

QByteArray csvText(const BeaconStore& store, const LocaleFormat& format)
{
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    CsvWriter writer(buffer, format);
    for (int n = 1; n <= store.count(); ++n)
        writer.add(store.record(n));
    writer.finish();
    return out;
}

} // namespace tavrik
