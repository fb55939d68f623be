#include "../QtPrinters.h"
#include "ui/AboutDialog.h"
#include "ui/HexDumpView.h"
#include "ui/MainWindow.h"
#include "ui/TabContainer.h"
#include "ui/TcpPanel.h"
#include "ui/WindowSession.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTabBar>
#include <QTest>

#include <gtest/gtest.h>

using namespace tavrik;

namespace {

// The main window shown and active, with the TCP panel the program adds to it.
class KeyboardTest : public ::testing::Test
{
protected:
    KeyboardTest() : session(QLocale::c()), window(session), tcp(new TcpPanel(window.clientArea()))
    {
        window.show();
        QApplication::setActiveWindow(&window);
        activeWindow = QTest::qWaitForWindowActive(&window);
    }

    // Records 1..count with field 21 = r.
    void fillStore(int count)
    {
        session.store.reset();
        for (int r = 1; r <= count; ++r)
            session.store.append()->values[21] = r;
        window.setRecordCount(count);
    }

    // The widgets that take the focus on Tab from start, until the focus comes back to it.
    std::vector<QWidget*> tabStops(QWidget* start)
    {
        start->setFocus(Qt::TabFocusReason);
        std::vector<QWidget*> stops{QApplication::focusWidget()};
        for (int i = 0; i < 200; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            if (QApplication::focusWidget() == stops.front())
                return stops;
            stops.push_back(QApplication::focusWidget());
        }
        ADD_FAILURE() << "the Tab key never came back to " << start->objectName().toStdString();
        return stops;
    }

    static std::vector<QString> names(const std::vector<QWidget*>& widgets)
    {
        std::vector<QString> result;
        for (const QWidget* widget : widgets)
            result.push_back(widget == nullptr                ? QStringLiteral("(none)")
                             : widget->objectName().isEmpty() ? QString::fromLatin1(widget->metaObject()->className())
                                                              : widget->objectName());
        return result;
    }

    void pressOn(QWidget* widget, Qt::Key key)
    {
        widget->setFocus(Qt::OtherFocusReason);
        QTest::keyClick(widget, key);
    }

    WindowSession session;
    MainWindow window;
    TcpPanel* tcp;
    bool activeWindow = false;
};

} // namespace

