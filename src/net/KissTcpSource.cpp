#include "KissTcpSource.h"

#include "input/ReaderState.h"
#include "output/Destination.h"

#include <QDateTime>
#include <QTcpSocket>

namespace tavrik {

namespace {

// Why a connection failed or ended, in a few lower-case words for the state text.
QString failureText(QAbstractSocket::SocketError error)
{
    switch (error) {
    case QAbstractSocket::ConnectionRefusedError: return QStringLiteral("connection refused");
    case QAbstractSocket::RemoteHostClosedError: return QStringLiteral("closed by the server");
    case QAbstractSocket::HostNotFoundError: return QStringLiteral("host not found");
    case QAbstractSocket::SocketAccessError: return QStringLiteral("access denied");
    case QAbstractSocket::SocketResourceError: return QStringLiteral("out of sockets");
    case QAbstractSocket::SocketTimeoutError: return QStringLiteral("timed out");
    case QAbstractSocket::NetworkError: return QStringLiteral("network unreachable");
    case QAbstractSocket::UnsupportedSocketOperationError: return QStringLiteral("address type not supported");
    case QAbstractSocket::TemporaryError: return QStringLiteral("temporary error");
    default: return QStringLiteral("socket error %1").arg(int(error));
    }
}

QString countText(qint64 count, const char* one)
{
    return QStringLiteral("%1 %2%3").arg(count).arg(QLatin1String(one)).arg(count == 1 ? "" : "s");
}

} // namespace

KissTcpSource::KissTcpSource(ReaderState& session, RecordSink& sink, const ReadOptions& options, QObject* parent)
    : QObject(parent), m_session(session), m_sink(sink), m_options(options), m_socket(new QTcpSocket(this))
{
    m_retry.setSingleShot(true);
    m_retry.setInterval(RetryMs);
    connect(&m_retry, &QTimer::timeout, this, &KissTcpSource::connectNow);
    m_dropReport.setSingleShot(true);
    m_dropReport.setInterval(DropReportMs);
    connect(&m_dropReport, &QTimer::timeout, this, [this] {
        if (m_cutter.droppedBytes() != m_reportedDropBytes)
            reportDropped();
    });
    // Qt takes no more from the network than its buffer holds; TCP holds back the rest.
    m_socket->setReadBufferSize(ReadSliceBytes);
    connect(m_socket, &QTcpSocket::connected, this, &KissTcpSource::connected);
    connect(m_socket, &QTcpSocket::readyRead, this, &KissTcpSource::readConnection);
    connect(m_socket, &QTcpSocket::disconnected, this, &KissTcpSource::connectionLost);
    // A refused or failed attempt ends without a disconnected signal.
    connect(m_socket, &QTcpSocket::errorOccurred, this, &KissTcpSource::connectionFailed);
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
        emit recordingMoved(
            QStringLiteral("%1 was removed or replaced; recording goes on in a new %1").arg(m_recording->name()));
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
    m_failure.clear();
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
    if (m_cutter.droppedBytes() != m_reportedDropBytes)
        reportDropped();
    m_dropReport.stop();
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
    // Each retry keeps the reason of the last failure, so a server that stays away changes nothing.
    setState(waitingText());
    m_socket->abort();
    m_socket->connectToHost(m_host, m_port);
}

void KissTcpSource::connected()
{
    // Each connection starts with no frame begun; the frame buffer and last reception time go on.
    m_cutter.reset();
    m_stream = std::make_unique<KissStream>(m_session, m_sink, m_options);
    m_failure.clear();
    setState(QStringLiteral("connected to %1").arg(address()));
}

void KissTcpSource::connectionFailed(QAbstractSocket::SocketError error)
{
    m_failure = failureText(error);
    connectionLost();
}

void KissTcpSource::connectionLost()
{
    if (!m_active)
        return;
    // Bytes that came with the close are still whole frames, or part of the one that is dropped.
    readConnection();
    m_cutter.reset();
    m_stream.reset();
    setState(waitingText());
    if (!m_retry.isActive())
        m_retry.start();
}

void KissTcpSource::readConnection()
{
    const QByteArray bytes = m_socket->readAll();
    if (bytes.isEmpty() || !m_stream)
        return;
    m_receivedBytes += bytes.size();
    const qint64 arrivalMs = m_clock ? m_clock() : QDateTime::currentMSecsSinceEpoch();
    const QByteArray frames = m_cutter.take(bytes, arrivalMs);
    if (m_cutter.droppedBytes() != m_reportedDropBytes && !m_dropReport.isActive())
        reportDropped();
    if (frames.isEmpty())
        return;
    if (m_recording)
        record(frames);
    const int before = m_sink.count;
    m_stream->setArrivalTime(arrivalMs);
    m_stream->feed(frames);
    const int arrived = m_sink.count - before;
    m_beacons += arrived;
    if (arrived > 0)
        emit beaconsArrived(arrived);
}

QString KissTcpSource::droppedText() const
{
    if (m_cutter.droppedFrames() == 0)
        return QString();
    return QStringLiteral("%1 over %2 KiB dropped (%3)")
        .arg(countText(m_cutter.droppedFrames(), "frame"))
        .arg(KissFrameCutter::MaxFrameBytes / 1024)
        .arg(countText(m_cutter.droppedBytes(), "byte"));
}

void KissTcpSource::reportDropped()
{
    m_reportedDropBytes = m_cutter.droppedBytes();
    m_dropReport.start();
    emit framesDropped();
}

void KissTcpSource::setState(const QString& text)
{
    if (text == m_stateText)
        return;
    m_stateText = text;
    emit stateChanged(text);
}

QString KissTcpSource::waitingText() const
{
    if (m_failure.isEmpty())
        return QStringLiteral("waiting for %1").arg(address());
    return QStringLiteral("waiting for %1 (%2)").arg(address(), m_failure);
}

QString KissTcpSource::address() const
{
    return serverAddressText(m_host, m_port);
}

} // namespace tavrik
