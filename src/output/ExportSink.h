#pragma once

#include "decode/BeaconStore.h"
#include "input/RecordSink.h"

#include <QByteArray>

namespace tavrik {

class Destination;
class RecordPipeline;

// The command line's sink: every beacon is numbered from 1 and passed to the export pipeline,
// which decodes it with its own copy of the session's format, and its hex line is written to the
// hex dump output, as it comes. Nothing is kept, so it takes any number of beacons at constant
// memory.
class ExportSink : public RecordSink
{
public:
    // hexDump may be nullptr: no hex dump is written.
    ExportSink(RecordPipeline& pipeline, Destination* hexDump);

    bool takeBeacon(const FrameBuffer& buffer, int base, const LocaleFormat& format, const Reception& reception,
                    QByteArrayView hexLine) override;

    int count() const { return m_count; }

private:
    RecordPipeline& m_pipeline;
    Destination* m_hexDump;
    int m_count = 0;
};

} // namespace tavrik
