// The archive's view holds together: a cancelled dialog leaves it, the chart, the pass list and
// the panels move together, and the counter, the shown beacon and the fields agree.

#include "../QtPrinters.h"
#include "ArchiveWindowFixture.h"
#include "ui/AlarmCommands.h"
#include "ui/AlarmList.h"
#include "ui/CaptionFrame.h"
#include "ui/ChartMenu.h"
#include "ui/HexDumpView.h"
#include "ui/LoadCommands.h"
#include "ui/PassesTab.h"
#include "ui/TabContainer.h"
#include "ui/WindowSession.h"

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QTabBar>
#include <QTableWidget>
#include <QTest>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

using namespace tavrik;
using namespace tavrik::testing;

namespace {

constexpr int BattVoltage = 24;

// Everything an operator reads off the window.
struct Seen
{
    int rows = 0;
    bool archive = false;
    QString counter, status, time, battery, caption, hexFirstLine;
    RowRange view;
    int passLines = 0;
    int passSelected = -1;
    bool operator==(const Seen&) const = default;
};

void PrintTo(const Seen& seen, std::ostream* out)
{
    *out << seen.rows << " " << seen.counter.toStdString() << " " << seen.status.toStdString() << " "
         << seen.caption.toStdString() << " [" << seen.view.lower << ", " << seen.view.upper << "] " << seen.passLines
         << "/" << seen.passSelected;
}

class ArchiveViewTest : public ArchiveWindowTest
{
protected:
    Seen seen()
    {
        QTableWidget* table = archive().passesTab()->table();
        return {window().rows().count(),
                window().rows().isArchive(),
                window().recordCounter()->text(),
                window().statusLine()->text(),
                window().timeLabel()->text(),
                window().valueBox(BattVoltage)->text(),
                window().chartFrame()->caption(),
                window().hexDumpBox()->toPlainText().section('\n', 0, 0),
                chart().view(),
                table->rowCount(),
                table->currentRow()};
    }
    // Answers the load commands' dialog with files, or cancels it with nullopt.
    void answerLoads(std::optional<QStringList> files)
    {
        program->loadCommands().setFileDialog([files](LoadCommand, const QString&) { return files; });
    }
};

// Each load command of the File menu, cancelled over an open archive.
class CancelOverArchive : public ArchiveViewTest, public ::testing::WithParamInterface<const char*>
{
};

TEST_P(CancelOverArchive, ChangesNothing)
{
    startWindow();
    // A KISS recording loaded before: a cancel must not load it again.
    answerLoads(QStringList{QStringLiteral(TAVRIK_TEST_DATA "/two-beacons.kss")});
    window().openKissAction()->trigger();
    ASSERT_EQ(window().rows().count(), 2);
    ASSERT_TRUE(archive().open(path));
    window().tabs()->setCurrentIndex(3);
    archive().showPass(1);
    slider().setValue(8);
    const Seen before = seen();
    ASSERT_EQ(before.passLines, 3);
    ASSERT_TRUE(before.archive);

    answerLoads(std::nullopt);
    window().findChild<QAction*>(QLatin1String(GetParam()))->trigger();
    QApplication::processEvents();
    EXPECT_EQ(seen(), before);
    EXPECT_TRUE(archive().isOpen());
}

INSTANTIATE_TEST_SUITE_P(EveryLoadCommand, CancelOverArchive,
                         ::testing::Values("MnuOpenKissFile", "MenuFileOpen", "MnuOpenSatnogsExport"));

TEST_F(ArchiveViewTest, ChosenFilesStillReplaceTheArchive)
{
    startWindow();
    answerLoads(QStringList{QStringLiteral(TAVRIK_TEST_DATA "/two-beacons.kss")});
    window().openKissAction()->trigger();
    EXPECT_FALSE(archive().isOpen());
    EXPECT_EQ(window().rows().count(), 2);
    // Record 1 is shown, and the counter says so, though the slider stood at the archive's newest.
    EXPECT_EQ(window().recordCounter()->text(), "#1 / 2");
    EXPECT_EQ(slider().value(), 1);
    EXPECT_EQ(window().timeLabel()->text(), program->session().store.record(1).timeText);
}

TEST_F(ArchiveViewTest, ChartPassListAndPanelsMoveFromPassToPassTogether)
{
    startWindow();
    window().tabs()->setCurrentIndex(3);
    QTableWidget* table = archive().passesTab()->table();
    archive().showPass(0);
    ASSERT_EQ(chart().shownRows(), (RowSpan{1, 5}));
    slider().setFocus();
    struct Step
    {
        Qt::Key key;
        int row;
        RowSpan shown;
        int pass;
    };
    // Page keys go from pass to pass, the arrows from beacon to beacon, across a pass's end too.
    const Step steps[] = {{Qt::Key_PageDown, 6, {6, 11}, 1}, {Qt::Key_PageDown, 12, {12, 15}, 2},
                          {Qt::Key_PageUp, 6, {6, 11}, 1},   {Qt::Key_Left, 5, {1, 5}, 0},
                          {Qt::Key_Right, 6, {6, 11}, 1},    {Qt::Key_PageUp, 1, {1, 5}, 0}};
    for (const Step& step : steps) {
        QTest::keyClick(&slider(), step.key);
        QApplication::processEvents();
        EXPECT_EQ(slider().value(), step.row);
        EXPECT_EQ(chart().shownRows(), step.shown) << step.row;
        EXPECT_EQ(chart().markedRow(), step.row);
        EXPECT_EQ(table->currentRow(), step.pass) << step.row;
        EXPECT_EQ(window().recordCounter()->text(), QStringLiteral("#%1 / 15").arg(step.row));
    }

    // A view of the operator's own is left where it is; the list still follows the beacon.
    chart().showWholeLoad();
    const RowRange whole = chart().view();
    QTest::keyClick(&slider(), Qt::Key_PageDown);
    QApplication::processEvents();
    EXPECT_EQ(chart().view(), whole);
    EXPECT_EQ(table->currentRow(), 1);
}

TEST_F(ArchiveViewTest, CounterBeaconAndChartedFieldAgreeAfterAFileLoadAndBack)
{
    startWindow();
    window().optionButton(BattVoltage)->click();
    ASSERT_EQ(window().chartFrame()->caption(), "Batt Voltage (V)");
    answerLoads(QStringList{QStringLiteral(TAVRIK_TEST_DATA "/two-beacons.kss")});
    window().openKissAction()->trigger();
    EXPECT_EQ(window().recordCounter()->text(), "#1 / 2");
    EXPECT_EQ(window().timeLabel()->text(), program->session().store.record(1).timeText);

    // Back to the archive: its newest beacon, and the field the operator marked is the one charted.
    ASSERT_TRUE(archive().open(path));
    EXPECT_EQ(window().recordCounter()->text(), "#15 / 15");
    EXPECT_EQ(chart().markedRow(), 15);
    EXPECT_TRUE(window().optionButton(BattVoltage)->isChecked());
    EXPECT_EQ(window().selectedField(), BattVoltage);
    EXPECT_EQ(window().view().chartedField, BattVoltage);
    EXPECT_EQ(window().chartFrame()->caption(), "Batt Voltage (V)");
}

// On the tabs the commands add, the Tab key goes from the tab bar into the tab's list, and from its
// last control on to the chart.
TEST_F(ArchiveViewTest, TabGoesFromTheTabBarIntoTheTabsListThenToTheChart)
{
    startWindow();
    window().activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window()));
    QTabBar* bar = window().tabs()->headers();
    const struct
    {
        QWidget* list;
        QWidget* last;
    } tabs[] = {{archive().passesTab()->table(), window().findChild<QWidget*>("PassExportCsv")},
                {&program->alarmCommands().list().table(), &program->alarmCommands().list().acknowledgeAllButton()}};
    for (const auto& tab : tabs) {
        for (int i = 0; i < window().tabs()->count(); ++i)
            if (window().tabs()->widget(i)->isAncestorOf(tab.list))
                window().tabs()->setCurrentIndex(i);
        bar->setFocus(Qt::TabFocusReason);
        QTest::keyClick(bar, Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), tab.list) << tab.list->objectName().toStdString();
        tab.last->setEnabled(true);
        tab.last->setFocus(Qt::TabFocusReason);
        QTest::keyClick(tab.last, Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), window().chart()) << tab.list->objectName().toStdString();
    }
}

