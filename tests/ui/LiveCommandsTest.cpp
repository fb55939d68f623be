#include "ui/LiveCommands.h"

#include "../QtPrinters.h"
#include "../net/PeerSocket.h"
#include "../net/StandInHttp.h"
#include "SampleGenerator.h"
#include "input/KissReader.h"
#include "net/KissTcpSource.h"
#include "net/SidsForwarder.h"
#include "output/CsvExport.h"
#include "settings/Config.h"
#include "ui/ConnectDialog.h"
#include "ui/FieldChart.h"
#include "ui/HexDumpView.h"
#include "ui/MainWindow.h"
#include "ui/OutputCommands.h"
#include "ui/WindowSession.h"

#include <QAction>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QSettings>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace tavrik;
using namespace tavrik::testing;

namespace {

// The window connected to a KISS server on a free loopback port.
class LiveCommandsTest : public ::testing::Test
{
protected:
    LiveCommandsTest() : session(QLocale::c()), window(session), live(new LiveCommands(window, session))
    {
        live->setSettingsFile(dir.filePath("settings.ini"));
        live->setConnectPrompt([this](const ConnectRequest& defaults) {
            offered = defaults;
            return answer;
        });
    }

    void connectWindow()
    {
        ASSERT_TRUE(server.listen(QHostAddress(QHostAddress::LocalHost), 0));
        answer = ConnectRequest{"127.0.0.1", server.serverPort(), QString()};
        window.connectKissAction()->trigger();
        ASSERT_TRUE(waitFor([&] { return server.hasPendingConnections(); }));
        peer.reset(server.nextPendingConnection());
        ASSERT_TRUE(waitFor([&] { return live->source().isConnected(); }));
    }

    // Sends beacons [first, first + count) of the pass and waits until the window has caught up.
    void send(int first, int count)
    {
        QByteArray frames;
        for (int i = first; i < first + count; ++i)
            frames += samples::kissBeaconFrame(pass[static_cast<size_t>(i % pass.size())].bytes);
        const int expected = live->source().beacons() + count;
        peer->write(frames);
        ASSERT_TRUE(waitFor([&] { return live->source().beacons() == expected; }));
        live->refresh();
    }

    QTemporaryDir dir;
    WindowSession session;
    MainWindow window;
    LiveCommands* live;
    QTcpServer server;
    std::unique_ptr<QTcpSocket> peer;
    std::optional<ConnectRequest> answer;
    ConnectRequest offered;
    std::vector<samples::PassBeacon> pass = samples::makePass(50);
};

} // namespace

TEST_F(LiveCommandsTest, DefaultsComeFromTheLastServerThenConfIni)
{
    EXPECT_EQ(live->defaults().host, "127.0.0.1");
    EXPECT_EQ(live->defaults().port, 8100);
    live->setConfiguredServer("groundstation:8001");
    EXPECT_EQ(live->defaults().host, "groundstation");
    EXPECT_EQ(live->defaults().port, 8001);
    EXPECT_EQ(live->defaults().station, QString());
    live->setConfiguredStation("QX0ZZ Home");
    EXPECT_EQ(live->defaults().station, "QX0ZZ Home");

    answer = ConnectRequest{"::1", 8200, dir.filePath("pass.kss")};
    window.connectKissAction()->trigger();
    EXPECT_EQ(offered.host, "groundstation");
    EXPECT_EQ(QSettings(dir.filePath("settings.ini"), QSettings::IniFormat).value("live/kissServer"), "[::1]:8200");
    EXPECT_EQ(live->defaults().host, "::1");
    EXPECT_EQ(live->defaults().port, 8200);
    EXPECT_EQ(live->defaults().recordFile, dir.filePath("pass.kss"));
    EXPECT_TRUE(window.disconnectKissAction()->isEnabled());
    window.disconnectKissAction()->trigger();
    EXPECT_FALSE(window.disconnectKissAction()->isEnabled());
    EXPECT_EQ(window.statusLine()->text(), "disconnected");
}

