/*
 * Tests the TCP status table and the `TcpPanel` widget. `statusForState` maps socket state numbers
 * 0 to 9 to a text and a lamp colour, and gives nothing for any other number. The panel listens on
 * a loopback port chosen at bind time and shows the listener's state on each `tick`. The fixture
 * stretches the status timer so that only the test's own `tick()` calls change the label. The
 * tests connect and drop peers, take the port away, and flood the listener to check that the log
 * keeps only its tail while timers still run.
 */
#include "ui/TcpPanel.h"

#include "../QtPrinters.h"
#include "../net/PeerSocket.h"

#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTcpServer>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <atomic>
#include <limits>
#include <thread>

using namespace tavrik;
using namespace tavrik::testing;

namespace {

// Lamp colours compared by RGB in `expectStatus`.
const QColor LightGrey(192, 192, 192);
const QColor Yellow(255, 255, 0);
const QColor Green(0, 255, 0);
const QColor Red(255, 0, 0);

} // namespace

TEST(ConnectionStatusTest, TableGivesTextAndLampByStateNumber)
{
    struct Row
    {
        int state;
        const char* text;
        QColor lamp;
    };
    const QColor grey(192, 192, 192), yellow(255, 255, 0), green(0, 255, 0), red(255, 0, 0);
    const Row rows[] = {
        {0, "Closed", grey},
        {1, "Open", yellow},
        {2, "Listening", yellow},
        {3, "Connection pending", yellow},
        {4, "Resolving host", yellow},
        {5, "Host resolved", yellow},
        {6, "Connecting", yellow},
        {7, "Connected", green},
        {8, "Peer is closing the connection", red},
        {9, "Error", red},
    };
    for (const Row& row : rows) {
        const ConnectionStatus status = statusForState(row.state);
        EXPECT_EQ(status.text, QString::fromLatin1(row.text)) << "state " << row.state;
        ASSERT_TRUE(status.lamp.has_value()) << "state " << row.state;
        EXPECT_EQ(status.lamp->rgb(), row.lamp.rgb()) << "state " << row.state;
    }
    // Values just below, just above and far above the 0 to 9 range must all give empty text and no
    // lamp.
    for (int outside : {-1, 10, 255}) {
        const ConnectionStatus status = statusForState(outside);
        EXPECT_TRUE(status.text.isEmpty()) << "state " << outside;
        EXPECT_FALSE(status.lamp.has_value()) << "state " << outside;
    }
}

// A 750 x 768 window holding the panel, which listens on a free loopback port once switched on.
class TcpPanelTest : public ::testing::Test
{
protected:
    TcpPanelTest()
    {
        m_window.setFixedSize(750, 768);
        // Port 0 lets the bind pick a free port. Tests read the chosen one back through
        // `boundPort`.
        m_panel = new TcpPanel(&m_window, QHostAddress(QHostAddress::LocalHost), 0);
        m_window.show();
        // The timer's state is recorded before the next line overwrites its interval.
        m_timerRanAtStart = m_panel->statusTimer()->isActive();
        m_timerIntervalAtStart = m_panel->statusTimer()->interval();
        // The tests tick by hand; the status timer itself must not tick in between.
        m_panel->statusTimer()->setInterval(std::numeric_limits<int>::max());
    }

    void expectStatus(const char* text, const QColor& lamp)
    {
        EXPECT_EQ(m_panel->statusLabel()->text(), QString::fromLatin1(text));
        // `QColor::rgb` compares red, green and blue with alpha made opaque.
        EXPECT_EQ(m_panel->lampColour().rgb(), lamp.rgb()) << "lamp for " << text;
    }

    // Switches on and connects a peer; the next tick shows "Connected".
    std::unique_ptr<QTcpSocket> switchOnAndConnect()
    {
        m_panel->setListening(true);
        // The label stays unchanged until the test calls `tick`.
        auto peer = startPeer(m_panel->listener()->boundPort());
        EXPECT_TRUE(waitFor([&] { return m_panel->listener()->state() == SocketState::Connected; }));
        return peer;
    }

    QWidget m_window;
    TcpPanel* m_panel;
    bool m_timerRanAtStart = false;
    int m_timerIntervalAtStart = 0;
};

