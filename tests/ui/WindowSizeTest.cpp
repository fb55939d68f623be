#include "../QtPrinters.h"
#include "ui/CaptionFrame.h"
#include "ui/ClientArea.h"
#include "ui/FieldChart.h"
#include "ui/HexDumpView.h"
#include "ui/MainWindow.h"
#include "ui/TabContainer.h"
#include "ui/TcpPanel.h"
#include "ui/ValueBox.h"
#include "ui/WindowSession.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabBar>

#include <gtest/gtest.h>

using namespace tavrik;

namespace {

// The free area of a 1366 x 768 laptop screen under a 40-pixel task bar, and a usual title bar.
constexpr QSize LaptopArea(1366, 728);
constexpr QSize Decoration(16, 39);

class WindowSizeTest : public ::testing::Test
{
protected:
    WindowSizeTest() : session(QLocale::c()), window(session), tcp(new TcpPanel(window.clientArea())) {}

    void showAt(QSize size)
    {
        window.resize(size);
        window.show();
        QApplication::processEvents();
    }

    // The controls that must stay in view at any size, whatever the panels show.
    std::vector<QWidget*> alwaysShown() const
    {
        return {window.menuBar(),       window.beaconLabel(), window.timeLabel(),        window.chartFrame(),
                window.chart(),         window.barCheck(),    window.screenshotButton(), window.statusLine(),
                window.recordCounter(), window.recordSlider()};
    }

    // True when widget lies whole inside the window's client area and something of it is painted.
    bool wholeInView(QWidget* widget) const
    {
        const QRect place(widget->mapTo(&window, QPoint(0, 0)), widget->size());
        return window.rect().contains(place) && widget->isVisible() && !widget->visibleRegion().isEmpty();
    }

    WindowSession session;
    MainWindow window;
    TcpPanel* tcp;
};

} // namespace

TEST(ClientPlacesTest, TheDesignSizeGivesTheDesignsRectanglesAndAnySizeKeepsTheBottomRowInside)
{
    const ClientPlaces design = clientPlaces(DesignClientSize);
    EXPECT_EQ(design.panels, QRect(0, 0, 750, 432));
    EXPECT_EQ(design.beaconLabel, QRect(16, 432, 73, 17));
    EXPECT_EQ(design.timeLabel, QRect(560, 432, 185, 17));
    EXPECT_EQ(design.beaconNote, QRect(96, 432, 456, 17));
    EXPECT_EQ(design.chartFrame, QRect(8, 448, 737, 281));
    EXPECT_EQ(design.chart, QRect(8, 16, 713, 257));
    EXPECT_EQ(design.barCheck, QRect(688, 256, 25, 17));
    EXPECT_EQ(design.screenshot, QRect(8, 736, 33, 21));
    EXPECT_EQ(design.statusLine, QRect(48, 736, 513, 19));
    EXPECT_EQ(design.recordCounter, QRect(568, 736, 81, 19));
    EXPECT_EQ(design.recordSlider, QRect(656, 736, 89, 25));

    const struct
    {
        QSize size;
        int panelsHeight;
        int chartFrameHeight;
    } cases[] = {
        {{750, 668}, 332, 281},   // lower: the panels give up the height first
        {{600, 400}, 120, 225},   // the panels at their least, then the chart
        {{100, 100}, 120, 185},   // below the least size: the least size
        {{1366, 1000}, 432, 513}, // higher: the chart takes the room
    };
    for (const auto& c : cases) {
        const ClientPlaces places = clientPlaces(c.size);
        const QSize size = c.size.expandedTo(MinimumClientSize);
        EXPECT_EQ(places.panels.height(), c.panelsHeight) << c.size.height();
        EXPECT_EQ(places.chartFrame.height(), c.chartFrameHeight) << c.size.height();
        EXPECT_EQ(places.chartFrame.top(), c.panelsHeight + 16);
        for (const QRect& beaconRow : {places.beaconLabel, places.beaconNote, places.timeLabel})
            EXPECT_EQ(beaconRow.top(), c.panelsHeight) << c.size.height();
        EXPECT_LT(places.beaconNote.right(), places.timeLabel.left()) << c.size.width();
        EXPECT_EQ(places.chart.size(), places.chartFrame.size() - QSize(24, 24));
        for (const QRect& bottom : {places.screenshot, places.statusLine, places.recordCounter, places.recordSlider}) {
            EXPECT_TRUE(QRect(QPoint(), size).contains(bottom)) << c.size.width() << "x" << c.size.height();
            EXPECT_GE(bottom.top(), places.chartFrame.bottom()) << c.size.height();
        }
        EXPECT_EQ(places.recordSlider.right(), size.width() - 6);
        EXPECT_EQ(places.statusLine.right() + 8, places.recordCounter.left());
    }
}

