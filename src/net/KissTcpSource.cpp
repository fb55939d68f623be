#include "KissTcpSource.h"

#include "input/Session.h"
#include "output/Destination.h"

#include <QDateTime>
#include <QTcpSocket>

namespace tavrik {

KissTcpSource::KissTcpSource(Session& session, RecordSink& sink, const ReadOptions& options, QObject* parent)
    : QObject(parent), m_session(session), m_sink(sink), m_options(options), m_socket(new QTcpSocket(this))
{
    m_retry.setSingleShot(true);
    m_retry.setInterval(RetryMs);
    connect(&m_retry, &QTimer::timeout, this, &KissTcpSource::connectNow);
    connect(m_socket, &QTcpSocket::connected, this, &KissTcpSource::connected);
    connect(m_socket, &QTcpSocket::readyRead, this, &KissTcpSource::readConnection);
    connect(m_socket, &QTcpSocket::disconnected, this, &KissTcpSource::connectionLost);
    // A refused or failed attempt ends without a disconnected signal.
    connect(m_socket, &QTcpSocket::errorOccurred, this, &KissTcpSource::connectionLost);
}

KissTcpSource::~KissTcpSource()
{
    m_socket->disconnect(this);
    m_socket->abort();
}

void KissTcpSource::startRecording(Destination& recording)
{
    m_recording = &recording;
}

void KissTcpSource::stopRecording()
{
    m_recording = nullptr;
}

void KissTcpSource::record(QByteArrayView frames)
{
    // Whoever reads the path would never see frames written to a file that is no longer there.
    if (m_recording->pathMoved()) {
        if (!m_recording->reopen()) {
            const QString message = m_recording->error();
            m_recording = nullptr;
            emit recordingFailed(message);
            return;
        }
        emit recordingMoved(QStringLiteral("%1 was removed or replaced; recording goes on in a new %1")
                                .arg(m_recording->name()));
    }
    // Handed to the system at once: whatever happens to the program later, the frames are on disk.
    m_recording->write(frames);
    if (!m_recording->endPiece()) {
        const QString message = m_recording->error();
        m_recording = nullptr;
        emit recordingFailed(message);
    }
}

void KissTcpSource::start(const QString& host, quint16 port)
{
    stop();
    m_host = host;
    m_port = port;
    m_active = true;
    connectNow();
}

void KissTcpSource::stop()
{
    m_active = false;
    m_retry.stop();
    // Read what has already arrived, then let go of the connection without its signals.
    if (m_socket->state() == QAbstractSocket::ConnectedState)
        readConnection();
    m_socket->abort();
    m_cutter.reset();
    m_stream.reset();
    setState(QStringLiteral("disconnected"));
}

bool KissTcpSource::isConnected() const
{
    return m_socket->state() == QAbstractSocket::ConnectedState;
}

void KissTcpSource::connectNow()
{
    if (!m_active)
        return;
    setState(QStringLiteral("waiting for %1").arg(address()));
    m_socket->abort();
    m_socket->connectToHost(m_host, m_port);
}

void KissTcpSource::connected()
{
    // Each connection starts with no frame begun; the frame buffer and last reception time go on.
    m_cutter.reset();
    m_stream = std::make_unique<KissStream>(m_session, m_sink, m_options);
    setState(QStringLiteral("connected to %1").arg(address()));
}

void KissTcpSource::connectionLost()
{
    if (!m_active)
        return;
    // Bytes that came with the close are still whole frames, or part of the one that is dropped.
    readConnection();
    m_cutter.reset();
    m_stream.reset();
    setState(QStringLiteral("waiting for %1").arg(address()));
    if (!m_retry.isActive())
        m_retry.start();
}

void KissTcpSource::readConnection()
{
    const QByteArray bytes = m_socket->readAll();
    if (bytes.isEmpty() || !m_stream)
        return;
    m_receivedBytes += bytes.size();
    const QByteArray frames = m_cutter.take(bytes, QDateTime::currentMSecsSinceEpoch());
    if (frames.isEmpty())
        return;
    if (m_recording)
        record(frames);
    const int before = m_sink.count;
    m_stream->feed(frames);
    const int arrived = m_sink.count - before;
    m_beacons += arrived;
    if (arrived > 0)
        emit beaconsArrived(arrived);
}

void KissTcpSource::setState(const QString& text)
{
    if (text == m_stateText)
        return;
    m_stateText = text;
    emit stateChanged(text);
}

QString KissTcpSource::address() const
{
    if (m_host.contains(QLatin1Char(':')))
        return QStringLiteral("[%1]:%2").arg(m_host).arg(m_port);
    return QStringLiteral("%1:%2").arg(m_host).arg(m_port);
}

} // namespace tavrik
