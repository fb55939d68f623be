#pragma once

#include "decode/BeaconStore.h"
#include "input/RecordSink.h"
#include "output/LineExports.h"

#include <QByteArray>

#include <span>
#include <vector>

namespace tavrik {

class Destination;
class InfluxWriter;
class LocaleFormat;

// The sink of a live headless run: every beacon is numbered from 1 and written to each export
// given, whole, and handed to the system, before the next one is decoded. A reader of the outputs
// (tail -f, a pipe) never sees a record cut in two and never waits for a block to fill. No limit
// on the number of beacons; nothing is kept.
class LiveExportSink : public DecodingSink
{
public:
    // The exports' headings are written at once.
    LiveExportSink(std::span<const ExportTarget> targets, const LocaleFormat& format);

    // Every InfluxDB line also goes to writer (nullptr: none), and every line, the export's too,
    // carries tags (the text of influxTags()).
    void setInflux(InfluxWriter* writer, const QByteArray& tags)
    {
        m_influxWriter = writer;
        m_influxTags = tags;
    }

    int count() const { return m_count; }
    // False once a write to any output has failed.
    bool ok() const { return m_ok; }

protected:
    BeaconRecord* nextRecord() override { return &m_scratch; }
    void recordDone(const BeaconRecord& record, QByteArrayView hexLine) override;

private:
    void put(Destination* out, QByteArrayView text);

    std::vector<ExportTarget> m_targets;
    InfluxWriter* m_influxWriter = nullptr;
    QByteArray m_influxTags;
    const LocaleFormat& m_format;
    BeaconRecord m_scratch;
    QByteArray m_text; // one record's text, reused
    int m_count = 0;
    bool m_ok = true;
};

} // namespace tavrik
