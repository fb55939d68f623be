/*
 * Tests drive a shown MainWindow through its FieldChart with synthetic wheel, mouse and key events
 * and check the view range, row labels, readout and marked row. The fixture fills the session's
 * store with records whose values follow the row number, so each expected value can be worked out
 * from the row alone. Each test must call load before looking at the chart, since load resets the
 * store, sets the record count and charts field 21. pointAt turns a row key into a widget pixel
 * through the chart's x axis, so the wheel, hover and click helpers aim at rows, not pixels.
 * Further tests check the value boxes, the status line and Ctrl+click comparison of fields.
 */
#include "ui/FieldChart.h"

#include "../QtPrinters.h"
#include "ui/MainWindow.h"
#include "ui/TabContainer.h"
#include "ui/ValueBox.h"
#include "ui/WindowSession.h"

#include <QApplication>
#include <QLineEdit>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

using namespace tavrik;

namespace {

constexpr qint32 Start = 1513485602; // 2017-12-17 04:40:02 UTC

// The window over records 1..count whose field 21 holds r, field 24 8 + r / 1000 and whose beacon
// times are 30 s apart; shown, with field 21 charted.
class FieldChartTest : public ::testing::Test
{
protected:
    // The German locale is why the expected strings use a decimal comma and day.month.year dates;
    // showing the window and processing events lays the chart out, so axis coordinates map to real
    // pixels before any row is converted.
    FieldChartTest() : session(QLocale(QLocale::German, QLocale::Germany)), window(session)
    {
        window.show();
        QApplication::processEvents();
    }

    void load(int count)
    {
        // Resetting first lets one test load twice, as the hover test loads 10 rows and then the
        // whole capacity, each time starting again from row 1.
        session.store.reset();
        for (int r = 1; r <= count; ++r) {
            BeaconRecord* record = session.store.append();
            record->values[21] = r;
            // Row 3, for example, gets 8.003 here, the value the limits test expects to be yellow.
            record->values[24] = 8 + r / 1000.0;
            record->values[35] = 100 + r;
            record->values[2] = 20;
            // Row 4 lies 3 × 30 = 90 s after Start, which is the time the hover test's readout
            // expects.
            record->beaconTime = Start + 30 * (r - 1);
        }
        // The record count is set before charting, so the chart is drawn over every loaded row.
        window.setRecordCount(count);
        window.drawFieldChart(21);
        QApplication::processEvents();
    }

