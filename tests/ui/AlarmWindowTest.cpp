#include "../AlarmFixture.h"
#include "../net/PeerSocket.h"
#include "SampleGenerator.h"
#include "archive/Archive.h"
#include "cli/CommandLine.h"
#include "net/KissTcpSource.h"
#include "ui/AlarmCommands.h"
#include "ui/AlarmList.h"
#include "ui/FieldChart.h"
#include "ui/LiveCommands.h"
#include "ui/LoadCommands.h"
#include "ui/MainWindow.h"
#include "ui/TabContainer.h"
#include "ui/WindowProgram.h"

#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QImage>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTableWidget>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <limits>

using namespace tavrik;
using tavrik::testing::waitFor;

// While live, a value outside its limits lands in the Alarms tab once, with one notification, until
// acknowledged; a new connection watches afresh.
namespace {

constexpr int Voltage = 24;

} // namespace

TEST(AlarmWindow, LiveValuesOutsideTheirLimitsAreListed)
{
    QTemporaryDir dir;
    const CommandLine line = parseCommandLine({"tavrik-decoder"});
    WindowProgram program(line, dir.path());
    program.start();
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
    for (int connection = 1; connection <= 2; ++connection) {
        const auto pass = samples::makePass(3, 1513485602 + 86400 * connection);
        ASSERT_TRUE(program.liveCommands().start({"127.0.0.1", server.serverPort(), QString()}));
        ASSERT_TRUE(waitFor([&] { return server.hasPendingConnections(); }));
        std::unique_ptr<QTcpSocket> peer(server.nextPendingConnection());
        QByteArray frames;
        for (const samples::PassBeacon& beacon : pass)
            frames += samples::kissBeaconFrame(beacon.bytes);
        peer->write(frames);
        ASSERT_TRUE(waitFor([&] { return program.liveCommands().sink().received() == 3 * connection; }));
        program.liveCommands().refresh();
        // Three beacons out of limits: one episode per connection, from the first of them on.
        alarms.list().setShow(AlarmList::Show::All, Voltage);
        ASSERT_EQ(alarms.list().count(), connection);
        EXPECT_EQ(alarms.list().table().item(0, 1)->text(), "Batt Voltage");
        EXPECT_EQ(alarms.list().table().item(0, 3)->text(), "now");
        EXPECT_EQ(alarms.list().table().item(0, 4)->text(), "yellow");
        EXPECT_EQ(alarms.list().table().item(0, 5)->text(), "3");
        EXPECT_EQ(alarms.notified().filter("Batt Voltage").size(), connection);
        program.liveCommands().disconnectFromServer();
    }
    EXPECT_EQ(tabs.tabText(alarms.tabIndex()), QStringLiteral("Alarms (%1)").arg(alarms.list().unacknowledged()));
    alarms.list().acknowledgeAll();
    EXPECT_EQ(tabs.tabText(alarms.tabIndex()), "Alarms");
}