TEST_F(LiveCommandsTest, RecordsJoinTheStoreAndTheSliderFollowsTheNewest)
{
    connectWindow();
    send(0, 3);
    EXPECT_EQ(session.store.count(), 3);
    // From an empty start the chart shows a field worth watching, not the hidden Flags.
    EXPECT_EQ(window.chart()->fieldIndexes(), QVector<int>{21});
    EXPECT_EQ(window.recordSlider()->maximum(), 3);
    EXPECT_EQ(window.recordSlider()->value(), 3);
    EXPECT_EQ(window.timeLabel()->text(), session.store.record(3).timeText);
    EXPECT_EQ(window.hexDumpBox()->lineCount(), 4); // three lines and the empty last
    EXPECT_TRUE(window.statusLine()->text().startsWith(
        QStringLiteral("connected to 127.0.0.1:%1, 3 beacons, last at ").arg(server.serverPort())));

    // Moved back by the user, the slider stays; back on the newest, it follows again.
    window.recordSlider()->triggerAction(QScrollBar::SliderSingleStepSub);
    send(3, 2);
    EXPECT_EQ(window.recordSlider()->maximum(), 5);
    EXPECT_EQ(window.recordSlider()->value(), 2);
    window.recordSlider()->triggerAction(QScrollBar::SliderToMaximum);
    send(5, 1);
    EXPECT_EQ(window.recordSlider()->value(), 6);
}

TEST_F(LiveCommandsTest, AFullStoreKeepsTheNewestRecords)
{
    connectWindow();
    const int total = BeaconStore::Capacity + 30;
    for (int sent = 0; sent < total; sent += 1000)
        send(sent, std::min(1000, total - sent));
    EXPECT_EQ(session.store.count(), BeaconStore::Capacity);
    EXPECT_EQ(live->sink().replaced(), 30);
    // Slot 1 holds beacon 31, the newest slot the last beacon sent.
    WindowSession reference(QLocale::c());
    QByteArray frames;
    for (int i : {30, total - 1})
        frames += samples::kissBeaconFrame(pass[static_cast<size_t>(i) % pass.size()].bytes);
    readKiss(frames, reference, ReadOptions());
    EXPECT_EQ(session.store.record(1).values, reference.store.record(1).values);
    EXPECT_EQ(session.store.record(BeaconStore::Capacity).values, reference.store.record(2).values);
    EXPECT_EQ(window.recordSlider()->value(), BeaconStore::Capacity);
}

TEST_F(LiveCommandsTest, AWholeTimeViewKeepsTheNewestInViewOnceTheStoreIsFull)
{
    pass = samples::makePass(BeaconStore::Capacity + 30); // every beacon 30 s after the one before
    connectWindow();
    ASSERT_EQ(window.chart()->axis(), FieldChart::Axis::Time);
    for (int sent = 0; sent < BeaconStore::Capacity; sent += 1000)
        send(sent, std::min(1000, BeaconStore::Capacity - sent));
    window.redrawChart();
    EXPECT_EQ(window.chart()->shownRows(), (RowSpan{1, BeaconStore::Capacity}));
    // The oldest 30 make way for 15 minutes more: the view moves on with them.
    send(BeaconStore::Capacity, 30);
    window.redrawChart();
    EXPECT_EQ(window.chart()->shownRows(), (RowSpan{1, BeaconStore::Capacity}));
    EXPECT_GE(window.chart()->view().upper, double(session.store.record(BeaconStore::Capacity).beaconTime));
}

