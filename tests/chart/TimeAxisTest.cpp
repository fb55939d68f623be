/*
 * Tests the time-based chart axis. timeLine thins a long series to a bounded number of points and
 * puts a NaN break in the gap between passes. timeSpread gathers values into columns by time
 * exactly as columnSpread gathers them by row. timeTicks picks labels that fit the width and dates
 * them when the view crosses midnight. viewStartsNewestPass decides whether a view begins at the
 * newest pass.
 */
#include "chart/TimeAxis.h"

#include "../QtPrinters.h"
#include "chart/ColumnSpread.h"
#include "decode/LocaleFormat.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace tavrik;

namespace {

constexpr qint32 Start = 1513485602; // 2017-12-17 04:40:02 UTC
constexpr int Hour = 3600;

} // namespace

TEST(TimeAxis, AMillionBeaconsReduceToColumnsAndKeepTheirGaps)
{
    // Two passes of 500,000 beacons a second apart, 17 hours between them, into 700 columns.
    QVector<double> times;
    QVector<double> values;
    for (int i = 0; i < 1000000; ++i) {
        // The second half is shifted by 17 hours, far past the 600 s gap given to timeLine, so the
        // series holds exactly two passes.
        times << Start + (i < 500000 ? i : i + 17 * Hour);
        // i % 100 runs through 0..99 many times within any column, so each column's low must be 0
        // and its high 99.
        values << (i % 100);
    }
    const RowRange whole = timeWholeRange(times);
    const TimeLine line = timeLine(times, values, whole, 700, 600);
    // However many beacons come in, the line holds at most 2 * 700 + 1 points.
    EXPECT_LE(line.keys.size(), 2 * 700 + 1);
    int breaks = 0;
    for (qsizetype i = 0; i < line.keys.size(); ++i)
        if (std::isnan(line.values[i])) {
            ++breaks;
            // The single break lies strictly between the last beacon of the first pass and the
            // first beacon of the second.
            EXPECT_GT(line.keys[i], Start + 499999);
            EXPECT_LT(line.keys[i], Start + 500000 + 17 * Hour);
        }
    EXPECT_EQ(breaks, 1);
    const ColumnSpread spread = timeSpread(times, values, whole, 700);
    // Columns in the 17-hour gap hold no beacons and are dropped, so fewer than 700 keys remain.
    EXPECT_LT(spread.keys.size(), 700);
    for (qsizetype c = 0; c < spread.keys.size(); ++c) {
        EXPECT_EQ(spread.low[c], 0);
        EXPECT_EQ(spread.high[c], 99);
    }
    // Quick ranges and the label rule: a view across midnight dates its labels, one within a day not.
    const LocaleFormat format(QLocale::c());
    // Each character counts as 7 units wide, so an HH:mm label is 35 wide.
    auto width = [](const QString& text) { return 7 * static_cast<int>(text.size()); };
    const AxisTicks acrossMidnight =
        timeTicks({Start + 19 * Hour, Start + 21 * Hour}, Start + 19 * Hour, Start + 21 * Hour, 700, width, format);
    ASSERT_FALSE(acrossMidnight.labels.isEmpty());
    EXPECT_TRUE(acrossMidnight.dated);
    EXPECT_TRUE(acrossMidnight.labels.first().contains('\n'));
    const AxisTicks oneDay = timeTicks({Start, Start + 2 * Hour}, Start, Start + 2 * Hour, 700, width, format);
    EXPECT_FALSE(oneDay.dated);
    EXPECT_EQ(oneDay.labels.first().size(), 5); // HH:mm
    // 700 / (7 * 8 + 12) = 10 labels at most, as if each took eight characters plus 12 units of
    // space.
    EXPECT_LE(oneDay.labels.size(), 700 / (7 * 8 + 12));
}

TEST(TimeAxis, AViewStartsTheNewestPassWhenItShowsItsFirstBeaconAndNothingBefore)
{
    const QVector<double> twoPasses = {100, 130, 160, 1000, 1030, 1060};
    const QVector<double> stepOfTheGap = {100, 400};
    const struct
    {
        const char* what;
        const QVector<double>& times;
        double lower;
        bool expected;
    } cases[] = {
        {"in the gap before the pass", twoPasses, 900, true},
        {"at its first beacon", twoPasses, 1000, true},
        {"inside the pass", twoPasses, 1010, false},
        {"with a beacon of the pass before", twoPasses, 150, false},
        {"after the newest beacon", twoPasses, 2000, false},
        {"before the only pass", twoPasses.first(3), 0, true},
        {"inside a pass joined by a step of the gap", stepOfTheGap, 350, false},
        {"before a pass joined by a step of the gap", stepOfTheGap, 50, true},
        {"no beacons", {}, 0, false},
    };
    // With a gap of 300, the step from 160 to 1000 starts a new pass, so any view from the gap up
    // to 1000 begins it. In stepOfTheGap the step of exactly 300 keeps both beacons in one pass,
    // so a view from 350 lies inside it.
    for (const auto& c : cases)
        EXPECT_EQ(viewStartsNewestPass(c.times, c.lower, 300), c.expected) << c.what;
}

TEST(TimeAxis, ColumnsGatherRowsByTimeAsTheRecordAxisGathersThemByRow)
{
    // Rows standing at their own numbers as times: both axes must make the same columns, with the
    // gap of not finite values left out and the row at the view's far end in the last column.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    QVector<double> values;
    QVector<double> times;
    for (int r = 1; r <= 60; ++r) {
        times << r;
        // Rows 21-32 alternate between NaN and infinity, so the gap holds both kinds of non-finite
        // value; the other rows take r * 7 mod 11 minus 5, within -5..5.
        values << (r >= 21 && r <= 32 ? (r % 2 ? nan : inf) : std::fmod(r * 7.0, 11.0) - 5);
    }
    // The views cover the whole half-row span, an inner span, fractional bounds, and bounds on
    // whole rows.
    const RowRange views[] = {{0.5, 60.5}, {10.5, 40.5}, {3.2, 17.9}, {1, 60}};
    for (const RowRange& view : views)
        for (int columns : {1, 7, 12, 29}) {
            SCOPED_TRACE(std::to_string(view.lower) + ".." + std::to_string(view.upper) + " in " +
                         std::to_string(columns));
            const ColumnSpread byRow = columnSpread(values, columns, view.lower, view.upper);
            const ColumnSpread byTime = timeSpread(times, values, view, columns);
            EXPECT_EQ(byTime.keys, byRow.keys);
            EXPECT_EQ(byTime.low, byRow.low);
            EXPECT_EQ(byTime.high, byRow.high);
            EXPECT_EQ(byTime.common, byRow.common);
            EXPECT_FALSE(byRow.keys.isEmpty());
            EXPECT_LE(byRow.keys.size(), columns);
        }
    // The row at the far end of {1, 60} counts in the last column, not one past it.
    const ColumnSpread ends = timeSpread(times, values, {1, 60}, 59);
    // 59 columns over 1..60 are one row wide; the last spans 59..60 with its centre at 1 + 58.5
    // and takes in row 60 at the upper bound, so its high is the larger of rows 59 and 60.
    EXPECT_EQ(ends.keys.last(), 1 + 58.5);
    EXPECT_EQ(ends.high.last(), std::max(values[58], values[59]));
    // A view past every time and a request for zero columns both give no columns.
    EXPECT_TRUE(timeSpread(times, values, {100, 200}, 10).keys.isEmpty());
    EXPECT_TRUE(timeSpread(times, values, {0.5, 60.5}, 0).keys.isEmpty());
}
