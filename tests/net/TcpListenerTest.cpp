#include "net/TcpListener.h"

#include "../QtPrinters.h"
#include "PeerSocket.h"

#include <gtest/gtest.h>

using namespace tavrik;
using namespace tavrik::testing;

TEST(TcpListenerSwitchTest, ListensOnLoopbackOnlyWhileSwitchedOn)
{
    TcpListener listener(QHostAddress(QHostAddress::LocalHost), 0);
    EXPECT_EQ(listener.state(), SocketState::Closed);
    EXPECT_EQ(TcpListener().listenAddress(), QHostAddress(QHostAddress::LocalHost));
    EXPECT_EQ(TcpListener().port(), 50050);

    listener.switchOn();
    ASSERT_EQ(listener.state(), SocketState::Listening) << listener.errorString().toStdString();
    ASSERT_NE(listener.boundPort(), 0);

    listener.switchOff();
    EXPECT_EQ(listener.state(), SocketState::Closed);
    EXPECT_TRUE(connectionRefused(listener.boundPort()));
}

TEST(TcpListenerSwitchTest, AddressSettingIsAFullLiteralAddressOrLocalhostAndAnythingElseMeansLoopback)
{
    const QHostAddress loopback(QHostAddress::LocalHost);
    const struct
    {
        const char* text;
        bool accepted;
        QHostAddress address;
        bool everyInterface;
    } cases[] = {
        {"localhost", true, loopback, false},
        {" LocalHost ", true, loopback, false},
        {"127.0.0.1", true, loopback, false},
        {"192.168.1.5", true, QHostAddress("192.168.1.5"), false},
        {"::1", true, QHostAddress(QHostAddress::LocalHostIPv6), false},
        {"0.0.0.0", true, QHostAddress(QHostAddress::AnyIPv4), true},
        {"::", true, QHostAddress(QHostAddress::AnyIPv6), true},
        // Forms an address parser may take, but nobody should have to decipher in a setting.
        {"0", false, loopback, false},
        {"0.0.0", false, loopback, false},
        {"127.1", false, loopback, false},
        {"010.0.0.1", false, loopback, false}, // 8.0.0.1 to a reader of octal
        {"0x7f.0.0.1", false, loopback, false},
        {"256.1.1.1", false, loopback, false},
        {"[::1]", false, loopback, false},
        {"ground-station.example", false, loopback, false},
        {"", false, loopback, false},
    };
    for (const auto& c : cases) {
        TcpListener listener(QHostAddress(QHostAddress::AnyIPv4), 0);
        EXPECT_EQ(listener.setListenAddress(QString::fromLatin1(c.text)), c.accepted) << c.text;
        EXPECT_EQ(listener.listenAddress(), c.address) << c.text;
        EXPECT_EQ(listener.listensOnEveryInterface(), c.everyInterface) << c.text;
        if (c.accepted)
            continue;
        // A refused setting leaves a working listener, on loopback.
        listener.switchOn();
        EXPECT_EQ(listener.state(), SocketState::Listening) << c.text << ": " << listener.errorString().toStdString();
    }

    // An address object without an address means every interface to the server: refused.
    TcpListener null(QHostAddress(), 0);
    null.switchOn();
    EXPECT_EQ(null.state(), SocketState::Error);
}

// A listener switched on at a free loopback port, with one connected peer.
class TcpListenerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_listener.switchOn();
        ASSERT_EQ(m_listener.state(), SocketState::Listening) << m_listener.errorString().toStdString();
        m_peer = startPeer(m_listener.boundPort());
        ASSERT_TRUE(waitFor([&] { return m_listener.state() == SocketState::Connected; }));
    }

    // Sends bytes from peer and waits until the listener has read all of them.
    void send(QTcpSocket& peer, const QByteArray& bytes)
    {
        const qint64 expected = m_listener.receivedBytes() + bytes.size();
        peer.write(bytes);
        ASSERT_TRUE(waitFor([&] { return m_listener.receivedBytes() >= expected; }));
    }

    TcpListener m_listener{QHostAddress(QHostAddress::LocalHost), 0};
    std::unique_ptr<QTcpSocket> m_peer;
};

TEST_F(TcpListenerTest, EachReadBecomesOneEntryClosedByCrLf)
{
    send(*m_peer, "abc");
    EXPECT_EQ(m_listener.logText(), "abc\r\n");
    send(*m_peer, "def");
    EXPECT_EQ(m_listener.logText(), "abc\r\ndef\r\n");
    EXPECT_EQ(m_listener.lastReceivedText(), "def");

    // Two lines in one read stay one entry, with the sender's own line break.
    send(*m_peer, "one\r\ntwo");
    EXPECT_EQ(m_listener.logText(), "abc\r\ndef\r\none\r\ntwo\r\n");
}

TEST_F(TcpListenerTest, DecodesUtf8AcrossReadsAndReplacesInvalidBytes)
{
    // The euro sign E2 82 AC split over two reads: nothing is logged until it is complete.
    send(*m_peer, "\xE2\x82");
    EXPECT_EQ(m_listener.appendedCount(), 0);
    send(*m_peer, "\xAC\xFF!");
    EXPECT_EQ(m_listener.logText(), QString::fromUtf8("\u20AC\uFFFD!\r\n"));
}

TEST_F(TcpListenerTest, SecondPeerIsNotAcceptedWhileFirstIsConnected)
{
    EXPECT_TRUE(connectionRefused(m_listener.boundPort()));
    EXPECT_EQ(m_listener.state(), SocketState::Connected);

    send(*m_peer, "first");
    EXPECT_EQ(m_listener.logText(), "first\r\n");
}

TEST_F(TcpListenerTest, SwitchOffEndsTheConnection)
{
    m_listener.switchOff();
    EXPECT_EQ(m_listener.state(), SocketState::Closed);
    EXPECT_TRUE(waitFor([&] { return m_peer->state() == QAbstractSocket::UnconnectedState; }));
}

TEST_F(TcpListenerTest, PeerCloseIsReportedOnceThenListensAgainOnTheSamePort)
{
    const quint16 port = m_listener.boundPort();
    m_peer->write("bye");
    m_peer->disconnectFromHost();
    ASSERT_TRUE(waitFor([&] { return m_listener.state() == SocketState::PeerClosing; }));
    EXPECT_EQ(m_listener.logText(), "bye\r\n");

    // Until the status is next read, nobody else is taken.
    EXPECT_TRUE(connectionRefused(port));

    EXPECT_EQ(m_listener.pollState(), SocketState::PeerClosing);
    EXPECT_EQ(m_listener.state(), SocketState::Listening);
    EXPECT_EQ(m_listener.boundPort(), port);

    auto next = startPeer(port);
    ASSERT_TRUE(waitFor([&] { return m_listener.state() == SocketState::Connected; }));
    send(*next, "again");
    EXPECT_EQ(m_listener.logText(), "bye\r\nagain\r\n");
}
