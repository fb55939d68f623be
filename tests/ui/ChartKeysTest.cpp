#include "../QtPrinters.h"
#include "decode/FieldText.h"
#include "ui/FieldChart.h"
#include "ui/MainWindow.h"
#include "ui/TabContainer.h"
#include "ui/WindowSession.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QRadioButton>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

using namespace tavrik;

namespace {

// The main window shown and active over records 1..1000 whose field 21 holds r, field 24 is charted.
class ChartKeysTest : public ::testing::Test
{
protected:
    ChartKeysTest() : session(QLocale::c()), window(session)
    {
        window.show();
        QApplication::setActiveWindow(&window);
        activeWindow = QTest::qWaitForWindowActive(&window);
        for (int r = 1; r <= 1000; ++r) {
            BeaconRecord* record = session.store.append();
            record->values[21] = r;
            record->values[24] = 8 + r / 1000.0;
            record->values[27] = r % 7;
            record->beaconTime = 1513485602 + 30 * r;
        }
        window.setRecordCount(1000);
        window.optionButton(24)->click();
        QApplication::processEvents();
    }

    FieldChart& chart() { return *window.chart(); }

    WindowSession session;
    MainWindow window;
    bool activeWindow = false;
};

} // namespace

TEST_F(ChartKeysTest, PlusAndMinusZoomAroundTheShownRecordArrowsPanAndHomeShowsAll)
{
    ASSERT_TRUE(activeWindow);
    window.recordSlider()->setValue(300);
    chart().setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(chart().hasFocus());

    struct Step
    {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        RowRange view; // after the key
    };
    const Step steps[] = {
        // Record 300 stays where it stands: at 299.5 / 1000 of the view.
        {Qt::Key_Plus, Qt::NoModifier, {150.25, 650.25}},
        {Qt::Key_Plus, Qt::KeypadModifier, {225.125, 475.125}},
        {Qt::Key_Right, Qt::NoModifier, {250.125, 500.125}}, // a tenth of the 250 rows in view
        {Qt::Key_Left, Qt::NoModifier, {225.125, 475.125}},
        {Qt::Key_Minus, Qt::NoModifier, {150.25, 650.25}},
        {Qt::Key_Minus, Qt::NoModifier, wholeRange(1000)},
        {Qt::Key_Minus, Qt::NoModifier, wholeRange(1000)}, // no further than the whole load
        {Qt::Key_Left, Qt::NoModifier, wholeRange(1000)},
        {Qt::Key_Equal, Qt::NoModifier, {150.25, 650.25}}, // the + key without Shift
        {Qt::Key_Home, Qt::NoModifier, wholeRange(1000)},
    };
    for (const Step& step : steps) {
        QTest::keyClick(&chart(), step.key, step.modifiers);
        EXPECT_NEAR(chart().view().lower, step.view.lower, 1e-9) << QTest::toString(step.key);
        EXPECT_NEAR(chart().view().upper, step.view.upper, 1e-9) << QTest::toString(step.key);
    }
    // The keys moved the view, never the record, and left the focus on the chart.
    EXPECT_EQ(window.recordSlider()->value(), 300);
    EXPECT_TRUE(chart().hasFocus());

    // With the shown record out of view, + zooms around the middle.
    window.recordSlider()->setValue(990);
    chart().setView({100.5, 200.5});
    QTest::keyClick(&chart(), Qt::Key_Plus);
    EXPECT_EQ(chart().view(), (RowRange{125.5, 175.5}));
}

TEST_F(ChartKeysTest, TheMenuKeyAndShiftF10OpenTheMenuWhichShowsTheCompareShortcut)
{
    ASSERT_TRUE(activeWindow);
    QMenu* menu = chart().contextMenu();
    ASSERT_TRUE(menu->actions().contains(window.compareFocusAction()));
    EXPECT_EQ(window.compareFocusAction()->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Space));
    EXPECT_TRUE(window.compareFocusAction()->isShortcutVisibleInContextMenu());

    for (const auto& [key, modifiers] : {std::pair{Qt::Key_Menu, Qt::NoModifier}, {Qt::Key_F10, Qt::ShiftModifier}}) {
        chart().setFocus(Qt::TabFocusReason);
        QTest::keyClick(&chart(), key, modifiers);
        EXPECT_TRUE(menu->isVisible()) << QTest::toString(key);
        // It opens over the plot (the screen may push it up), not somewhere off the chart.
        const int left = chart().mapToGlobal(chart().axisRect()->rect().topLeft()).x();
        EXPECT_GE(menu->pos().x(), left) << QTest::toString(key);
        EXPECT_LE(menu->pos().x(), left + chart().axisRect()->width()) << QTest::toString(key);
        menu->close();
    }
}

TEST_F(ChartKeysTest, CtrlArrowsMoveTheFocusAloneAndCtrlSpaceComparesThatField)
{
    ASSERT_TRUE(activeWindow);
    QRadioButton* selected = window.optionButton(24);
    selected->setFocus(Qt::TabFocusReason);
    // On the charted field itself the key has nothing to add and says how to go on.
    QTest::keyClick(selected, Qt::Key_Space, Qt::ControlModifier);
    EXPECT_EQ(chart().fieldIndexes(), QVector<int>{24});
    EXPECT_TRUE(window.statusLine()->text().contains("Ctrl+Space")) << window.statusLine()->text().toStdString();

    QTest::keyClick(selected, Qt::Key_Down, Qt::ControlModifier);
    QRadioButton* below = window.optionButton(27);
    EXPECT_TRUE(below->hasFocus());
    EXPECT_FALSE(below->isChecked());
    EXPECT_EQ(window.selectedField(), 24);

    // The menu names the field the key would compare.
    emit chart().contextMenu()->aboutToShow();
    EXPECT_EQ(window.compareFocusAction()->text(), "Compare with " + fieldCaption(27));
    QTest::keyClick(below, Qt::Key_Space, Qt::ControlModifier);
    EXPECT_EQ(chart().fieldIndexes(), (QVector<int>{24, 27}));
    EXPECT_FALSE(below->isChecked());

    // From the chart, too: the field that had the focus last; a second time takes it out again.
    chart().setFocus(Qt::TabFocusReason);
    emit chart().contextMenu()->aboutToShow();
    EXPECT_EQ(window.compareFocusAction()->text(), "Stop Comparing " + fieldCaption(27));
    QTest::keyClick(&chart(), Qt::Key_Space, Qt::ControlModifier);
    EXPECT_EQ(chart().fieldIndexes(), QVector<int>{24});

    // A plain arrow still selects, and ends the comparison.
    QTest::keyClick(below, Qt::Key_Space, Qt::ControlModifier);
    below->setFocus(Qt::TabFocusReason);
    QTest::keyClick(below, Qt::Key_Right);
    EXPECT_EQ(window.selectedField(), 28);
    EXPECT_EQ(chart().fieldIndexes(), QVector<int>{28});
}