TEST_F(TcpPanelTest, StartsClosedOutsideTheVisibleWindow)
{
    ASSERT_EQ(m_window.findChild<QCheckBox*>("Check5"), m_panel->serverSwitch());
    ASSERT_EQ(m_window.findChild<QPlainTextEdit*>("Text10"), m_panel->logBox());
    ASSERT_EQ(m_window.findChild<QLabel*>("Label10"), m_panel->statusLabel());
    ASSERT_EQ(m_window.findChild<QFrame*>("Shape2"), m_panel->lamp());
    for (QWidget* control : {static_cast<QWidget*>(m_panel->serverSwitch()), static_cast<QWidget*>(m_panel->logBox()),
                             static_cast<QWidget*>(m_panel->statusLabel()), static_cast<QWidget*>(m_panel->lamp())})
        EXPECT_GE(control->x(), 750) << control->objectName().toStdString();

    EXPECT_EQ(m_panel->serverSwitch()->text(), "TCP server");
    EXPECT_FALSE(m_panel->serverSwitch()->isChecked());
    EXPECT_TRUE(m_panel->logBox()->toPlainText().isEmpty());
    EXPECT_TRUE(m_timerRanAtStart);
    EXPECT_EQ(m_timerIntervalAtStart, 1000);
    // Before any tick the label still shows its object name, and the lamp shows light grey.
    expectStatus("Label10", LightGrey);

    // The status timer's own ticks show the status.
    m_panel->statusTimer()->start(1);
    EXPECT_TRUE(waitFor([&] { return m_panel->statusLabel()->text() == "Closed"; }));
    expectStatus("Closed", LightGrey);
}

TEST_F(TcpPanelTest, SwitchOffWhileConnectedKeepsTheLastStatus)
{
    auto peer = switchOnAndConnect();
    EXPECT_TRUE(m_panel->serverSwitch()->isChecked());
    m_panel->tick();
    expectStatus("Connected", Green);

    // Switching off stops the timer and closes the listener, which drops the peer. No tick runs,
    // so "Connected" remains shown.
    m_panel->setListening(false);
    EXPECT_FALSE(m_panel->statusTimer()->isActive());
    EXPECT_EQ(m_panel->listener()->state(), SocketState::Closed);
    EXPECT_TRUE(waitFor([&] { return peer->state() == QAbstractSocket::UnconnectedState; }));
    expectStatus("Connected", Green);

    // Switching back on restarts the timer, and the next tick shows the new listening state.
    m_panel->setListening(true);
    EXPECT_TRUE(m_panel->statusTimer()->isActive());
    m_panel->tick();
    expectStatus("Listening", Yellow);
}

TEST_F(TcpPanelTest, PeerClosePassesThroughPeerClosingToListening)
{
    auto peer = switchOnAndConnect();
    peer->disconnectFromHost();
    ASSERT_TRUE(waitFor([&] { return m_panel->listener()->state() == SocketState::PeerClosing; }));

    // Two ticks in a row show the peer-closing state first and listening second, with no wait
    // between them.
    m_panel->tick();
    expectStatus("Peer is closing the connection", Red);
    m_panel->tick();
    expectStatus("Listening", Yellow);

    // After the first peer has gone, the same port accepts a new peer.
    auto next = startPeer(m_panel->listener()->boundPort());
    ASSERT_TRUE(waitFor([&] { return m_panel->listener()->state() == SocketState::Connected; }));
    m_panel->tick();
    expectStatus("Connected", Green);
}

TEST_F(TcpPanelTest, PortTakenShowsErrorUntilSwitchedOffAndOn)
{
    QTcpServer other;
    ASSERT_TRUE(other.listen(QHostAddress(QHostAddress::LocalHost), 0));
    // Binding to a port another server already holds makes the listener fail.
    m_panel->listener()->setPort(other.serverPort());

    m_panel->setListening(true);
    m_panel->tick();
    expectStatus("Error", Red);
    other.close();
    m_panel->tick();
    // Freeing the port does not clear the error; only switching off and on again rebinds.
    expectStatus("Error", Red);

    m_panel->setListening(false);
    m_panel->setListening(true);
    m_panel->tick();
    expectStatus("Listening", Yellow);
}

TEST_F(TcpPanelTest, StateOutsideTheTableEmptiesLabelAndKeepsLamp)
{
    m_panel->showStatus(statusForState(7));
    // State 10 has no text and no lamp, so the label empties while the lamp keeps the green from
    // state 7.
    m_panel->showStatus(statusForState(10));
    expectStatus("", Green);
}

TEST_F(TcpPanelTest, LogBoxShowsEveryEntry)
{
    auto peer = switchOnAndConnect();
    peer->write("abc");
    // The first write is waited for before the second, so the two arrive as separate reads and
    // show as two log lines.
    ASSERT_TRUE(waitFor([&] { return m_panel->listener()->receivedBytes() == 3; }));
    peer->write("def");
    EXPECT_TRUE(waitFor([&] { return m_panel->logBox()->toPlainText() == "abc\ndef\n"; }))
        << m_panel->logBox()->toPlainText().toStdString();
}

