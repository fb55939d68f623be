#include "../net/PeerSocket.h"
#include "SampleGenerator.h"
#include "cli/CommandLine.h"
#include "net/KissTcpSource.h"
#include "ui/AlarmCommands.h"
#include "ui/AlarmList.h"
#include "ui/LiveCommands.h"
#include "ui/MainWindow.h"
#include "ui/TabContainer.h"
#include "ui/WindowProgram.h"

#include <QTableWidget>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <limits>

using namespace tavrik;
using tavrik::testing::waitFor;

// While live, a value outside its limits lands in the Alarms tab once, until acknowledged; a new
// connection watches afresh.
TEST(AlarmWindow, LiveValuesOutsideTheirLimitsAreListed)
{
    QTemporaryDir dir;
    const CommandLine line = parseCommandLine({"tavrik-decoder"});
    WindowProgram program(line, dir.path());
    program.start();
    constexpr int Voltage = 24;
    const double inf = std::numeric_limits<double>::infinity();
    Limits limits;
    // Every voltage there is lies above this yellow limit.
    limits.set(Voltage, {-inf, -inf, -1e300, inf});
    program.window().setLimits(limits);
    AlarmCommands& alarms = program.alarmCommands();
    TabContainer& tabs = *program.window().tabs();
    EXPECT_EQ(tabs.tabText(alarms.tabIndex()), "Alarms");

    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress(QHostAddress::LocalHost), 0));
    const auto pass = samples::makePass(3);
    for (int connection = 1; connection <= 2; ++connection) {
        ASSERT_TRUE(program.liveCommands().start({"127.0.0.1", server.serverPort(), QString()}));
        ASSERT_TRUE(waitFor([&] { return server.hasPendingConnections(); }));
        std::unique_ptr<QTcpSocket> peer(server.nextPendingConnection());
        QByteArray frames;
        for (const samples::PassBeacon& beacon : pass)
            frames += samples::kissBeaconFrame(beacon.bytes);
        peer->write(frames);
        ASSERT_TRUE(waitFor([&] { return program.liveCommands().sink().received() == 3 * connection; }));
        program.liveCommands().refresh();
        // Three beacons out of limits: one alarm per connection, for the first of them.
        ASSERT_EQ(alarms.list().count(), connection);
        EXPECT_EQ(alarms.list().table().item(0, 1)->text(), "Batt Voltage");
        EXPECT_EQ(alarms.list().table().item(0, 4)->text(), "yellow");
        EXPECT_EQ(tabs.tabText(alarms.tabIndex()), QStringLiteral("Alarms (%1)").arg(connection));
        program.liveCommands().disconnectFromServer();
    }
    alarms.list().acknowledgeAll();
    EXPECT_EQ(tabs.tabText(alarms.tabIndex()), "Alarms");
}
