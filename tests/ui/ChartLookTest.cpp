/*
 * Widget tests of the main window's field chart: double-click reset of the view, the empty-chart
 * hint, limit band colours, tooltips, open dialog titles, value axes per unit and saved pictures.
 * Each test fills the session store through load, which resets it, writes synthetic records, tells
 * the window the count and charts one field. It then processes events, so the chart is laid out
 * before any pixel or axis is checked. shownAt reads colours from a fresh grab of the widget, and
 * pointAt turns a row key into a pixel inside the plot.
 */
#include "../QtPrinters.h"
#include "settings/Limits.h"
#include "ui/FieldChart.h"
#include "ui/LoadCommands.h"
#include "ui/MainWindow.h"
#include "ui/WindowSession.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QFileDialog>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using namespace tavrik;

namespace {

// The window over records 1..count whose field 21 holds r, field 24 8 + r / 1000, field 35 100 + r,
// field 2 20 - r and field 10 r % 5, beacon times 30 s apart from 2017-12-17 04:40:32 UTC; shown.
class ChartLookTest : public ::testing::Test
{
protected:
    // A German locale, so dates in captions come out as day.month.year, the form the saved-chart
    // test expects.
    ChartLookTest() : session(QLocale(QLocale::German, QLocale::Germany)), window(session)
    {
        window.show();
        QApplication::processEvents();
    }

    void load(int count, int field = 21)
    {
        // Resetting first makes each call replace the data rather than add to it, and load(0)
        // leaves the store empty.
        session.store.reset();
        for (int r = 1; r <= count; ++r) {
            BeaconRecord* record = session.store.append();
            record->values[21] = r;
            record->values[24] = 8 + r / 1000.0;
            record->values[35] = 100 + r;
            record->values[2] = 20 - r;
            record->values[10] = r % 5;
            // Row r lies 30 s after row r - 1; with r = 1 the first beacon is base + 30.
            record->beaconTime = 1513485602 + 30 * r;
        }
        window.setRecordCount(count);
        window.drawFieldChart(field);
        QApplication::processEvents();
    }

    FieldChart& chart() { return *window.chart(); }
    QPoint pointAt(double key)
    {
        // The y coordinate is the middle of the axis rect, so a click lands inside the plot
        // whatever the value range.
        return {qRound(chart().xAxis->coordToPixel(key)), chart().axisRect()->rect().center().y()};
    }
    // The chart's colour where row key has value, as it shows.
    QColor shownAt(double key, double value)
    {
        // Replotting before the grab makes the image show the latest limits and style instead of
        // an earlier frame.
        chart().replot();
        const QImage image = chart().grab().toImage();
        return image.pixelColor(qRound(chart().xAxis->coordToPixel(key)), qRound(chart().yAxis->coordToPixel(value)));
    }

    WindowSession session;
    MainWindow window;
};

} // namespace

TEST_F(ChartLookTest, ADoubleClickShowsTheWholeLoadAndKeepsTheShownRecord)
{
    load(100);
    window.recordSlider()->setValue(12);
    chart().setView({20.5, 60.5});
    // The double click contains clicks at row 37, yet the shown record must stay 12; only the view
    // returns to the whole load.
    QTest::mouseDClick(&chart(), Qt::LeftButton, Qt::NoModifier, pointAt(37));
    EXPECT_EQ(chart().view(), wholeRange(100));
    EXPECT_EQ(window.recordSlider()->value(), 12);
    EXPECT_EQ(chart().markedRow(), 12);
    // A single click still picks its record.
    QTest::mouseClick(&chart(), Qt::LeftButton, Qt::NoModifier, pointAt(37));
    EXPECT_EQ(window.recordSlider()->value(), 37);
}

TEST_F(ChartLookTest, TheEmptyChartSaysHowToOpenData)
{
    EXPECT_TRUE(chart().emptyHint().contains("File \u203a Open KISS File (Ctrl+O)"))
        << chart().emptyHint().toStdString();
    EXPECT_TRUE(chart().emptyHint().contains("Connect to KISS Server"));
    load(5);
    // The hint is empty while records are loaded and returns once the count drops to zero.
    EXPECT_EQ(chart().emptyHint(), "");
    load(0);
    EXPECT_NE(chart().emptyHint(), "");
}

TEST_F(ChartLookTest, LimitBandsShowOverBarsAndTheBarsOutsideThemKeepTheirColour)
{
    load(20);
    Limits limits;
    // Bar 18 reaches 18, so sampling it at heights 2, 7 and 14 hits the part inside -5..5, the
    // part between 5 and 10, and the part above 10.
    limits.set(21, {-10, -5, 5, 10});
    window.setLimits(limits);
    ASSERT_EQ(chart().style(), FieldChart::Style::Bar);
    const QColor bar = shownAt(18, 2); // inside the limits
    const QColor yellow = shownAt(18, 7);
    const QColor red = shownAt(18, 14);
    EXPECT_NE(yellow, bar);
    EXPECT_NE(red, bar);
    EXPECT_NE(red, yellow);
    // Beside the bars the bands show as well; a line chart keeps its line over them.
    EXPECT_NE(shownAt(2.5, 14), QColor(Qt::white));
    window.barCheck()->setChecked(false);
    EXPECT_EQ(chart().style(), FieldChart::Style::Line);
}