TEST_F(KeyboardTest, TabWalksTabBarThenOneButtonPerPanelThenChartBSAndSliderOnEveryTab)
{
    ASSERT_TRUE(activeWindow);
    const QString bar = names({window.tabs()->headers()}).front();
    // The tab bar is the first stop, before the tab's controls: round from the panels it comes last.
    const std::vector<QString> tail{"MSChart1", "Check1", "Command1", "HScroll1", bar};
    auto expected = [&tail](std::vector<QString> head) {
        head.insert(head.end(), tail.begin(), tail.end());
        return head;
    };

    // Each panel is entered at its first button until one of its buttons is selected.
    EXPECT_EQ(names(tabStops(window.optionButton(1))), expected({"Option1_1", "Option1_10", "Option1_21"}));
    window.optionButton(33)->setChecked(true);
    EXPECT_EQ(names(tabStops(window.optionButton(1))), expected({"Option1_1", "Option1_10", "Option1_33"}));

    window.tabs()->setCurrentIndex(1);
    EXPECT_EQ(names(tabStops(window.optionButton(54))), expected({"Option1_54", "Option1_67", "Option1_73"}));
    window.tabs()->setCurrentIndex(2);
    EXPECT_EQ(names(tabStops(window.hexDumpBox())), expected({"Text8", "Check2"}));

    // Shift+Tab walks back, from the first stop, the tab bar, round to the slider.
    window.tabs()->setCurrentIndex(0);
    window.tabs()->headers()->setFocus(Qt::TabFocusReason);
    QTest::keyClick(window.tabs()->headers(), Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(QApplication::focusWidget(), window.recordSlider());
    QTest::keyClick(window.recordSlider(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), window.tabs()->headers());
    QTest::keyClick(window.tabs()->headers(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), window.optionButton(1));
}

TEST_F(KeyboardTest, NothingOutsideTheVisibleAreaAndNoReadOnlyBoxTakesTheFocusByTab)
{
    ASSERT_TRUE(activeWindow);
    const QRect visible = window.clientArea()->rect();
    for (int tab = 0; tab < 3; ++tab) {
        window.tabs()->setCurrentIndex(tab);
        for (QWidget* stop : tabStops(window.recordSlider())) {
            const QRect place(stop->mapTo(window.clientArea(), QPoint(0, 0)), stop->size());
            EXPECT_TRUE(visible.contains(place)) << stop->objectName().toStdString() << " on tab " << tab;
        }
    }
    for (QWidget* hidden : std::initializer_list<QWidget*>{tcp->serverSwitch(), tcp->logBox(), window.optionButton(0),
                                                           window.valueBox(0)})
        EXPECT_EQ(hidden->focusPolicy(), Qt::NoFocus) << hidden->objectName().toStdString();
    for (QLineEdit* readOnly : {window.statusLine(), window.recordCounter()})
        EXPECT_FALSE(readOnly->focusPolicy() & Qt::TabFocus) << readOnly->objectName().toStdString();

    // Space on whatever has the focus, after any number of Tabs, never switches the listener on.
    for (int i = 0; i < 12; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_FALSE(QApplication::focusWidget() == tcp->serverSwitch() ||
                     QApplication::focusWidget() == tcp->logBox());
    }
    EXPECT_FALSE(tcp->serverSwitch()->isChecked());
}

TEST_F(KeyboardTest, ArrowKeysSelectTheNeighbourInsideThePanelOnly)
{
    ASSERT_TRUE(activeWindow);
    struct Case
    {
        int from;
        Qt::Key key;
        int selected; // the field selected afterwards; from itself when the key leads out of the panel
    };
    const Case cases[] = {
        {2, Qt::Key_Down, 6},    // Board Temp #1 to the OBC row below, not to Frame Count on the other tab
        {9, Qt::Key_Down, 9},    // OBC's last row: COM lies below, in another panel
        {1, Qt::Key_Up, 1},      // first row
        {3, Qt::Key_Right, 4},   // end of a row: the next row's first field
        {4, Qt::Key_Left, 3},    // and back
        {1, Qt::Key_Left, 1},    // the panel's first field
        {20, Qt::Key_Right, 20}, // COM's last field, before an empty cell
        {18, Qt::Key_Down, 18},  // an empty cell below ends the column
        {64, Qt::Key_Down, 60},  // PLOVIR's timestamp row under the first column
        {80, Qt::Key_Up, 81},    // ADCS keeps the status byte above the magnetometer
        {53, Qt::Key_Down, 53},  // the bottom of EPS
    };
    for (const Case& c : cases) {
        const int tab = c.from <= 53 ? 0 : 1;
        window.tabs()->setCurrentIndex(tab);
        window.optionButton(c.from)->setChecked(true);
        pressOn(window.optionButton(c.from), c.key);
        EXPECT_EQ(window.selectedField(), c.selected) << "from " << c.from;
        EXPECT_TRUE(window.optionButton(c.selected)->isChecked()) << "from " << c.from;
        EXPECT_EQ(QApplication::focusWidget(), window.optionButton(c.selected)) << "from " << c.from;
        EXPECT_EQ(window.tabs()->currentIndex(), tab) << "from " << c.from;
    }
}

TEST_F(KeyboardTest, SliderTakesTheFocusAndStepsOneRecordByArrowsAndPages)
{
    ASSERT_TRUE(activeWindow);
    fillStore(5);
    QScrollBar* slider = window.recordSlider();
    // A click on the slider's thumb gives it the focus; Right then moves the slider, not the tabs.
    QTest::mouseClick(slider, Qt::LeftButton, {}, QPoint(slider->width() / 2, slider->height() / 2));
    ASSERT_TRUE(slider->hasFocus());
    slider->setValue(1);

    struct Step
    {
        Qt::Key key;
        int record;
    };
    const Step steps[] = {
        {Qt::Key_Right, 2}, {Qt::Key_PageDown, 3}, {Qt::Key_End, 5},  {Qt::Key_Right, 5},  {Qt::Key_PageUp, 4},
        {Qt::Key_Left, 3},  {Qt::Key_Home, 1},     {Qt::Key_Left, 1}, {Qt::Key_PageUp, 1},
    };
    for (const Step& step : steps) {
        QTest::keyClick(slider, step.key);
        EXPECT_EQ(slider->value(), step.record) << QTest::toString(step.key);
        // The slider change ran: the counter and the value boxes show the record.
        EXPECT_EQ(window.recordCounter()->text(), QStringLiteral("#%1 / 5").arg(step.record));
        EXPECT_EQ(window.valueBox(21)->text(), QString::number(step.record));
    }
    EXPECT_EQ(window.tabs()->currentIndex(), 0);
}

TEST_F(KeyboardTest, MenusHaveMnemonicsAndShortcutsThatRunTheirCommands)
{
    ASSERT_TRUE(activeWindow);
    const QMenu* file = window.menuBar()->actions().at(0)->menu();
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(QKeySequence::mnemonic(file->menuAction()->text()), QKeySequence(Qt::ALT | Qt::Key_F));
    EXPECT_EQ(QKeySequence::mnemonic(window.infoAction()->text()), QKeySequence(Qt::ALT | Qt::Key_I));

    struct Shortcut
    {
        QAction* action;
        QKeySequence keys;
    };
    const Shortcut shortcuts[] = {
        {window.openKissAction(), QKeySequence(Qt::CTRL | Qt::Key_O)},
        {window.openTextAction(), QKeySequence(Qt::CTRL | Qt::Key_T)},
        {window.infoAction(), QKeySequence(Qt::Key_F1)},
        {window.exitAction(), QKeySequence(Qt::CTRL | Qt::Key_Q)},
    };
    for (const Shortcut& shortcut : shortcuts) {
        EXPECT_FALSE(QKeySequence::mnemonic(shortcut.action->text()).isEmpty())
            << shortcut.action->text().toStdString();
        QSignalSpy triggered(shortcut.action, &QAction::triggered);
        window.optionButton(1)->setFocus();
        QTest::keySequence(&window, shortcut.keys);
        EXPECT_EQ(triggered.count(), 1) << shortcut.keys.toString().toStdString();
    }
    // F1 opened the About window and Ctrl+Q closed the main window with it.
    EXPECT_NE(window.aboutWindow(), nullptr);
    EXPECT_FALSE(window.isVisible());
}
