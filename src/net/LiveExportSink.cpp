#include "LiveExportSink.h"

#include "InfluxWriter.h"
#include "output/CsvExport.h"
#include "output/Destination.h"
#include "output/InfluxExport.h"
#include "output/JsonExport.h"

namespace tavrik {

LiveExportSink::LiveExportSink(Destination* csv, Destination* json, Destination* influx, Destination* hexDump,
                               const LocaleFormat& format)
    : m_csv(csv), m_json(json), m_influx(influx), m_hexDump(hexDump), m_format(format)
{
    put(m_csv, csvHeading());
}

void LiveExportSink::put(Destination* out, QByteArrayView text)
{
    if (!out || text.isEmpty())
        return;
    out->write(text);
    m_ok = out->endPiece() && m_ok;
}

void LiveExportSink::recordDone(const BeaconRecord& record, QByteArrayView hexLine)
{
    ++m_count;
    if (m_csv) {
        m_text.clear();
        appendCsvLine(m_text, record, m_format);
        put(m_csv, m_text);
    }
    if (m_json) {
        m_text.clear();
        appendJsonLine(m_text, m_count, record);
        put(m_json, m_text);
    }
    if (m_influx || m_influxWriter) {
        m_text.clear();
        appendInfluxLine(m_text, record, m_influxTags);
        put(m_influx, m_text);
        if (m_influxWriter)
            m_influxWriter->add(m_text);
    }
    put(m_hexDump, hexLine);
}

} // namespace tavrik