// Over time a line over the values' range is the default; on the record axis bars, as ever.
TEST_F(ArchiveViewTest, TimeAxisDrawsALineOverTheValuesRangeAndRecordAxisBars)
{
    startWindow();
    window().optionButton(BattVoltage)->click();
    EXPECT_EQ(chart().axis(), FieldChart::Axis::Time);
    EXPECT_FALSE(window().barCheck()->isChecked());
    EXPECT_EQ(chart().style(), FieldChart::Style::Line);
    const QVector<double> values = window().rows().fieldValues(BattVoltage);
    const double low = *std::min_element(values.begin(), values.end());
    EXPECT_GT(chart().valueAxisOf(0)->range().lower, 0.0);
    EXPECT_LE(chart().valueAxisOf(0)->range().lower, low);

    chart().menu().recordAxisAction()->trigger();
    EXPECT_TRUE(window().barCheck()->isChecked());
    EXPECT_EQ(chart().style(), FieldChart::Style::Bar);
    EXPECT_EQ(window().view().chartedField, BattVoltage);
    // Each axis keeps the operator's own choice.
    window().barCheck()->setChecked(false);
    chart().menu().timeAxisAction()->trigger();
    EXPECT_FALSE(window().barCheck()->isChecked());
    window().barCheck()->setChecked(true);
    chart().menu().recordAxisAction()->trigger();
    EXPECT_FALSE(window().barCheck()->isChecked());
    chart().menu().timeAxisAction()->trigger();
    EXPECT_TRUE(window().barCheck()->isChecked());
    // A file load is on the record axis, with its choice.
    program->loadCommands().loadFiles({QStringLiteral(TAVRIK_TEST_DATA "/two-beacons.kss")});
    EXPECT_EQ(chart().axis(), FieldChart::Axis::Record);
    EXPECT_FALSE(window().barCheck()->isChecked());
}

