#include "ExportSink.h"

#include "RecordPipeline.h"

#include <QIODevice>

namespace tavrik {

namespace {

constexpr qsizetype HexBlockSize = 1 << 18;

} // namespace

ExportSink::ExportSink(RecordPipeline& pipeline, QIODevice* hexDump) : m_pipeline(pipeline), m_hexDump(hexDump) {}

bool ExportSink::takeBeacon(const FrameBuffer& buffer, int base, const LocaleFormat&, const QString& fileName,
                            QByteArrayView hexLine)
{
    m_pipeline.addBeacon(buffer, base, fileName, ++m_count);
    if (!m_hexDump || hexLine.isEmpty())
        return true;
    m_hexBytes += hexLine;
    if (m_hexBytes.size() >= HexBlockSize)
        flushHexDump();
    return true;
}

void ExportSink::flushHexDump()
{
    if (m_hexDump && !m_hexBytes.isEmpty() && m_hexDump->write(m_hexBytes) != m_hexBytes.size())
        m_hexDumpFailed = true;
    m_hexBytes.clear();
}

bool ExportSink::finishHexDump()
{
    flushHexDump();
    return !m_hexDumpFailed;
}

} // namespace tavrik
