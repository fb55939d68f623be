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

CsvWriter::CsvWriter(QIODevice& device, const LocaleFormat& format) : m_device(device), m_format(format)
{
    m_chunk.reserve(ChunkSize + FieldCount * (LocaleFormat::Fixed2MaxSize + 1));
    for (int i = FirstColumnField; i < FieldCount; ++i) {
        const std::string_view caption = FieldTable[static_cast<size_t>(i)].caption;
        m_chunk.append(caption.data(), qsizetype(caption.size()));
        m_chunk.append(';');
    }
    m_chunk.append("\r\n");
}

void CsvWriter::add(const BeaconRecord& record)
{
    m_chunk.append(record.timeText.toUtf8());
    m_chunk.append(';');
    char cell[LocaleFormat::Fixed2MaxSize];
    for (int i = FirstColumnField + 1; i < FieldCount; ++i) {
        m_chunk.append(cell, m_format.writeFixed2(record.values[static_cast<size_t>(i)], cell));
        m_chunk.append(';');
    }
    m_chunk.append("\r\n");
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