// A load is history: its episodes and events are listed and nothing is notified. Choosing a row
// shows the episode's first beacon and zooms the chart to it.
TEST(AlarmWindow, ALoadListsItsEpisodesAndEventsWithoutNotifying)
{
    QTemporaryDir dir;
    const CommandLine line = parseCommandLine({"tavrik-decoder"});
    WindowProgram program(line, dir.path());
    program.start();
    program.window().setLimits(parseLimits(test::AlarmFixtureLimits).limits);
    QFile file(dir.filePath("fixture.kss"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    for (const QByteArray& frame : test::alarmFixtureFrames())
        file.write(frame);
    file.close();
    program.loadCommands().loadFiles({file.fileName()});

    AlarmCommands& alarms = program.alarmCommands();
    const AlarmList& list = alarms.list();
    ASSERT_EQ(list.count(), 8);
    QStringList rows;
    for (int row = 0; row < list.count(); ++row)
        rows << list.table().item(row, AlarmList::Start)->text() + ' ' +
                    list.table().item(row, AlarmList::Field)->text() + ' ' +
                    list.table().item(row, AlarmList::Severity)->text() + ' ' +
                    list.table().item(row, AlarmList::End)->text();
    EXPECT_EQ(rows, (QStringList{"2018-01-06 10:42:00 Boot Count counter-reset ",
                                 "2018-01-06 10:41:30 Batt Voltage red now", "2018-01-06 10:41:30 Boot Count reboot ",
                                 "2018-01-06 10:41:30 (no beacon) silence ", "2018-01-04 10:10:00 Latchup #3 latchup ",
                                 "2018-01-04 10:07:00 Batt Voltage yellow 2018-01-04 10:10:00",
                                 "2018-01-04 10:05:00 Boot Count reboot ",
                                 "2018-01-04 10:01:30 Batt Voltage red 2018-01-04 10:04:00"}));
    EXPECT_TRUE(alarms.notified().isEmpty());
    EXPECT_EQ(program.window().tabs()->tabText(alarms.tabIndex()), "Alarms (8)");

    // The hovering episode: beacons 14 to 20 are records 15 to 21.
    alarms.choose(list.entryAt(5));
    EXPECT_EQ(program.window().recordSlider()->value(), 15);
    EXPECT_EQ(program.window().selectedField(), Voltage);
    const RowRange view = program.window().chart()->view();
    EXPECT_LT(view.lower, 15);
    EXPECT_GT(view.upper, 21);
    EXPECT_LT(view.size(), 20);

    // The five events are marked on the time axis; the readout names the one under the pointer,
    // and the chart's menu switches the marks.
    FieldChart& chart = *program.window().chart();
    EXPECT_EQ(chart.eventMarkCount(), 5);
    chart.setAxis(FieldChart::Axis::Time);
    chart.setView({double(test::FixtureStart), double(test::FixtureStart + 700)});
    chart.replot();
    chart.showReadout(
        QPointF(chart.xAxis->coordToPixel(double(test::FixtureStart + 300)), chart.axisRect()->center().y()));
    EXPECT_TRUE(chart.readout().contains("2018-01-04 10:05:00 Boot Count: reboot (100 to 101)"))
        << chart.readout().toStdString();
    // The reboot (10:05) and the latch-up (10:10) are drawn as lines in the marks' colour, and no
    // time between them is.
    chart.hideReadout();
    const QImage drawn = chart.grab().toImage();
    const auto marked = [&](qint64 time) {
        const int x = qRound(chart.xAxis->coordToPixel(double(time)));
        int count = 0;
        for (int y = chart.axisRect()->top(); y < chart.axisRect()->bottom(); ++y)
            count += drawn.pixelColor(x, y) == QColor(70, 70, 200) ? 1 : 0;
        return count;
    };
    EXPECT_GT(marked(test::FixtureStart + 300), 20);
    EXPECT_GT(marked(test::FixtureStart + 600), 20);
    EXPECT_EQ(marked(test::FixtureStart + 450), 0);
    QAction* events = nullptr;
    for (QAction* action : chart.contextMenu()->actions())
        if (action->text() == "Show Events")
            events = action;
    ASSERT_TRUE(events);
    EXPECT_TRUE(chart.eventMarksShown());
    events->trigger();
    EXPECT_FALSE(chart.eventMarksShown());
}

// With an archive open, what the operator did with a row is stored in it and shown again after a
// restart.
TEST(AlarmWindow, AcknowledgementsAndShelvingAreKeptInTheArchive)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("mission.sqlite");
    {
        QString error;
        auto archive = Archive::open(path, error);
        ASSERT_TRUE(archive) << error.toStdString();
        const int station = archive->stationId("QX0ZZ");
        const int source = archive->sourceId("fixture.kss");
        ASSERT_TRUE(archive->begin());
        for (const test::BeaconBytes& bytes : test::alarmFixtureBeacons())
            archive->add(bytes.data(), Archive::beaconTime(bytes.data()), station, source);
        ASSERT_TRUE(archive->commit());
    }
    QFile limits(dir.filePath("limits.ini"));
    ASSERT_TRUE(limits.open(QIODevice::WriteOnly));
    limits.write(test::AlarmFixtureLimits);
    limits.close();
    const CommandLine line = parseCommandLine({"tavrik-decoder", "--limits", limits.fileName(), path});
    const qint64 later = 4000000000; // shelved until far ahead

    for (int start = 1; start <= 2; ++start) {
        WindowProgram program(line, dir.path());
        program.start();
        ASSERT_TRUE(waitFor([&] { return program.window().rows().count() == 27; }));
        AlarmList& list = program.alarmCommands().list();
        ASSERT_EQ(list.count(), 8);
        if (start == 1) {
            EXPECT_EQ(list.unacknowledged(), 8);
            list.table().selectRow(5); // the hovering episode
            list.acknowledgeSelected();
            list.table().selectRow(0); // the counter reset
            list.shelveSelected(later - 3600, 1);
            continue;
        }
        EXPECT_TRUE(list.isAcknowledged(5));
        EXPECT_EQ(list.table().item(5, AlarmList::Start)->text(), "2018-01-04 10:07:00");
        EXPECT_FALSE(list.isAcknowledged(0));
        EXPECT_TRUE(list.isShelved(list.entries()[static_cast<size_t>(list.entryAt(0))], later - 1));
        EXPECT_EQ(list.unacknowledged(), 6);
    }
}

// While live on a screen too low for the panels, the Alarms tab's controls stay under the pointer:
// choosing a row, new beacons, the window coming back to the front after a notification and an
// acknowledgement move none of them, so a click where a button stood acts.
TEST(AlarmWindow, ControlsStayUnderThePointer)
{
    QTemporaryDir dir;
    const CommandLine line = parseCommandLine({"tavrik-decoder"});
    WindowProgram program(line, dir.path());
    program.start();
    MainWindow& window = program.window();
    window.resize(766, 620);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const double inf = std::numeric_limits<double>::infinity();
    Limits limits;
    limits.set(Voltage, {-inf, -inf, -1e300, inf});
    window.setLimits(limits);
    AlarmCommands& alarms = program.alarmCommands();
    AlarmList& list = alarms.list();
    window.tabs()->setCurrentIndex(alarms.tabIndex());
    // The operator scrolls the panels down until the buttons under the list show, their lower
    // edge still hidden.
    QScrollBar* down = window.panelArea()->verticalScrollBar();
    ASSERT_GT(down->maximum(), 20);
    down->setValue(down->maximum() - 20);

    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress(QHostAddress::LocalHost), 0));
    ASSERT_TRUE(program.liveCommands().start({"127.0.0.1", server.serverPort(), QString()}));
    ASSERT_TRUE(waitFor([&] { return server.hasPendingConnections(); }));
    std::unique_ptr<QTcpSocket> peer(server.nextPendingConnection());
    const auto pass = samples::makePass(6, 1513485602);
    auto send = [&](size_t from, size_t to) {
        for (size_t i = from; i < to; ++i)
            peer->write(samples::kissBeaconFrame(pass[i].bytes));
        return waitFor([&] { return program.liveCommands().sink().received() == int(to); });
    };
    ASSERT_TRUE(send(0, 3));
    program.liveCommands().refresh();
    ASSERT_GT(list.count(), 0);

    QWidget* controls[] = {&list.showBox(),           &list.fieldBox(),
                           &list.acknowledgeButton(), &list.acknowledgeAllButton(),
                           &list.shelveBox(),         &list.shelveButton()};
    auto places = [&] {
        std::vector<QRect> rects;
        for (QWidget* control : controls)
            rects.emplace_back(control->mapTo(&window, QPoint(0, 0)), control->size());
        return rects;
    };
    const std::vector<QRect> before = places();
    const QRect acknowledge = before[2];
    QWidget* viewport = window.panelArea()->viewport();
    QPushButton& button = list.acknowledgeButton();
    ASSERT_TRUE(viewport->rect().contains(button.mapTo(viewport, button.rect().center())));
    ASSERT_FALSE(viewport->rect().contains(button.mapTo(viewport, button.rect().bottomLeft())));

    QTableWidget& table = list.table();
    QTest::mouseClick(table.viewport(), Qt::LeftButton, {}, table.visualRect(table.model()->index(0, 0)).center());
    ASSERT_TRUE(table.selectionModel()->isRowSelected(0));
    const QString chosen = list.entries()[static_cast<size_t>(list.entryAt(0))].key();
    EXPECT_EQ(places(), before) << "a row chosen";
    ASSERT_TRUE(send(3, 6));
    program.liveCommands().refresh();
    EXPECT_EQ(places(), before) << "new beacons";
    // Back to the front, the window gives the focus back to the table.
    window.setFocus();
    table.setFocus(Qt::ActiveWindowFocusReason);
    EXPECT_EQ(places(), before) << "the window activated";
    // The same with the focus coming back to a button, or to a box whose list closed.
    window.setFocus();
    list.acknowledgeButton().setFocus(Qt::ActiveWindowFocusReason);
    EXPECT_EQ(places(), before) << "the window activated on the button";
    list.shelveBox().setFocus(Qt::PopupFocusReason);
    EXPECT_EQ(places(), before) << "a list closed";

    QWidget* under = window.childAt(acknowledge.center());
    ASSERT_EQ(under, &list.acknowledgeButton());
    QTest::mouseClick(under, Qt::LeftButton, {}, under->mapFrom(&window, acknowledge.center()));
    // The row chosen, wherever the new rows pushed it, and no other.
    for (const AlarmEntry& entry : list.entries())
        EXPECT_EQ(list.stateOf(entry).acknowledged, entry.key() == chosen) << entry.key().toStdString();
    EXPECT_EQ(places(), before) << "acknowledged";
    program.liveCommands().disconnectFromServer();
}
