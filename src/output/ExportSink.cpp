/*
 * Passes each beacon to the export pipeline under a running number from 1, and writes its hex line
 * when a hex dump exists.
 */
#include "ExportSink.h"

#include "Destination.h"
#include "RecordPipeline.h"

namespace tavrik {

ExportSink::ExportSink(RecordPipeline& pipeline, Destination* hexDump) : m_pipeline(pipeline), m_hexDump(hexDump) {}

bool ExportSink::takeBeacon(const FrameBuffer& buffer, int base, const LocaleFormat&, const Reception& reception,
                            QByteArrayView hexLine)
{
    // The pre-increment makes the first beacon 1.
    m_pipeline.addBeacon(buffer, base, reception.source, ++m_count);
    if (m_hexDump && !hexLine.isEmpty())
        m_hexDump->write(hexLine);
    return true;
}

} // namespace tavrik
