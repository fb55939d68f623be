#pragma once

#include "decode/BeaconStore.h"
#include "input/RecordSink.h"

#include <QByteArray>

class QIODevice;

namespace tavrik {

class RecordPipeline;

// The command line's sink: every beacon is numbered from 1 and passed to the export pipeline,
// which decodes it with its own copy of the session's format, and its hex line is written to the
// hex dump output, as it comes. Nothing is kept, so it takes any number of beacons at constant
// memory.
class ExportSink : public RecordSink
{
public:
    // hexDump may be nullptr: no hex dump is written.
    ExportSink(RecordPipeline& pipeline, QIODevice* hexDump);

    bool takeBeacon(const FrameBuffer& buffer, int base, const LocaleFormat& format, const QString& fileName,
                    QByteArrayView hexLine) override;

    // Writes out the hex lines still held. False when any write to the hex dump failed.
    bool finishHexDump();
    int count() const { return m_count; }

private:
    void flushHexDump();

    RecordPipeline& m_pipeline;
    QIODevice* m_hexDump;
    int m_count = 0;
    QByteArray m_hexBytes; // hex lines not yet written, in blocks to spare small writes
    bool m_hexDumpFailed = false;
};

} // namespace tavrik