    FieldChart& chart() { return *window.chart(); }
    // The point in the middle of the plot's height above row key.
    QPoint pointAt(double key)
    {
        // The y is the middle of the axis rect, so events land inside the plot and not on the axis
        // labels.
        return {qRound(chart().xAxis->coordToPixel(key)), chart().axisRect()->rect().center().y()};
    }
    void wheel(double key, int notches)
    {
        // An angle delta of 120 is one wheel notch; a positive delta zooms in, and each notch
        // scales the view by 0.8 in the cases below.
        QWheelEvent event(pointAt(key), chart().mapToGlobal(pointAt(key)), QPoint(), QPoint(0, 120 * notches),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        // sendEvent delivers the wheel event at once, so the new view can be read as soon as it
        // returns.
        QApplication::sendEvent(&chart(), &event);
    }
    void hover(double key) { QTest::mouseMove(&chart(), pointAt(key)); }
    void ctrlClick(int field) { QTest::mouseClick(window.optionButton(field), Qt::LeftButton, Qt::ControlModifier); }

    WindowSession session;
    MainWindow window;
};

} // namespace

TEST_F(FieldChartTest, AWheelStepZoomsAroundThePointerAndLabelsTheRowsInView)
{
    load(BeaconStore::Capacity);
    // The caption spans the beacon times of the first and the last loaded record.
    EXPECT_EQ(chart().rowAxisCaption(), "17.12.2017 04:40 \u2013 22.12.2017 09:39 UTC");
    const struct
    {
        double rows; // in view before the step
        double rowsAfter;
        int labels;
        bool spread;
    } cases[] = {
        {BeaconStore::Capacity, 12000, 40, true}, // the whole load
        {400, 320, 40, false},                    // single bars again
        {40, 32, 32, false},
        {10, 8, 8, false},
    };
    for (const auto& c : cases) {
        // Centring every view on row 7000 keeps even the widest one inside the load.
        const double centre = 7000;
        chart().setView({centre - c.rows / 2, centre + c.rows / 2});
        const RowRange before = chart().view();
        // The anchor is the row under the rounded pointer pixel, not exactly 7000, so the check
        // below compares the same fractional position before and after the step.
        const double anchor = chart().xAxis->pixelToCoord(pointAt(centre).x());
        wheel(centre, 1);
        QApplication::processEvents();
        const RowRange view = chart().view();
        EXPECT_NEAR(view.size(), c.rowsAfter, 1e-6) << c.rows;
        // The row under the pointer stays under it.
        EXPECT_NEAR((anchor - view.lower) / view.size(), (anchor - before.lower) / before.size(), 1e-9) << c.rows;
        // One label per row while rows are few (32 rows give 32 labels), and at most about 40
        // otherwise; a tolerance of 1 allows for rows cut at the edges.
        EXPECT_NEAR(chart().tickRows().size(), c.labels, 1) << c.rows;
        EXPECT_EQ(chart().showsColumnSpread(), c.spread) << c.rows;
    }
    // Zoomed into one day, the labels stay times; out again and Home shows the whole load.
    EXPECT_EQ(chart().tickLabels().first().size(), 8);
    wheel(7000, -2);
    // Two notches out undo the zoom: 8 × 1.25 × 1.25 = 12.5 rows.
    EXPECT_NEAR(chart().view().size(), 8 * 1.25 * 1.25, 1e-6);
    QTest::keyClick(&chart(), Qt::Key_Home);
    EXPECT_EQ(chart().view(), wholeRange(BeaconStore::Capacity));
    // 375 rows per label is the whole capacity spread over 40 labels.
    EXPECT_EQ(chart().labelSpacing(), 375);
}

TEST_F(FieldChartTest, DraggingPansAndABandZooms)
{
    load(1000);
    chart().setView({100.5, 200.5});
    const QPoint from = pointAt(150);
    QTest::mousePress(&chart(), Qt::LeftButton, Qt::NoModifier, from);
    QTest::mouseMove(&chart(), from + QPoint(-chart().axisRect()->width() / 2, 0));
    QTest::mouseRelease(&chart(), Qt::LeftButton, Qt::NoModifier, from + QPoint(-chart().axisRect()->width() / 2, 0));
    // Dragging left by half the plot width moves the 100-row view half its size toward later rows,
    // from 100.5 to about 150.5.
    EXPECT_NEAR(chart().view().lower, 150.5, 0.5);
    EXPECT_NEAR(chart().view().size(), 100, 1e-9);

    chart().showWholeLoad();
    QTest::mousePress(&chart(), Qt::LeftButton, Qt::ShiftModifier, pointAt(300));
    QTest::mouseMove(&chart(), pointAt(420));
    QTest::mouseRelease(&chart(), Qt::LeftButton, Qt::ShiftModifier, pointAt(420));
    // A Shift+drag draws a band that becomes the view; 2 rows of tolerance cover pixel rounding.
    EXPECT_NEAR(chart().view().lower, 300, 2);
    EXPECT_NEAR(chart().view().upper, 420, 2);
    // A double-click anywhere returns to the whole load.
    QTest::mouseDClick(&chart(), Qt::LeftButton, Qt::NoModifier, pointAt(350));
    EXPECT_EQ(chart().view(), wholeRange(1000));
}

TEST_F(FieldChartTest, HoverShowsTheReadoutOfARowOrAColumn)
{
    load(10);
    hover(4);
    EXPECT_EQ(chart().readout(), "#4  17.12.2017 04:41:32 UTC\nBoost Conv Volt #1: 4 V");
    load(BeaconStore::Capacity);
    hover(7000);
    // The column under the pointer: about 15000 / width rows around row 7000.
    const QRegularExpressionMatch column =
        QRegularExpression("^#(\\d+) – #(\\d+) \\((\\d+) records\\)\n").match(chart().readout());
    ASSERT_TRUE(column.hasMatch()) << chart().readout().toStdString();
    const double key = chart().xAxis->pixelToCoord(pointAt(7000).x());
    const double rowsPerColumn = 15000.0 / chart().axisRect()->width();
    // The column must contain the pointer's key; rows sit on integer keys, hence the half-row
    // slack.
    EXPECT_LE(column.captured(1).toInt(), key + 0.5) << key;
    EXPECT_GE(column.captured(2).toInt(), key - 0.5) << key;
    EXPECT_NEAR(column.captured(3).toInt(), rowsPerColumn, 1);
    // Leaving the widget clears the readout.
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&chart(), &leave);
    EXPECT_EQ(chart().readout(), "");
}

TEST_F(FieldChartTest, AClickShowsThatRecordAndTheMarkerFollowsTheSlider)
{
    load(100);
    // One click moves the slider, and the counter, value box and marker all follow it.
    QTest::mouseClick(&chart(), Qt::LeftButton, Qt::NoModifier, pointAt(37));
    EXPECT_EQ(window.recordSlider()->value(), 37);
    EXPECT_EQ(window.recordCounter()->text(), "#37 / 100");
    EXPECT_EQ(window.valueBox(21)->text(), "37");
    EXPECT_EQ(chart().markedRow(), 37);
    // The marker follows the slider in the other direction too.
    window.recordSlider()->setValue(50);
    EXPECT_EQ(chart().markedRow(), 50);
}

