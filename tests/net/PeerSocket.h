#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <memory>

#ifdef _WIN32
#include <winsock2.h>
#else
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace tavrik::testing {

// A loopback port held from construction on: connections to it are refused (it is bound, not
// listening) until listen() makes a server take them on the same port. The port is never let go
// in between, so no other program can take it, as it could a port closed and bound again.
class HeldPort
{
public:
    HeldPort()
    {
        m_socket = qintptr(::socket(AF_INET, SOCK_STREAM, 0));
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
#ifdef _WIN32
        int size = sizeof address;
#else
        socklen_t size = sizeof address;
#endif
        if (m_socket >= 0 && ::bind(m_socket, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
            ::getsockname(m_socket, reinterpret_cast<sockaddr*>(&address), &size) == 0)
            m_port = ntohs(address.sin_port);
    }
    ~HeldPort()
    {
        if (m_socket >= 0)
#ifdef _WIN32
            ::closesocket(SOCKET(m_socket));
#else
            ::close(m_socket);
#endif
    }
    HeldPort(const HeldPort&) = delete;
    HeldPort& operator=(const HeldPort&) = delete;

    quint16 port() const
    {
        return m_port;
    }
    // Makes server listen on the port; the socket is the server's from then on.
    bool listen(QTcpServer& server)
    {
        if (m_socket < 0 || ::listen(m_socket, 16) != 0 || !server.setSocketDescriptor(m_socket))
            return false;
        m_socket = -1;
        return true;
    }

private:
    qintptr m_socket = -1;
    quint16 m_port = 0;
};

// How long a test waits at most for something to happen on the loopback connection.
inline constexpr int WaitMs = 5000;

// Runs the event loop until predicate holds or timeoutMs have passed, and returns predicate().
// Unlike QTest::qWaitFor it never sleeps between events, so a flood is read as fast as the
// program's own event loop would read it.
template <typename Predicate> bool waitFor(Predicate predicate, int timeoutMs = WaitMs)
{
    QTimer wakeUp;
    wakeUp.start(10);
    QElapsedTimer clock;
    clock.start();
    while (!predicate() && !clock.hasExpired(timeoutMs))
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    return predicate();
}

// A client on 127.0.0.1:port. The connection attempt is under way, or already refused, on return.
inline std::unique_ptr<QTcpSocket> startPeer(quint16 port)
{
    auto peer = std::make_unique<QTcpSocket>();
    peer->connectToHost(QHostAddress(QHostAddress::LocalHost), port);
    return peer;
}

// Tries to connect to 127.0.0.1:port; true when the attempt ends without ever being connected.
inline bool connectionRefused(quint16 port)
{
    QTcpSocket peer;
    bool connected = false;
    QObject::connect(&peer, &QTcpSocket::connected, [&connected] { connected = true; });
    peer.connectToHost(QHostAddress(QHostAddress::LocalHost), port);
    const bool settled = waitFor([&] { return peer.state() == QAbstractSocket::UnconnectedState; });
    return settled && !connected;
}

} // namespace tavrik::testing