// After live reception the store exports like a loaded file, named after the recording (or the
// server), and the recording is never written over.
TEST_F(LiveCommandsTest, RecordsReceivedLiveExportButNeverOverTheRecording)
{
    auto* outputs = new OutputCommands(window, session);
    QString suggested;
    QString picked;
    outputs->setSaveDialog([&](const QString&, const QString& path, const QString&) {
        suggested = path;
        return picked;
    });
    const QString recording = dir.filePath("pass.kss");
    ASSERT_TRUE(server.listen(QHostAddress(QHostAddress::LocalHost), 0));
    answer = ConnectRequest{"127.0.0.1", server.serverPort(), recording};
    window.connectKissAction()->trigger();
    ASSERT_TRUE(waitFor([&] { return server.hasPendingConnections(); }));
    peer.reset(server.nextPendingConnection());
    send(0, 3);

    picked = dir.filePath("pass.csv");
    window.exportCsvAction()->trigger();
    EXPECT_EQ(suggested, dir.filePath("pass.csv"));
    EXPECT_EQ(window.statusLine()->text(), dir.filePath("pass.csv") + " has been written");
    QFile csv(dir.filePath("pass.csv"));
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
    EXPECT_EQ(csv.readAll(), csvText(session.store, session.format));

    picked = recording;
    window.exportJsonAction()->trigger();
    EXPECT_EQ(window.statusLine()->text(), recording + " is the recording and is never written as an export");
    window.disconnectKissAction()->trigger();
    window.exportJsonAction()->trigger();
    EXPECT_EQ(window.statusLine()->text(), recording + " is an input file and is never written");
    QFile recorded(recording);
    ASSERT_TRUE(recorded.open(QIODevice::ReadOnly));
    EXPECT_TRUE(recorded.readAll().startsWith(char(0xC0)));

    // Without a recording, exports are named after the server.
    picked.clear();
    server.close();
    connectWindow();
    window.exportCsvAction()->trigger();
    EXPECT_EQ(suggested, dir.filePath(QStringLiteral("127_0_0_1_%1.csv").arg(server.serverPort())));
}

TEST_F(LiveCommandsTest, AClickOnTheChartStopsFollowingTheNewest)
{
    window.show();
    connectWindow();
    send(0, 10);
    ASSERT_EQ(window.recordSlider()->value(), 10);
    FieldChart& chart = *window.chart();
    ASSERT_TRUE(waitFor([&] { return chart.rowCount() == 10; }));
    const QPoint row4(qRound(chart.xAxis->coordToPixel(chart.rowKey(4))), chart.axisRect()->rect().center().y());
    QTest::mouseClick(&chart, Qt::LeftButton, Qt::NoModifier, row4);
    ASSERT_EQ(window.recordSlider()->value(), 4);
    send(10, 3);
    EXPECT_EQ(window.recordSlider()->maximum(), 13);
    EXPECT_EQ(window.recordSlider()->value(), 4);
    EXPECT_EQ(window.timeLabel()->text(), session.store.record(4).timeText);
    // A click on the newest record, once charted, follows again, as the slider moved to its end does.
    ASSERT_TRUE(waitFor([&] { return chart.rowCount() == 13; }));
    const QPoint row13(qRound(chart.xAxis->coordToPixel(chart.rowKey(13))), chart.axisRect()->rect().center().y());
    QTest::mouseClick(&chart, Qt::LeftButton, Qt::NoModifier, row13);
    ASSERT_EQ(window.recordSlider()->value(), 13);
    send(13, 2);
    EXPECT_EQ(window.recordSlider()->value(), 15);
}

TEST_F(LiveCommandsTest, AFloodIsTakenInSlicesThatLetOtherEventsThrough)
{
    connectWindow();
    // Beacons, noise with a FEND every 100 bytes (frames that are no beacons), and a run of noise
    // after a lone FEND longer than any frame may be.
    QByteArray flood;
    const int beacons = 8000;
    for (int i = 0; i < beacons; ++i)
        flood += samples::kissBeaconFrame(pass[static_cast<size_t>(i) % pass.size()].bytes);
    for (int i = 0; i < 5000; ++i)
        flood += QByteArray(1, char(0xC0)) + QByteArray(99, char(0x20 + i % 90));
    const qsizetype longRun = 200 * 1024;
    flood += QByteArray(1, char(0xC0)) + QByteArray(longRun, 'x') + QByteArray(1, char(0xC0));

    // A chain of posted events, each posting the next, stands for the user's input: the bytes read
    // between two of them are what one turn of the event loop took. A call still queued when the
    // test ends is dropped with its receiver.
    QObject chain;
    qint64 lastSeen = 0;
    qint64 largestTurn = 0;
    bool posting = true;
    std::function<void()> postNext = [&] {
        const qint64 received = live->source().receivedBytes();
        largestTurn = std::max(largestTurn, received - lastSeen);
        lastSeen = received;
        if (posting)
            QMetaObject::invokeMethod(&chain, postNext, Qt::QueuedConnection);
    };
    postNext();
    peer->write(flood);
    ASSERT_TRUE(waitFor([&] { return live->source().receivedBytes() == flood.size(); }, 30000));
    posting = false;
    EXPECT_LE(largestTurn, KissTcpSource::ReadSliceBytes);
    EXPECT_EQ(live->source().beacons(), beacons);
    live->refresh();
    const QString status = window.statusLine()->text();
    EXPECT_TRUE(status.contains(QStringLiteral(", %1 beacons, ").arg(beacons))) << status.toStdString();
    EXPECT_TRUE(status.endsWith(QStringLiteral(" UTC, 1 frame over 64 KiB dropped (%1 bytes)").arg(longRun)))
        << status.toStdString();
}

