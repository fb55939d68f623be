#include "TcpListener.h"

#include <QTcpServer>
#include <QTcpSocket>

#include <algorithm>

namespace tavrik {

namespace {

// Four decimal parts from 0 to 255, none with a leading zero (which some programs read as octal).
bool isDottedQuad(QStringView text)
{
    const QList<QStringView> parts = text.split(QLatin1Char('.'));
    if (parts.size() != 4)
        return false;
    for (const QStringView part : parts) {
        if (part.isEmpty() || part.size() > 3 || (part.size() > 1 && part.front() == QLatin1Char('0')))
            return false;
        for (const QChar c : part)
            if (c < QLatin1Char('0') || c > QLatin1Char('9'))
                return false;
        if (part.toInt() > 255)
            return false;
    }
    return true;
}

// The address a setting's text names literally, or a null address.
QHostAddress literalAddress(const QString& text)
{
    if (text.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return QHostAddress(QHostAddress::LocalHost);
    // QHostAddress also reads "0", "127.1" and "0x7f.0.0.1" as IPv4 addresses: only the full
    // dotted form is taken.
    const QHostAddress address(text);
    if (address.protocol() == QAbstractSocket::IPv4Protocol && isDottedQuad(text))
        return address;
    if (address.protocol() == QAbstractSocket::IPv6Protocol && text.contains(QLatin1Char(':')))
        return address;
    return QHostAddress();
}

} // namespace

TcpListener::TcpListener(const QHostAddress& address, quint16 port, QObject* parent)
    : QObject(parent), m_address(address), m_port(port), m_server(new QTcpServer(this))
{
    m_server->setMaxPendingConnections(1);
    connect(m_server, &QTcpServer::newConnection, this, &TcpListener::acceptConnection);
    connect(m_server, &QTcpServer::acceptError, this, &TcpListener::connectionFailed);
}

TcpListener::~TcpListener()
{
    closeAll();
}

void TcpListener::switchOn()
{
    closeAll();
    m_failed = false;
    m_errorString.clear();
    listenOn(m_port);
}

void TcpListener::switchOff()
{
    closeAll();
    m_failed = false;
    m_errorString.clear();
}

SocketState TcpListener::state() const
{
    if (m_failed)
        return SocketState::Error;
    if (m_connection) {
        switch (m_connection->state()) {
        case QAbstractSocket::UnconnectedState:
        case QAbstractSocket::ClosingState:
            // Only the peer ends a connection while we hold it.
            return SocketState::PeerClosing;
        case QAbstractSocket::HostLookupState: return SocketState::ResolvingHost;
        case QAbstractSocket::ConnectingState: return SocketState::Connecting;
        case QAbstractSocket::ConnectedState: return SocketState::Connected;
        case QAbstractSocket::BoundState: return SocketState::Open;
        case QAbstractSocket::ListeningState: return SocketState::Listening;
        }
    }
    if (m_server->isListening())
        return m_server->hasPendingConnections() ? SocketState::ConnectionPending : SocketState::Listening;
    return SocketState::Closed;
}

SocketState TcpListener::pollState()
{
    const SocketState current = state();
    if (current == SocketState::PeerClosing) {
        closeAll();
        listenOn(m_boundPort != 0 ? m_boundPort : m_port);
    }
    return current;
}

QString TcpListener::logText() const
{
    return logTail(LogCapacity);
}

QString TcpListener::logTail(qsizetype count) const
{
    return m_log.mid(tailStart(count));
}

bool TcpListener::setListenAddress(const QString& text)
{
    const QHostAddress address = literalAddress(text.trimmed());
    m_address = address.isNull() ? QHostAddress(QHostAddress::LocalHost) : address;
    return !address.isNull();
}

bool TcpListener::listensOnEveryInterface() const
{
    return m_address == QHostAddress::AnyIPv4 || m_address == QHostAddress::AnyIPv6 || m_address == QHostAddress::Any;
}

void TcpListener::listenOn(quint16 port)
{
    // A null address would have the server listen on every interface.
    if (m_address.isNull()) {
        m_failed = true;
        m_errorString = QStringLiteral("no address to listen on; the listener stays off");
        return;
    }
    if (m_server->listen(m_address, port)) {
        m_boundPort = m_server->serverPort();
    } else {
        m_failed = true;
        m_errorString = m_server->errorString();
    }
}

void TcpListener::closeAll()
{
    if (m_connection) {
        QTcpSocket* connection = m_connection;
        m_connection = nullptr;
        // Whatever the socket reports while it goes away is no longer ours to log.
        connection->disconnect(this);
        connection->close();
        connection->deleteLater();
    }
    m_server->close();
}

void TcpListener::acceptConnection()
{
    QTcpSocket* socket = m_server->nextPendingConnection();
    if (!socket)
        return;
    // One connection at a time: stop listening, which also drops any other peer already waiting.
    // Listening starts again only after this connection has been closed.
    m_server->close();
    socket->setParent(this);
    m_connection = socket;
    m_decoder.resetState();
    // A bounded read buffer keeps a peer that sends without end from filling memory, and keeps
    // every log entry short.
    socket->setReadBufferSize(ReadChunk);
    connect(socket, &QTcpSocket::readyRead, this, &TcpListener::readConnection);
    // Data that came in together with the peer's close is read here.
    connect(socket, &QTcpSocket::disconnected, this, &TcpListener::readConnection);
    connect(socket, &QTcpSocket::errorOccurred, this, &TcpListener::connectionFailed);
}

void TcpListener::readConnection()
{
    if (!m_connection)
        return;
    const QByteArray bytes = m_connection->readAll();
    if (bytes.isEmpty())
        return;
    m_receivedBytes += bytes.size();
    const QString text = m_decoder.decode(bytes);
    // Bytes that only begin a character wait for the next read, which then carries it whole.
    if (text.isEmpty())
        return;
    m_lastReceivedText = text;
    appendEntry(text);
}

void TcpListener::connectionFailed(QAbstractSocket::SocketError error)
{
    // The peer's close (or reset) is not a fault: the state becomes PeerClosing.
    if (error == QAbstractSocket::RemoteHostClosedError)
        return;
    m_failed = true;
    m_errorString = m_connection ? m_connection->errorString() : m_server->errorString();
}

void TcpListener::appendEntry(const QString& text)
{
    m_log += text;
    m_log += QLatin1String("\r\n");
    m_appendedCount += text.size() + 2;
    // Trimming only when twice the capacity is reached keeps the cost per read constant.
    if (m_log.size() > 2 * LogCapacity)
        m_log.remove(0, tailStart(LogCapacity));
    emit logAppended();
}

qsizetype TcpListener::tailStart(qsizetype count) const
{
    count = std::clamp<qsizetype>(count, 0, std::min(LogCapacity, m_log.size()));
    qsizetype start = m_log.size() - count;
    // Never begin with the second half of a surrogate pair.
    if (start > 0 && start < m_log.size() && m_log.at(start).isLowSurrogate())
        ++start;
    return start;
}

} // namespace tavrik
