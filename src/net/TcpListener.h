#pragma once

#include <QAbstractSocket>
#include <QHostAddress>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringDecoder>

class QTcpServer;
class QTcpSocket;

namespace tavrik {

// The state numbers the listener reports, 0 to 9.
enum class SocketState : int {
    Closed = 0,
    Open = 1,
    Listening = 2,
    ConnectionPending = 3,
    ResolvingHost = 4,
    HostResolved = 5,
    Connecting = 6,
    Connected = 7,
    PeerClosing = 8,
    Error = 9,
};

// A TCP server that takes one connection at a time and logs the text that arrives on it.
//
// Switched on, it listens on the listen address (the loopback address unless told otherwise) and
// port. A connecting peer is accepted and listening stops, so no second peer is taken while the
// connection lasts. Every read from the connection becomes one log entry: the bytes decoded as
// UTF-8 (invalid sequences become U+FFFD; a character split across two reads comes out whole with
// the second), followed by CR LF. The log keeps the last LogCapacity characters.
//
// When the peer closes, the state stays PeerClosing until connectionStatus() sees it, closes the
// connection and listens again. A failure to listen, or a fault on the connection, leaves the
// state at Error until the listener is switched off and on again.
class TcpListener : public QObject
{
    Q_OBJECT
public:
    static constexpr quint16 DefaultPort = 50050;
    // The log keeps this many characters (UTF-16 code units) of the most recent text.
    static constexpr qsizetype LogCapacity = qsizetype(1) << 20;
    // A read takes at most this many bytes, so no log entry is longer.
    static constexpr qint64 ReadChunk = 8192;

    // Listens on address:port once switched on; port 0 lets the system choose a free port.
    explicit TcpListener(const QHostAddress& address = QHostAddress(QHostAddress::LocalHost),
                         quint16 port = DefaultPort, QObject* parent = nullptr);
    ~TcpListener() override;

    // Address and port for the next switch-on. A null address is never listened on (it would mean
    // every interface): switching on then ends in state Error.
    void setListenAddress(const QHostAddress& address) { m_address = address; }
    // The address as written in a setting: a literal IPv4 address of four decimal parts from 0 to
    // 255 without leading zeros, a literal IPv6 address, or "localhost" (any case) for the loopback
    // address. The short and octal forms some programs take ("0", "127.1", "010.0.0.1") and host
    // names are refused: the listener then keeps to the loopback address, and false is returned.
    bool setListenAddress(const QString& text);
    QHostAddress listenAddress() const { return m_address; }
    // Whether the listen address is 0.0.0.0 or ::, which takes connections on every interface.
    bool listensOnEveryInterface() const;
    void setPort(quint16 port) { m_port = port; }
    quint16 port() const { return m_port; }
    // The port of the last successful listen, 0 before the first.
    quint16 boundPort() const { return m_boundPort; }

    // Closes whatever is open, clears an error and listens.
    void switchOn();
    // Closes the listening socket or the connection and clears an error.
    void switchOff();

    // The state as a number of the status table (see SocketState).
    SocketState state() const;
    // The current state, as state() gives it. In state PeerClosing it also closes the connection
    // and listens again on the same port.
    SocketState pollState();

    // The last LogCapacity characters of the log (fewer while less has arrived).
    QString logText() const;
    // The last count characters of the log; count is capped at LogCapacity.
    QString logTail(qsizetype count) const;
    // How many characters have been appended to the log since construction, trimmed ones included.
    qint64 appendedCount() const { return m_appendedCount; }
    // The text of the most recent read, empty before the first.
    QString lastReceivedText() const { return m_lastReceivedText; }
    // Bytes read from all connections since construction.
    qint64 receivedBytes() const { return m_receivedBytes; }
    // Why the state is Error; empty otherwise.
    QString errorString() const { return m_errorString; }

signals:
    // Text has been appended to the log.
    void logAppended();

private:
    void listenOn(quint16 port);
    void closeAll();
    void acceptConnection();
    void readConnection();
    void connectionFailed(QAbstractSocket::SocketError error);
    void appendEntry(const QString& text);
    qsizetype tailStart(qsizetype count) const;

    QHostAddress m_address;
    quint16 m_port;
    quint16 m_boundPort = 0;
    QTcpServer* m_server;
    QPointer<QTcpSocket> m_connection;
    QStringDecoder m_decoder{QStringDecoder::Utf8};
    bool m_failed = false;
    QString m_errorString;
    QString m_log;
    qint64 m_appendedCount = 0;
    qint64 m_receivedBytes = 0;
    QString m_lastReceivedText;
};

} // namespace tavrik
