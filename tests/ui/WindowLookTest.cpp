#include "ui/WindowLook.h"

#include "mission/AlarmEngine.h"
#include "ui/AlarmList.h"
#include "ui/HexDumpView.h"
#include "ui/MainWindow.h"
#include "ui/TabContainer.h"
#include "ui/ValueBox.h"
#include "ui/WindowSession.h"

#include <QApplication>
#include <QImage>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTableWidget>
#include <QTest>

#include <gtest/gtest.h>

using namespace tavrik;

// The tab pane and the panels on it show the window's grey, so the panel captions sit on the same
// grey as everything else.
TEST(WindowLook, TabPaneAndPanelsShowTheWindowsGrey)
{
    WindowSession session(QLocale::c());
    MainWindow window(session);
    window.show();
    // The panels' scroll area settles once the events of the show have run.
    QApplication::processEvents();
    struct Spot
    {
        const char* where;
        QPoint at; // in the client area
        int tab;   // the tab on which the spot is blank; -1: on both
    };
    const Spot spots[] = {
        {"window beside the tabs", {4, 200}, -1},    {"pane left of the panels", {12, 300}, -1},
        {"pane between OBC and COM", {408, 116}, 0}, {"pane below EPS", {408, 421}, 0},
        {"empty cell of COM", {616, 190}, 0},        {"pane between HUB and ADCS", {408, 212}, 1},
        {"empty cells of ADCS", {408, 350}, 1},
    };
    for (int tab = 0; tab < 2; ++tab) {
        window.tabs()->setCurrentIndex(tab);
        const QImage shown = window.clientArea()->grab().toImage();
        for (const Spot& spot : spots) {
            if (spot.tab == -1 || spot.tab == tab) {
                EXPECT_EQ(QColor(shown.pixel(spot.at)), QColor(240, 240, 240)) << spot.where << " on tab " << tab;
            }
        }
    }
    // The controls on the pages keep the application's button colour.
    EXPECT_EQ(window.hexDumpBox()->palette().color(QPalette::Button), QApplication::palette().color(QPalette::Button));
}

// Text on the level colours, the level texts of the alarm list and the focus ring read at a
// contrast of 4.5:1 at least.
TEST(WindowLook, LevelColoursAndTheFocusRingAreReadable)
{
    const struct
    {
        QColor front, back;
        const char* what;
    } pairs[] = {
        {Qt::black, LimitYellow, "a value in a yellow box"},
        {Qt::black, LimitRed, "a value in a red box"},
        {Qt::black, HighlightYellow, "the selected field's value"},
        {FocusBlue, WindowGrey, "the focus ring on the window"},
        {FocusBlue, Qt::white, "the focus ring on a box"},
    };
    for (const auto& pair : pairs)
        EXPECT_GE(contrastRatio(pair.front, pair.back), 4.5) << pair.what;
    EXPECT_NEAR(contrastRatio(Qt::black, Qt::white), 21.0, 1e-9);

    AlarmList alarms;
    for (const LimitLevel level : {LimitLevel::Yellow, LimitLevel::Red}) {
        AlarmEpisode episode;
        episode.fieldIndex = level == LimitLevel::Red ? 24 : 2;
        episode.severity = level;
        episode.worst = 9.9;
        episode.beacons = 1;
        alarms.addEpisode(episode);
    }
    alarms.refresh();
    int severity = -1;
    for (int column = 0; column < alarms.table().columnCount(); ++column)
        if (alarms.table().horizontalHeaderItem(column)->text() == "Severity")
            severity = column;
    ASSERT_GE(severity, 0);
    ASSERT_EQ(alarms.table().rowCount(), 2);
    const QColor base = alarms.table().palette().color(QPalette::Base);
    for (int row = 0; row < 2; ++row) {
        const QTableWidgetItem* level = alarms.table().item(row, severity);
        EXPECT_GE(contrastRatio(level->foreground().color(), base), 4.5) << level->text().toStdString();
    }

    // A control with the keyboard focus is ringed in the focus colour.
    QWidget window;
    auto* button = new QRadioButton(QStringLiteral("Batt Voltage"), &window);
    button->setGeometry(8, 8, 121, 17);
    window.resize(140, 40);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    button->setFocus(Qt::TabFocusReason);
    const QImage image = button->grab().toImage();
    int ring = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            ring += QColor(image.pixel(x, y)) == FocusBlue ? 1 : 0;
    EXPECT_GT(ring, 2 * 40) << "pixels of the focus colour";
}
