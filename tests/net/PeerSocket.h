#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QHostAddress>
#include <QTcpSocket>
#include <QTimer>

#include <memory>

namespace tavrik::testing {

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