TEST_F(ChartLookTest, TheSmallControlsExplainThemselves)
{
    for (QWidget* control :
         std::initializer_list<QWidget*>{window.screenshotButton(), window.barCheck(), window.beaconLabel()})
        EXPECT_FALSE(control->toolTip().isEmpty()) << control->objectName().toStdString();
}

TEST_F(ChartLookTest, TheOpenDialogsSayWhatTheyOpen)
{
    new LoadCommands(window, session);
    QStringList titles;
    QTimer closer;
    // Each open command runs its dialog modally and does not return until the dialog closes.
    // Polling every 20 ms lets the slot note the dialog's title and reject it, so trigger returns
    // and the next action runs.
    QObject::connect(&closer, &QTimer::timeout, [&titles] {
        if (auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
            titles << dialog->windowTitle();
            dialog->reject();
        }
    });
    closer.start(20);
    for (QAction* open : {window.openKissAction(), window.openTextAction(), window.openSatnogsAction()})
        open->trigger();
    EXPECT_EQ(titles, (QStringList{"Open KISS Recordings", "Open gr-satellites Text Logs", "Open SatNOGS DB Exports"}));
}

TEST_F(ChartLookTest, EachUnitHasItsOwnAxisTwoOnEachSideAtMost)
{
    load(20, 24);
    window.compareField(21); // V as well: the same axis
    window.compareField(35); // mA: right
    window.compareField(2);  // C: a second axis left
    // The charted field comes first, then the compared fields in the order they were added;
    // valueAxisOf takes an index into this list.
    ASSERT_EQ(chart().fieldIndexes(), (QVector<int>{24, 21, 35, 2}));
    EXPECT_EQ(chart().valueAxisOf(0), chart().yAxis);
    EXPECT_EQ(chart().valueAxisOf(1), chart().yAxis);
    EXPECT_EQ(chart().valueAxisOf(2), chart().yAxis2);
    QCPAxis* third = chart().valueAxisOf(3);
    ASSERT_NE(third, nullptr);
    EXPECT_EQ(third->axisType(), QCPAxis::atLeft);
    EXPECT_NE(third, chart().yAxis);
    EXPECT_TRUE(third->visible());
    EXPECT_EQ(chart().yAxis->label(), "V");
    EXPECT_EQ(chart().yAxis2->label(), "mA");
    EXPECT_EQ(third->label(), "C");
    // Each axis spans its own fields only: Board Temp runs from 19 down to 0.
    EXPECT_LE(third->range().lower, 0);
    EXPECT_GE(third->range().upper, 19);
    EXPECT_LT(third->range().upper, 100);
    EXPECT_GE(chart().yAxis2->range().lower, 50);

    // A fourth unit goes right, further out; one field again hides the extra axes.
    window.compareField(21);
    window.compareField(10);
    QCPAxis* fourth = chart().valueAxisOf(3);
    EXPECT_EQ(fourth->axisType(), QCPAxis::atRight);
    EXPECT_NE(fourth, chart().yAxis2);
    // Clicking another field's option leaves a single field in the chart, so only the two standard
    // axes may stay visible.
    window.optionButton(5)->click();
    EXPECT_FALSE(third->visible());
    EXPECT_FALSE(fourth->visible());
    EXPECT_EQ(chart().yAxis->label(), "");
}

TEST_F(ChartLookTest, ASavedChartCarriesItsCaptionTimeRangeAndAxisTitles)
{
    load(57);
    window.compareField(35);
    // The view 10.5..20.5 holds rows 11 to 20. Their beacon times, base + 330 s and base + 600 s,
    // fall at 04:45:32 and 04:50:02 UTC, which gives the caption's minutes.
    chart().setView({10.5, 20.5});
    const QString caption = chart().rowAxisCaption();
    const QString svg = QString::fromUtf8(chart().svgBytes());
    for (const char* text :
         {"Boost Conv Volt #1 (V) \u00b7 Batt Curr (mA)",
          "TAVRIK-1 \u00b7 beacons #11 \u2013 #20 \u00b7 17.12.2017 04:45 \u2013 17.12.2017 04:50 UTC",
          "Beacon time (UTC), one row per beacon", "Boost Conv Volt #1 (V)", "Batt Curr (mA)"})
        EXPECT_TRUE(svg.contains(QString::fromUtf8(text))) << text;
    // The picture is taller by its title; the chart itself is as it was.
    EXPECT_TRUE(svg.contains(QStringLiteral("width=\"%1px\"").arg(chart().width())));
    // The SVG keeps the widget's width but not its height, since the title rows are added above
    // the chart.
    EXPECT_FALSE(svg.contains(QStringLiteral("height=\"%1px\"").arg(chart().height())));
    // After saving, the caption, the layout of one row and the axis label must be as before, so
    // the added title affects only the output.
    EXPECT_EQ(chart().rowAxisCaption(), caption);
    EXPECT_EQ(chart().plotLayout()->rowCount(), 1);
    EXPECT_EQ(chart().yAxis->label(), "V");

    const QImage png = QImage::fromData(chart().pngBytes(), "PNG");
    EXPECT_EQ(png.width(), chart().width());
    EXPECT_GT(png.height(), chart().height());
}