TEST(ClientPlacesTest, AWindowIsMadeSmallerWhereTheScreenIsSmallerButNotBelowItsLeast)
{
    const QSize wanted(750, 790);
    const QSize least(480, 382);
    EXPECT_EQ(fittedWindowSize(wanted, least, LaptopArea, Decoration), QSize(750, 689));
    EXPECT_EQ(fittedWindowSize(wanted, least, QSize(1920, 1040), Decoration), wanted);
    EXPECT_EQ(fittedWindowSize(wanted, least, QSize(640, 400), Decoration), QSize(624, 382));
    EXPECT_EQ(fittedWindowSize(wanted, least, QSize(320, 200), Decoration), least);
}

TEST(ClientPlacesTest, AFocusedControlScrollsIntoViewAndATallOneKeepsItsTabNamed)
{
    const struct
    {
        const char* what;
        int scroll, view, top, bottom, headersTop;
        int expected;
    } cases[] = {
        {"whole in view: stays", 0, 300, 100, 120, 8, 0},
        {"below: its bottom comes up to the view's, headers and all", 0, 300, 400, 420, 350, 128},
        {"above: the headers come too where they fit", 200, 300, 100, 120, 8, 0},
        {"above, far under its headers: only the control", 600, 300, 500, 520, 8, 492},
        {"taller than the view, half shown: stays", 0, 328, 40, 393, 8, 0},
        {"taller than the view, hardly shown: to its headers", 300, 328, 40, 393, 8, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(panelScroll(c.scroll, c.view, c.top, c.bottom, c.headersTop), c.expected) << c.what;
}

TEST_F(WindowSizeTest, TheDesignSizeIsTheStartSizeAndTheWindowCanBeResized)
{
    EXPECT_EQ(window.clientArea()->size(), DesignClientSize);
    EXPECT_LT(window.minimumSizeHint().height(), window.sizeHint().height());
    EXPECT_TRUE(window.windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
    showAt(window.size());
    // At the design size the panels need no scroll bar.
    EXPECT_FALSE(window.panelArea()->verticalScrollBar()->isVisible());
    EXPECT_FALSE(window.panelArea()->horizontalScrollBar()->isVisible());
    EXPECT_EQ(window.tabs()->mapTo(window.clientArea(), QPoint()), QPoint(8, 8));
}

TEST_F(WindowSizeTest, OnALaptopScreenEveryControlShowsAndThePanelsScroll)
{
    showAt(fittedWindowSize(window.size(), window.minimumSizeHint(), LaptopArea, Decoration));
    ASSERT_LE(window.height() + Decoration.height(), LaptopArea.height());
    for (QWidget* control : alwaysShown())
        EXPECT_TRUE(wholeInView(control)) << control->objectName().toStdString();
    EXPECT_TRUE(wholeInView(window.tabs()->headers()));
    // The chart keeps its design height; the panels give up theirs and scroll.
    EXPECT_EQ(window.chart()->height(), 257);
    QScrollBar* scroll = window.panelArea()->verticalScrollBar();
    ASSERT_TRUE(scroll->isVisible());
    EXPECT_EQ(scroll->value(), 0);

    // The EPS panel's last row lies below the panels' area until the focus goes there.
    QRadioButton* last = window.optionButton(53);
    EXPECT_TRUE(last->visibleRegion().isEmpty());
    last->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
    EXPECT_GT(scroll->value(), 0);
    EXPECT_FALSE(last->visibleRegion().isEmpty());
    EXPECT_TRUE(wholeInView(window.recordSlider()));

    // The hex dump is taller than the panels' area: going into it keeps the tab headers in view,
    // and so does coming back from the check box below it.
    window.tabs()->setCurrentIndex(2);
    window.tabs()->headers()->setFocus(Qt::TabFocusReason);
    window.hexDumpBox()->setText(QByteArray("0000 C0 00 9A 92 86 A8 A4 A6 60\n").repeated(200));
    window.hexDumpBox()->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
    EXPECT_TRUE(wholeInView(window.tabs()->headers()));
    QWidget* check = window.addTimestampCheck();
    check->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
    EXPECT_TRUE(wholeInView(check));
    window.hexDumpBox()->setFocus(Qt::BacktabFocusReason);
    QApplication::processEvents();
    EXPECT_FALSE(window.hexDumpBox()->visibleRegion().isEmpty());
}

TEST_F(WindowSizeTest, TheProgramFitsItsWindowToTheScreenItStartsOn)
{
    fitWindowToScreen(window);
    window.show();
    QApplication::processEvents();
    const QRect available = window.screen()->availableGeometry();
    EXPECT_TRUE(available.contains(window.frameGeometry()))
        << window.frameGeometry().height() << " in " << available.height();
    for (QWidget* control : alwaysShown())
        EXPECT_TRUE(wholeInView(control)) << control->objectName().toStdString();
}

TEST_F(WindowSizeTest, ALargerWindowGivesTheRoomToTheChartAndStillHidesTheHiddenRows)
{
    const QSize before = window.chartFrame()->size();
    showAt(window.size() + QSize(616, 232));
    EXPECT_EQ(window.chartFrame()->size(), before + QSize(616, 232));
    EXPECT_EQ(window.panelArea()->height(), 432);
    EXPECT_EQ(window.statusLine()->width(), 513 + 616 - 308);
    for (QWidget* control : alwaysShown())
        EXPECT_TRUE(wholeInView(control)) << control->objectName().toStdString();
    // Right of the design width the window now has room, but Flags' row, field 60's unit and the
    // TCP listener's controls have no place in it.
    for (QWidget* hidden :
         std::initializer_list<QWidget*>{window.optionButton(0), window.valueBox(0), window.unitLabel(TimestampField),
                                         tcp->serverSwitch(), tcp->logBox()})
        EXPECT_TRUE(hidden->visibleRegion().isEmpty()) << hidden->objectName().toStdString();
}

// The counter of a mission's worth of beacons is never cut, and a wider window widens the slider,
// at every width the window can take.
TEST_F(WindowSizeTest, TheCounterShowsWholeAndTheSliderGrowsWithTheWindow)
{
    window.setRecordCount(200059);
    window.recordSlider()->setValue(200059);
    ASSERT_EQ(window.recordCounter()->text(), "#200059 / 200059");
    const struct
    {
        QSize size;
        int sliderWidth;
    } cases[] = {{{750, 768}, 89}, {{1366, 700}, 89 + 308}, {{1920, 1000}, 89 + 585}, {{480, 400}, 89}};
    for (const auto& c : cases) {
        showAt(c.size);
        QLineEdit* counter = window.recordCounter();
        EXPECT_GE(counter->width(), counter->fontMetrics().horizontalAdvance(counter->text()) + 8) << c.size.width();
        EXPECT_TRUE(wholeInView(counter)) << c.size.width();
        EXPECT_EQ(window.recordSlider()->width(), c.sliderWidth) << c.size.width();
        EXPECT_LT(window.statusLine()->geometry().right(), counter->x()) << c.size.width();
    }
}

// Equal tab headers as designed while every caption fits; a caption that does not fit its share
// widens its own tab, and no caption is cut, with as many tabs as an archive view opens. A plain tab
// bar gives each caption the room it needs whole.
TEST(TabHeadersTest, EveryCaptionShowsWholeAndTheDesignsWidthsStayWhereTheyFit)
{
    const QStringList captions = {"OBC / COM / EPS", "PLOVIR / HUB /ADCS", "Hexdump",
                                  "Passes",          "Alarms (12345)",     "Stations"};
    const struct
    {
        int tabs;
        int headerWidth;
    } cases[] = {{3, 245}, {4, 184}, {5, 147}, {6, 122}};
    for (const auto& c : cases) {
        TabContainer tabs(c.headerWidth);
        tabs.resize(737, 300);
        QTabBar plain;
        plain.setExpanding(false);
        plain.setFont(tabs.tabBar()->font());
        for (int i = 0; i < c.tabs; ++i) {
            tabs.addPage(captions[i]);
            plain.addTab(captions[i]);
        }
        tabs.show();
        QApplication::processEvents();
        const QTabBar* bar = tabs.tabBar();
        int total = 0;
        bool allFit = true;
        for (int i = 0; i < c.tabs; ++i) {
            const int whole = plain.tabRect(i).width();
            EXPECT_GE(bar->tabRect(i).width(), whole) << c.tabs << " tabs: " << captions[i].toStdString();
            total += bar->tabRect(i).width();
            allFit = allFit && whole <= c.headerWidth;
        }
        EXPECT_LE(total, 737) << c.tabs;
        if (allFit) {
            EXPECT_EQ(bar->tabRect(0).width(), c.headerWidth) << c.tabs;
        }
    }
}