// A peer on its own thread sends 50 MB as fast as it can and closes.
TEST_F(TcpPanelTest, FloodKeepsTheLastMegabyteAndTheWindowAnswers)
{
    m_panel->setListening(true);
    const quint16 port = m_panel->listener()->boundPort();
    // The stream is a, b, ..., z over and over; a chunk holds whole alphabets.
    constexpr qint64 ChunkSize = 26 * 2048;
    // 1000 chunks, 53 248 000 bytes in all.
    constexpr qint64 Total = ChunkSize * 1000;
    std::atomic<bool> sent = false;
    std::atomic<bool> stop = false;
    std::thread sender([port, &sent, &stop] {
        QByteArray chunk(ChunkSize, Qt::Uninitialized);
        for (qint64 i = 0; i < ChunkSize; ++i)
            chunk[i] = char('a' + i % 26);
        QTcpSocket socket;
        socket.connectToHost(QHostAddress(QHostAddress::LocalHost), port);
        if (!socket.waitForConnected(WaitMs))
            return;
        for (qint64 written = 0; written < Total && !stop; written += ChunkSize) {
            socket.write(chunk);
            // Waits while more than four chunks (212 992 bytes) are queued, so the sender's buffer
            // stays bounded.
            while (socket.bytesToWrite() > 4 * ChunkSize && socket.waitForBytesWritten(WaitMs)) {
            }
        }
        while (socket.bytesToWrite() > 0 && socket.waitForBytesWritten(WaitMs)) {
        }
        // `sent` is true only when every queued byte left the socket.
        sent = socket.bytesToWrite() == 0;
        socket.disconnectFromHost();
        if (socket.state() != QAbstractSocket::UnconnectedState)
            socket.waitForDisconnected(WaitMs);
    });

    // While the flood goes on, the window keeps handling timers: the status timer's tick among them.
    QList<qint64> receivedAtTicks;
    QStringList shownAtTicks;
    QTimer probe;
    // A 1 ms timer records the received count and ticks the panel. Any record strictly between 0
    // and `Total` proves the event loop ran during the flood.
    QObject::connect(&probe, &QTimer::timeout, [&] {
        receivedAtTicks << m_panel->listener()->receivedBytes();
        m_panel->tick();
        shownAtTicks << m_panel->statusLabel()->text();
    });
    probe.start(1);
    const bool allRead = waitFor([&] { return m_panel->listener()->receivedBytes() == Total; }, 30000);
    probe.stop();
    // Raising `stop` lets the sender quit early when `waitFor` timed out, so `join` does not hang.
    stop = true;
    sender.join();
    ASSERT_TRUE(sent);
    ASSERT_TRUE(allRead) << m_panel->listener()->receivedBytes();

    const bool tickedMidFlood = std::any_of(receivedAtTicks.begin(), receivedAtTicks.end(),
                                            [&](qint64 received) { return received > 0 && received < Total; });
    EXPECT_TRUE(tickedMidFlood);
    EXPECT_TRUE(shownAtTicks.contains("Connected"));

    // The log is the stream's last characters, cut into entries.
    const QString log = m_panel->listener()->logText();
    // The log holds at most `LogCapacity` characters and may fall one short.
    EXPECT_GE(log.size(), TcpListener::LogCapacity - 1);
    EXPECT_LE(log.size(), TcpListener::LogCapacity);
    EXPECT_TRUE(log.endsWith("\r\n"));
    QString stream = log;
    stream.remove(QLatin1Char('\r')).remove(QLatin1Char('\n'));
    ASSERT_GT(stream.size(), TcpListener::LogCapacity / 2);
    qsizetype faults = 0;
    for (qsizetype i = 0; i < stream.size(); ++i) {
        // Each kept character must match its place in the stream. `Total` is a multiple of 26, so
        // the last character (offset `Total` - 1) must be 'z'.
        const qint64 offset = Total - stream.size() + i;
        faults += stream.at(i) != QLatin1Char(char('a' + offset % 26));
    }
    EXPECT_EQ(faults, 0);

    m_panel->syncLogBox();
    QString shown = log;
    // The log ends its entries with CRLF, while the box shows LF only.
    shown.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    EXPECT_TRUE(m_panel->logBox()->toPlainText() == shown);
}