// One command opens the window live on an archive; documented headless runs stay as they were.
TEST_F(ArchiveViewTest, KissTcpWithAnArchiveOpensTheWindowLiveOnIt)
{
    HeldPort port;
    const QString server = QStringLiteral("127.0.0.1:%1").arg(port.port());
    const struct
    {
        QStringList arguments;
        CommandLine::Mode mode;
    } cases[] = {
        {{"--kiss-tcp", server, path}, CommandLine::Mode::Window},
        {{"--kiss-tcp", server, "--archive", path}, CommandLine::Mode::Headless},
        {{"--kiss-tcp", server, "--json", "-", path}, CommandLine::Mode::UsageError},
        {{"--kiss-tcp", server, "--archive", path, dir.filePath("other.sqlite")}, CommandLine::Mode::UsageError},
        {{"--kiss-tcp", server, QStringLiteral(TAVRIK_TEST_DATA "/two-beacons.kss")}, CommandLine::Mode::UsageError},
        {{"--kiss-tcp", server, path, path}, CommandLine::Mode::UsageError},
    };
    for (const auto& c : cases)
        EXPECT_EQ(parseCommandLine(QStringList{"tavrik-decoder"} + c.arguments).mode, c.mode)
            << c.arguments.join(' ').toStdString();

    QTcpServer listener;
    ASSERT_TRUE(port.listen(listener));
    line = parseCommandLine({"tavrik-decoder", "--locale", "de_DE", "--kiss-tcp", server, path});
    program = std::make_unique<WindowProgram>(line, dir.path());
    program->start();
    ASSERT_TRUE(waitFor([&] { return listener.hasPendingConnections(); }));
    const std::unique_ptr<QTcpSocket> peer(listener.nextPendingConnection());
    ASSERT_TRUE(archive().isOpen());
    EXPECT_EQ(window().rows().count(), 15);
    const auto passD = samples::makePass(2, Start + 40 * Hour, 30, 4);
    for (const samples::PassBeacon& beacon : passD)
        peer->write(samples::kissBeaconFrame(beacon.bytes));
    ASSERT_TRUE(waitFor([&] { return program->liveCommands().source().beacons() == 2; }));
    program->liveCommands().refresh();
    EXPECT_EQ(window().rows().count(), 17);
    EXPECT_EQ(archive().beacons().count(), 17);
}