TEST_F(FieldChartTest, CtrlClickComparesUpToFourFieldsAndAPlainClickGoesBackToOne)
{
    load(20);
    window.tabs()->setCurrentIndex(0);
    window.optionButton(24)->click();
    EXPECT_FALSE(chart().hasRightAxis());
    EXPECT_TRUE(chart().legendTexts().isEmpty());

    // Field 21 shares field 24's unit V, so it joins the left axis.
    ctrlClick(21); // the same unit: the left axis
    EXPECT_EQ(chart().fieldIndexes(), (QVector<int>{24, 21}));
    EXPECT_FALSE(chart().hasRightAxis());
    ctrlClick(35);
    ctrlClick(2);
    EXPECT_EQ(chart().fieldIndexes(), (QVector<int>{24, 21, 35, 2}));
    EXPECT_EQ(chart().legendTexts(),
              (QStringList{"Batt Voltage (V)", "Boost Conv Volt #1 (V)", "Batt Curr (mA)", "Board Temp #1 (C)"}));
    // Adding the mA field opens a right axis.
    EXPECT_TRUE(chart().hasRightAxis());
    EXPECT_EQ(chart().yAxis->label(), "V");
    EXPECT_EQ(chart().yAxis2->label(), "mA");
    // The Ctrl+click neither selects nor checks the button.
    EXPECT_EQ(window.selectedField(), 24);
    EXPECT_TRUE(window.optionButton(24)->isChecked());
    EXPECT_FALSE(window.optionButton(2)->isChecked());

    // A fifth field is refused: the chart keeps its four and the status line says why.
    ctrlClick(33); // a fifth field
    EXPECT_EQ(chart().fieldIndexes().size(), 4);
    EXPECT_EQ(window.statusLine()->text(), "A chart compares at most four fields");
    // A Ctrl+click on a charted field takes it out, and the others keep their order.
    ctrlClick(35); // out again
    EXPECT_EQ(chart().fieldIndexes(), (QVector<int>{24, 21, 2}));

    // A plain click charts one field alone again.
    window.optionButton(5)->click();
    EXPECT_EQ(chart().fieldIndexes(), QVector<int>{5});
    EXPECT_TRUE(chart().legendTexts().isEmpty());
    EXPECT_FALSE(chart().hasRightAxis());
}

TEST_F(FieldChartTest, ValueBoxesShowLimitsAndTheStatusLineCountsThem)
{
    load(3);
    Limits limits;
    limits.set(24, {7.0, 7.4, 8.002, 8.8}); // record 2 (8.002) is normal, 3 (8.003) yellow
    limits.set(21, {0, 0, 1, 1.5});         // 2 and 3 are red
    limits.set(35, {0, 0, 1000, 1000});
    window.setLimits(limits);
    window.optionButton(24)->click();
    window.setStatus("/rec/pass.kss");
    // Record 3 has 8.003 in field 24 (yellow), 3 in field 21 (red) and 103 in field 35 (inside
    // 0–1000): one red and one yellow.
    window.recordSlider()->setValue(3);
    EXPECT_EQ(window.statusLine()->text(), "/rec/pass.kss \u2014 2 values out of limits (1 red, 1 yellow)");
    EXPECT_EQ(window.valueBox(21)->palette().color(QPalette::Base), LimitRed);
    EXPECT_EQ(window.valueBox(35)->palette().color(QPalette::Base), Qt::white);
    // The selected box keeps its pale yellow inside a border of its limit's colour.
    QApplication::processEvents();
    const QImage selected = window.valueBox(24)->grab().toImage();
    // The leftmost pixel column is the limit border; one just inside the right edge shows the
    // selection fill.
    EXPECT_EQ(selected.pixelColor(0, selected.height() / 2), LimitYellow);
    EXPECT_EQ(selected.pixelColor(selected.width() - 4, selected.height() / 2), QColor(255, 255, 192));

    window.recordSlider()->setValue(2);
    // Record 2 has 8.002 in field 24, still normal, and 2 in field 21, red.
    EXPECT_EQ(window.statusLine()->text(), "/rec/pass.kss \u2014 1 value out of limits (1 red)");
    // A new message keeps the note of the record still shown, and the note is never read back as
    // part of a message.
    window.setStatus("/rec/pass.kss \u2014 1 value out of limits (1 red)");
    EXPECT_EQ(window.statusLine()->text(),
              "/rec/pass.kss \u2014 1 value out of limits (1 red) \u2014 1 value out of limits (1 red)");
    window.setStatus("/rec/pass.kss");
    // Once back within limits, the selected box shows only the pale yellow selection fill.
    EXPECT_EQ(window.valueBox(24)->palette().color(QPalette::Base), QColor(255, 255, 192));
    window.recordSlider()->setValue(1);
    // Record 1 is within every limit, so no note is added after the message.
    EXPECT_EQ(window.statusLine()->text(), "/rec/pass.kss");
    EXPECT_EQ(window.valueBox(21)->palette().color(QPalette::Base), Qt::white);
}

TEST_F(FieldChartTest, AValueThatDoesNotFitItsBoxIsATooltip)
{
    load(2);
    // A float 0.1 widened to double carries more digits than the box shows, so the full value
    // moves into the tooltip; 8.5 fits and gets none.
    session.store.record(1).values[73] = double(0.1f);
    session.store.record(1).values[24] = 8.5;
    window.showRecord(1);
    EXPECT_EQ(window.valueBox(73)->toolTip(), "0,100000001490116");
    EXPECT_EQ(window.valueBox(24)->toolTip(), "");
}
