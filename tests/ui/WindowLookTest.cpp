#include "ui/HexDumpView.h"
#include "ui/MainWindow.h"
#include "ui/TabContainer.h"
#include "ui/WindowSession.h"

#include <QApplication>
#include <QImage>
#include <QPlainTextEdit>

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
