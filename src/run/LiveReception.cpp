#include "LiveReception.h"

#include "RunOutputs.h"
#include "archive/ArchiveSink.h"
#include "decode/FrameBuffer.h"
#include "input/Session.h"
#include "net/KissTcpSource.h"
#include "net/LiveExportSink.h"
#include "net/SidsForwarder.h"

#include <QDateTime>

namespace tavrik {

// Hands every beacon to the sinks of the reception, and its 216 bytes, as the satellite sent them,
// to the SiDS forwarder with the moment they arrived.
class LiveReception::FanOut : public RecordSink
{
public:
    std::vector<RecordSink*> sinks;
    SidsForwarder* forwarder = nullptr;
    RecordSink* shown = nullptr;

    bool takeBeacon(const FrameBuffer& buffer, int base, const LocaleFormat& format, const QString& fileName,
                    QByteArrayView hexLine) override
    {
        bool all = true;
        for (RecordSink* sink : sinks)
            all = sink->takeBeacon(buffer, base, format, fileName, hexLine) && all;
        if (forwarder) {
            if (base < 0 || base + Archive::BeaconBytes > FrameBuffer::Size + 1)
                all = false;
            else
                forwarder->forward(QByteArrayView(buffer.data() + base, Archive::BeaconBytes),
                                   QDateTime::currentMSecsSinceEpoch());
            all = forwarder->ok() && all;
        }
        if (shown)
            all = shown->takeBeacon(buffer, base, format, fileName, hexLine) && all;
        return all;
    }
};

LiveReception::LiveReception(Session& session, RunOutputs& outputs, RecordSink* shown)
    : m_outputs(outputs), m_exports(std::make_unique<LiveExportSink>(outputs.targets(), session.format)),
      m_fanOut(std::make_unique<FanOut>())
{
    if (Archive* archive = outputs.archive())
        m_archiveSink = std::make_unique<ArchiveSink>(*archive, session.frameTimeText,
                                                      ArchiveSink::ReceptionTime::Arrival, 1 << 16);
    m_fanOut->shown = shown;
    m_source = std::make_unique<KissTcpSource>(session, *m_fanOut, ReadOptions());
    // What arrived is in the archive within a second, whatever comes after.
    m_commit.setInterval(CommitMs);
    connect(&m_commit, &QTimer::timeout, this, &LiveReception::commit);
}

LiveReception::~LiveReception() = default;

bool LiveReception::setOrigin(const QString& station, const QString& source, QString& problem)
{
    if (!m_archiveSink || m_archiveSink->setOrigin(station, source))
        return true;
    problem = m_archiveSink->error();
    return false;
}

void LiveReception::start(const QString& host, quint16 port, const ReadOptions& options)
{
    // The outputs are all there now, SiDS included.
    m_exports->setInflux(m_outputs.influxWriter(), m_outputs.choices().influxTags);
    m_fanOut->sinks.clear();
    if (m_outputs.hasFiles() || m_outputs.influxWriter() ||
        (!m_archiveSink && !m_outputs.forwarder() && !m_fanOut->shown))
        m_fanOut->sinks.push_back(m_exports.get());
    if (m_archiveSink)
        m_fanOut->sinks.push_back(m_archiveSink.get());
    m_fanOut->forwarder = m_outputs.forwarder();
    m_source->setReadOptions(options);
    if (m_archiveSink)
        m_commit.start();
    m_source->start(host, port);
}

void LiveReception::commit()
{
    m_archiveSink->commit();
}

bool LiveReception::stop(QString& problem)
{
    // Beacons are written whole as they come: stopping between two reads ends no line halfway.
    m_source->stop();
    m_commit.stop();
    if (m_archiveSink && !m_archiveSink->commit()) {
        problem = m_archiveSink->error();
        return false;
    }
    return true;
}

bool LiveReception::ok() const
{
    const InfluxWriter* influx = m_outputs.influxWriter();
    const SidsForwarder* forwarder = m_outputs.forwarder();
    return m_exports->ok() && (!m_archiveSink || m_archiveSink->ok()) && (!influx || !influx->refused()) &&
           (!forwarder || forwarder->ok());
}

} // namespace tavrik
