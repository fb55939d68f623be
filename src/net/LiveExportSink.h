#pragma once

#include "decode/BeaconStore.h"
#include "input/RecordSink.h"

#include <QByteArray>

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
    // Any destination may be nullptr: that export is not written. The CSV heading is written at once.
    LiveExportSink(Destination* csv, Destination* json, Destination* influx, Destination* hexDump,
                   const LocaleFormat& format);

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

    Destination* m_csv;
    Destination* m_json;
    Destination* m_influx;
    Destination* m_hexDump;
    InfluxWriter* m_influxWriter = nullptr;
    QByteArray m_influxTags;
    const LocaleFormat& m_format;
    BeaconRecord m_scratch;
    QByteArray m_text; // one record's text, reused
    int m_count = 0;
    bool m_ok = true;
};

} // namespace tavrik