// A wheel turned over the long gap between two passes comes to rest on beacons, not in the gap.
TEST_F(ArchiveViewTest, WheelZoomWhileLiveStaysOnBeacons)
{
    startWindow();
    QTcpServer server;
    const std::unique_ptr<QTcpSocket> peer = connectLive(server);
    ASSERT_TRUE(peer);
    peer->write(samples::kissBeaconFrame(samples::makePass(1, Start + 40 * Hour, 30, 4)[0].bytes));
    ASSERT_TRUE(waitFor([&] { return program->liveCommands().source().beacons() == 1; }));
    program->liveCommands().refresh();
    window().resize(1200, 800);
    QApplication::processEvents();
    // Half way between the first pass and the second, thirteen hours from either.
    const double key = Start + 10 * Hour;
    const QPointF at(chart().xAxis->coordToPixel(key), chart().axisRect()->center().y());
    for (int turn = 0; turn < 6; ++turn) {
        QWheelEvent wheel(at, chart().mapToGlobal(at), {}, {0, 5 * 120}, Qt::NoButton, {}, Qt::NoScrollPhase, false);
        QApplication::sendEvent(&chart(), &wheel);
        EXPECT_GT(chart().shownRows().count(), 0) << turn;
    }
    EXPECT_LT(chart().view().size(), 2 * Hour);
}

} // namespace

// On the time axis a missing beacon breaks the line, and the pass list tells when it was due; the
// pass heard by two stations misses nothing.
TEST_F(ArchiveViewTest, AMissingBeaconBreaksTheLineAndThePassListNamesItsTime)
{
    startWindow();
    window().optionButton(BattVoltage)->click();
    ASSERT_EQ(chart().axis(), FieldChart::Axis::Time);
    ASSERT_EQ(chart().style(), FieldChart::Style::Line);
    window().tabs()->setCurrentIndex(3);
    QTableWidget* table = archive().passesTab()->table();
    ASSERT_EQ(table->rowCount(), 3);
    const int missing = 5;
    EXPECT_EQ(table->item(1, missing)->text(), "0");
    EXPECT_EQ(table->item(2, missing)->text(), "1");
    EXPECT_EQ(table->item(2, missing)->toolTip(), "Due: 10:41:02");
    table->setCurrentCell(2, 0);
    EXPECT_EQ(archive().passesTab()->missingLine()->text(), "Missing beacons due (UTC): 10:41:02");
    table->setCurrentCell(1, 0);
    EXPECT_EQ(archive().passesTab()->missingLine()->text(), "No beacon missing in this pass");

    // Pass C: beacons at 10:40:02 and 10:40:32, none at 10:41:02, then 10:41:32 and 10:42:02.
    archive().showPass(2);
    QStringList drawn;
    for (const QPointF& point : chart().drawnLine())
        if (point.x() >= passC.front().receptionSeconds - 60 && point.x() <= passC.back().receptionSeconds + 60)
            drawn << (std::isnan(point.y())
                          ? QStringLiteral("gap")
                          : QDateTime::fromSecsSinceEpoch(qint64(point.x()), Qt::UTC).toString("HH:mm:ss"));
    EXPECT_EQ(drawn, (QStringList{"10:40:02", "10:40:32", "gap", "10:41:32", "10:42:02"}));
}
