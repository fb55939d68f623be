#pragma once

#include "decode/BeaconStore.h"
#include "input/RecordSink.h"
#include "output/CsvExport.h"
#include "output/JsonExport.h"

#include <QByteArray>

#include <optional>

class QIODevice;

namespace tavrik {

class LocaleFormat;

// The sink of a live headless run: every beacon is numbered from 1 and written to each export
// given, whole, and the devices flushed, before the next one is decoded. A reader of the outputs
// (tail -f, a pipe) never sees a record cut in two and never waits for a block to fill. No limit
// on the number of beacons; nothing is kept.
class LiveExportSink : public DecodingSink
{
public:
    // Any device may be nullptr: that export is not written. The CSV heading is written at once.
    LiveExportSink(QIODevice* csv, QIODevice* json, QIODevice* hexDump, const LocaleFormat& format);

    int count() const { return m_count; }
    // False once a write to any output has failed.
    bool ok() const { return m_ok; }

protected:
    BeaconRecord* nextRecord() override { return &m_scratch; }
    void recordDone(const BeaconRecord& record, QByteArrayView hexLine) override;

private:
    void flush(QIODevice* device);

    QIODevice* m_csvDevice;
    QIODevice* m_jsonDevice;
    QIODevice* m_hexDump;
    std::optional<CsvWriter> m_csv;
    std::optional<JsonLinesWriter> m_json;
    BeaconRecord m_scratch;
    int m_count = 0;
    bool m_ok = true;
};

} // namespace tavrik
