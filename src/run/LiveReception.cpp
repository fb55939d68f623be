#include "LiveReception.h"

#include "RunOutputs.h"
#include "archive/ArchiveSink.h"
#include "decode/FrameBuffer.h"
#include "input/ReaderState.h"
#include "net/KissTcpSource.h"
#include "net/LiveExportSink.h"
#include "net/SidsForwarder.h"

namespace tavrik {

// Hands every beacon to the sinks of the reception, and its 216 bytes, as the satellite sent them,
// to the SiDS forwarder with the moment they arrived: the reception's time, which the source read
// once for them all.
class LiveReception::FanOut : public RecordSink
{
public:
    RecordSink* exports = nullptr;
    ArchiveSink* archive = nullptr;
    const RunOutputs* outputs = nullptr;
    RecordSink* shown = nullptr;

    bool takeBeacon(const FrameBuffer& buffer, int base, const LocaleFormat& format, const Reception& reception,
                    QByteArrayView hexLine) override
    {
        bool all = !exports || exports->takeBeacon(buffer, base, format, reception, hexLine);
        const bool stored = !archive || archive->takeBeacon(buffer, base, format, reception, hexLine);
        all = stored && all;
        if (SidsForwarder* forwarder = outputs ? outputs->forwarder() : nullptr) {
            if (base < 0 || base + Archive::BeaconBytes > FrameBuffer::Size + 1)
                all = false;
            else
                forwarder->forward(QByteArrayView(buffer.data() + base, Archive::BeaconBytes), reception.utcMs);
            all = forwarder->ok() && all;
        }
        // The window shows an archive's beacons: only those it stored.
        if (shown && stored)
            all = shown->takeBeacon(buffer, base, format, reception, hexLine) && all;
        return all;
    }
};

LiveReception::LiveReception(ReaderState& session, RecordSink* shown)
    : m_fanOut(std::make_unique<FanOut>()), m_session(session)
{
    m_fanOut->shown = shown;
    m_source = std::make_unique<KissTcpSource>(session, *m_fanOut, ReadOptions());
    // What arrived is in the archive within a second, whatever comes after.
    m_commit.setInterval(CommitMs);
    connect(&m_commit, &QTimer::timeout, this, [this] {
        if (QString problem; !commit(problem))
            emit commitFailed(problem);
        else if (const QString text = m_archiveSink ? m_archiveSink->takeNotice() : QString(); !text.isEmpty())
            emit notice(text);
    });
}

LiveReception::~LiveReception() = default;

bool LiveReception::setOutputs(RunOutputs* outputs, const QString& station, const QString& source, QString& problem)
{
    m_commit.stop();
    // What the archive took so far is committed before it goes.
    bool committed = commit(problem);
    m_fanOut->exports = nullptr;
    m_fanOut->archive = nullptr;
    m_archiveSink.reset();
    m_outputs = outputs;
    m_fanOut->outputs = outputs;
    if (!outputs)
        return committed;
    m_exports = std::make_unique<LiveExportSink>(outputs->targets(), m_session.format);
    m_exports->setInflux(outputs->influxWriter(), outputs->choices().influxTags);
    if (outputs->hasFiles() || outputs->influxWriter() ||
        (!outputs->archive() && !outputs->choices().sids && !m_fanOut->shown))
        m_fanOut->exports = m_exports.get();
    if (Archive* archive = outputs->archive()) {
        m_archiveSink = std::make_unique<ArchiveSink>(*archive, ArchiveSink::Mode::Live, 1 << 16);
        if (!m_archiveSink->setOrigin(station, source)) {
            problem = m_archiveSink->error();
            return false;
        }
        m_fanOut->archive = m_archiveSink.get();
        if (m_source->isActive())
            m_commit.start();
    }
    return committed;
}

void LiveReception::start(const QString& host, quint16 port, const ReadOptions& options)
{
    m_source->setReadOptions(options);
    if (m_archiveSink)
        m_commit.start();
    m_source->start(host, port);
}

bool LiveReception::commit(QString& problem)
{
    if (!m_archiveSink || m_archiveSink->commit())
        return true;
    problem = m_archiveSink->error();
    return false;
}

bool LiveReception::stop(QString& problem)
{
    // Beacons are written whole as they come: stopping between two reads ends no line halfway.
    m_source->stop();
    m_commit.stop();
    // The beacons still held for a busy archive are stored, waiting for it as long as a writer does.
    if (!m_archiveSink || m_archiveSink->finish())
        return true;
    problem = m_archiveSink->error();
    return false;
}

bool LiveReception::ok() const
{
    const InfluxWriter* influx = m_outputs ? m_outputs->influxWriter() : nullptr;
    const SidsForwarder* forwarder = m_outputs ? m_outputs->forwarder() : nullptr;
    return (!m_exports || m_exports->ok()) && (!m_archiveSink || m_archiveSink->ok()) &&
           (!influx || !influx->refused()) && (!forwarder || forwarder->ok());
}

} // namespace tavrik
