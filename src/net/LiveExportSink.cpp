#include "LiveExportSink.h"

#include <QFileDevice>

namespace tavrik {

LiveExportSink::LiveExportSink(QIODevice* csv, QIODevice* json, QIODevice* hexDump, const LocaleFormat& format)
    : m_csvDevice(csv), m_jsonDevice(json), m_hexDump(hexDump)
{
    if (csv) {
        m_csv.emplace(*csv, format);
        m_ok = m_csv->finish() && m_ok;
        flush(csv);
    }
    if (json)
        m_json.emplace(*json);
}

void LiveExportSink::recordDone(const BeaconRecord& record, QByteArrayView hexLine)
{
    ++m_count;
    if (m_csv) {
        m_csv->add(record);
        m_ok = m_csv->finish() && m_ok;
        flush(m_csvDevice);
    }
    if (m_json) {
        m_json->add(m_count, record);
        m_ok = m_json->finish() && m_ok;
        flush(m_jsonDevice);
    }
    if (m_hexDump && !hexLine.isEmpty()) {
        m_ok = m_hexDump->write(hexLine.data(), hexLine.size()) == hexLine.size() && m_ok;
        flush(m_hexDump);
    }
}

void LiveExportSink::flush(QIODevice* device)
{
    // Files (standard output included) hand their buffer to the system now.
    if (auto* file = qobject_cast<QFileDevice*>(device))
        m_ok = file->flush() && m_ok;
}

} // namespace tavrik