TEST_F(LiveCommandsTest, TheStatusLineSaysWhyItWaitsAndAPortTypedAsHostIsUsed)
{
    ASSERT_TRUE(server.listen(QHostAddress(QHostAddress::LocalHost), 0));
    const quint16 port = server.serverPort();
    server.close();
    // The user types HOST:PORT into the dialog's Host box and leaves the Port box as it was.
    live->setConnectPrompt([port](const ConnectRequest& defaults) -> std::optional<ConnectRequest> {
        ConnectDialog dialog(defaults);
        dialog.hostBox()->setText(QStringLiteral("127.0.0.1:%1").arg(port));
        return dialog.request();
    });
    window.connectKissAction()->trigger();
    const QString address = QStringLiteral("127.0.0.1:%1").arg(port);
    EXPECT_EQ(QSettings(dir.filePath("settings.ini"), QSettings::IniFormat).value("live/kissServer").toString(),
              address);
    EXPECT_TRUE(waitFor([&] {
        return window.statusLine()->text() == "waiting for " + address + " (connection refused)";
    })) << window.statusLine()->text().toStdString();
}

// With "Forward to SatNOGS DB" every beacon also goes to the server of SIDS_URL, once; without it
// none does, nor while conf.ini lacks the callsign.
TEST_F(LiveCommandsTest, ForwardsBeaconsWhenAskedTo)
{
    StandInHttp http;
    for (int i = 0; i < 3; ++i)
        http.answer({201, "Created", {}});
    Config config;
    config.satnogsNorad = "99999";
    config.sidsLatitude = "45.678";
    config.sidsLongitude = "-12.345";
    config.sidsUrl = QStringLiteral("http://127.0.0.1:%1/api/telemetry/").arg(http.port());
    ASSERT_TRUE(server.listen(QHostAddress(QHostAddress::LocalHost), 0));
    auto connectAgain = [&](bool forward) {
        window.disconnectKissAction()->trigger();
        peer.reset();
        answer = ConnectRequest{"127.0.0.1", server.serverPort(), QString(), forward};
        window.connectKissAction()->trigger();
        EXPECT_TRUE(waitFor([&] { return server.hasPendingConnections(); }));
        peer.reset(server.nextPendingConnection());
    };

    live->setSidsConfig(config);
    connectAgain(true);
    send(0, 1);
    EXPECT_EQ(live->forwarder(), nullptr);
    EXPECT_FALSE(live->defaults().forward);

    config.sidsCallsign = "QX0ZZ";
    live->setSidsConfig(config);
    connectAgain(true);
    EXPECT_TRUE(live->defaults().forward);
    send(0, 2);
    send(1, 1); // the same beacon again
    ASSERT_NE(live->forwarder(), nullptr);
    ASSERT_TRUE(waitFor([&] { return live->forwarder()->sent() == 2; }));
    ASSERT_EQ(http.requests().size(), 2u);
    EXPECT_TRUE(http.requests()[0].body.contains("&longitude=12.345W&latitude=45.678N&"))
        << http.requests()[0].body.constData();

    connectAgain(false);
    send(2, 1);
    // The beacon has gone through the reception, and no forwarder was there to take it.
    EXPECT_EQ(live->forwarder(), nullptr);
    EXPECT_EQ(http.requests().size(), 2u);
    EXPECT_FALSE(live->defaults().forward);
}
