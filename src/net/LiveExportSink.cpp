/*
 * Writes each beacon to every export target as soon as it is done. Hex-dump targets get the hex
 * line, and the others get the text built by their watch or append function. An InfluxDB writer,
 * when one is set, also gets one line per record.
 */
#include "LiveExportSink.h"

#include "InfluxWriter.h"
#include "output/Destination.h"
#include "output/InfluxExport.h"

namespace tavrik {

LiveExportSink::LiveExportSink(std::span<const ExportTarget> targets, const LocaleFormat& format)
    : m_targets(targets.begin(), targets.end()), m_format(format)
{
    for (const ExportTarget& target : m_targets)
        if (target.kind->heading)
            put(target.out, target.kind->heading(false));
}

void LiveExportSink::put(Destination* out, QByteArrayView text)
{
    if (!out || text.isEmpty())
        return;
    out->write(text);
    // endPiece() is called before m_ok is read, so every piece is still ended after an earlier
    // failure; m_ok stays false once any write has failed.
    m_ok = out->endPiece() && m_ok;
}

void LiveExportSink::recordDone(const BeaconRecord& record, QByteArrayView hexLine)
{
    ++m_count;
    for (const ExportTarget& target : m_targets) {
        if (target.kind->isHexDump()) {
            put(target.out, hexLine);
            continue;
        }
        // The buffer is cleared for each target, so one target's text never leaks into the next
        // one's output.
        m_text.clear();
        if (target.watch)
            target.watch->add(record, m_text);
        else if (target.kind->append)
            target.kind->append(m_text, {m_count, record, {}, m_format, m_influxTags});
        put(target.out, m_text);
    }
    if (m_influxWriter) {
        m_text.clear();
        appendInfluxLine(m_text, record, m_influxTags);
        m_influxWriter->add(m_text);
    }
}

} // namespace tavrik
