#include "ExportSink.h"

#include "Destination.h"
#include "RecordPipeline.h"

namespace tavrik {

ExportSink::ExportSink(RecordPipeline& pipeline, Destination* hexDump) : m_pipeline(pipeline), m_hexDump(hexDump) {}

bool ExportSink::takeBeacon(const FrameBuffer& buffer, int base, const LocaleFormat&, const QString& fileName,
                            QByteArrayView hexLine)
{
    m_pipeline.addBeacon(buffer, base, fileName, ++m_count);
    if (m_hexDump && !hexLine.isEmpty())
        m_hexDump->write(hexLine);
    return true;
}

} // namespace tavrik
