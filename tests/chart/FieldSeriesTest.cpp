/*
 * Tests how a stored field becomes a chart series: one value per record up to the store's count,
 * non-finite values turned into NaN gaps, and time-of-day tick labels on every row up to forty
 * rows and on every kth row beyond. It also checks the value range, where bars keep zero in view
 * and lines span their own values, and columnSpread, which reduces rows to a low, high and common
 * value per column. The last test checks the rule that turns labels upright when they would
 * overlap. Each test builds its own BeaconStore through fill().
 */
#include "chart/FieldSeries.h"

#include "../QtPrinters.h"
#include "chart/ColumnSpread.h"
#include "decode/BeaconStore.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

using namespace tavrik;

namespace {

constexpr qint32 Midnight = 1513468800; // 2017-12-17 00:00:00 UTC

// A store with `count` records whose field 21 holds 0.1 * r and whose beacon times are 30 s apart
// from midnight.
void fill(BeaconStore& store, int count)
{
    // The reset comes first so the appended records are numbered from 1 again; record r is the
    // r-th append.
    store.reset();
    for (int r = 1; r <= count; ++r) {
        BeaconRecord* record = store.append();
        record->values[21] = 0.1 * r;
        // Field 60 mirrors beaconTime so a test can read the raw seconds back as a plotted value.
        record->values[60] = Midnight + 30 * (r - 1);
        record->beaconTime = Midnight + 30 * (r - 1);
    }
}

} // namespace

TEST(FieldSeries, CategorySpacingRoundsRowsOverFortyHalfToEven)
{
    // The spacing is rows / 40 rounded half to even, with 40 rows or fewer giving 0 (every row
    // labelled): 41 / 40 = 1.025 gives 1, 60 / 40 = 1.5 gives 2, 100 / 40 = 2.5 gives 2, 140 / 40
    // = 3.5 gives 4, 300 / 40 = 7.5 gives 8.
    const std::pair<int, int> cases[] = {{0, 0},   {1, 0},   {40, 0},  {41, 1},  {59, 1},     {60, 2},
                                         {99, 2},  {100, 2}, {101, 3}, {139, 3}, {140, 4},    {180, 4},
                                         {181, 5}, {220, 6}, {260, 6}, {300, 8}, {15000, 375}};
    for (auto [rows, spacing] : cases)
        EXPECT_EQ(categorySpacing(rows), spacing) << rows << " rows";
}

TEST(FieldSeries, RowsHoldTheStoredNumbersOfRecordsUpToTheCount)
{
    BeaconStore store;
    fill(store, 10);
    fill(store, 3); // records 4..10 still hold the earlier load
    // The second fill left the count at 3, so only records 1 to 3 make rows, and three rows give
    // spacing 0 and a tick on each.
    const FieldSeries series = buildFieldSeries(store, 21);
    EXPECT_EQ(series.values, (QVector<double>{0.1, 0.2, 0.1 * 3}));
    EXPECT_EQ(series.labelSpacing, 0);
    EXPECT_EQ(series.tickRows, (QVector<double>{1, 2, 3}));
    // Midnight is a label like any other time.
    EXPECT_EQ(series.tickLabels, (QStringList{"00:00:00", "00:00:30", "00:01:00"}));

    // Field 59 plots its never-written slot, field 60 the raw seconds.
    EXPECT_EQ(buildFieldSeries(store, 59).values, (QVector<double>{0, 0, 0}));
    // Index 1 is record 2, whose field 60 was set to Midnight + 30.
    EXPECT_EQ(buildFieldSeries(store, 60).values[1], Midnight + 30);
}

TEST(FieldSeries, LabelsEveryKthRowAboveFortyRows)
{
    BeaconStore store;
    fill(store, 100);
    const FieldSeries series = buildFieldSeries(store, 21);
    EXPECT_EQ(series.values.size(), 100);
    // 100 / 40 = 2.5 rounds to the even 2, so rows 1, 3, ..., 99 carry labels, 50 in all, and the
    // second tick is record 3, 60 s after midnight.
    EXPECT_EQ(series.labelSpacing, 2);
    ASSERT_EQ(series.tickRows.size(), 50);
    EXPECT_EQ(series.tickRows[0], 1);
    EXPECT_EQ(series.tickRows[1], 3);
    EXPECT_EQ(series.tickRows[49], 99);
    EXPECT_EQ(series.tickLabels[1], "00:01:00");

    // 15000 / 40 = 375 exactly, so ticks fall at rows 1, 376, ... up to 1 + 39 * 375 = 14626,
    // forty in all.
    fill(store, 15000);
    const FieldSeries full = buildFieldSeries(store, 21);
    EXPECT_EQ(full.labelSpacing, 375);
    EXPECT_EQ(full.tickRows.size(), 40);
    EXPECT_EQ(full.tickRows.last(), 1 + 39 * 375);
}

TEST(FieldSeries, EmptyStoreGivesNoRows)
{
    BeaconStore store;
    const FieldSeries series = buildFieldSeries(store, 2);
    EXPECT_TRUE(series.values.isEmpty());
    EXPECT_TRUE(series.tickRows.isEmpty());
}

TEST(FieldSeries, ValuesThatAreNotFiniteBecomeGaps)
{
    BeaconStore store;
    fill(store, 3);
    // record(n) counts from 1, so these are the three rows in order; the finite negative value in
    // row 3 must pass through unchanged.
    store.record(1).values[73] = std::numeric_limits<double>::infinity();
    store.record(2).values[73] = std::numeric_limits<double>::quiet_NaN();
    store.record(3).values[73] = -1.5;
    const FieldSeries series = buildFieldSeries(store, 73);
    EXPECT_TRUE(std::isnan(series.values[0]));
    EXPECT_TRUE(std::isnan(series.values[1]));
    EXPECT_EQ(series.values[2], -1.5);
}

TEST(FieldSeries, ValueRange)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case
    {
        QVector<double> values;
        bool fromZero;
        double lower;
        double upper;
    };
    // Bars add 5 % past the far end and keep 0 in range: 8.5 * 1.05 at the top, -2 - 0.1 at the
    // bottom. Lines pad by 5 % of their span: 8.5 - 7.5 = 1 gives 0.05 on each side. Empty,
    // all-NaN and all-zero series fall back to 0..1, and a flat line at 5 widens by 0.5 each way.
    const Case cases[] = {
        {{}, true, 0, 1},
        {{nan}, false, 0, 1},
        {{7.5, 8.5}, true, 0, 8.5 * 1.05},    // bars stand on 0
        {{7.5, 8.5, nan}, false, 7.45, 8.55}, // a line spans its values
        {{-2, -1}, true, -2.1, 0},
        {{-1, 1}, true, -1.1, 1.1},
        {{5, 5}, false, 4.5, 5.5},
        {{0, 0}, true, 0, 1},
    };
    for (const Case& c : cases) {
        const ValueRange range = valueRange(c.values, c.fromZero);
        EXPECT_DOUBLE_EQ(range.lower, c.lower) << c.values.size() << " values, fromZero " << c.fromZero;
        EXPECT_DOUBLE_EQ(range.upper, c.upper) << c.values.size() << " values, fromZero " << c.fromZero;
    }
}

TEST(FieldSeries, ColumnSpreadKeepsEachColumnsLowestAndHighestValue)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Eight rows into four columns: two rows per column.
    const ColumnSpread spread = columnSpread({3, 5, -2, 4, nan, nan, -1, -6}, 4);
    // Keys are column centres in row units: column 0 holds rows 1 and 2, centre 1.5. The third
    // column holds only NaNs and is dropped, so the third key, 7.5, belongs to the last column.
    EXPECT_EQ(spread.keys, (QVector<double>{1.5, 3.5, 7.5})); // column 3 has no finite value
    EXPECT_EQ(spread.low, (QVector<double>{3, -2, -6}));
    EXPECT_EQ(spread.high, (QVector<double>{5, 4, -1}));
    // common is the point of a column's low..high nearest zero: 3 for 3..5, 0 for -2..4, -1 for
    // -6..-1.
    EXPECT_EQ(spread.common, (QVector<double>{3, 0, -1}));
}

TEST(FieldSeries, ColumnSpreadOfAFullStoreFillsEveryColumn)
{
    QVector<double> values(15000);
    for (int i = 0; i < values.size(); ++i)
        values[i] = std::sin(i / 100.0) * 10;
    values[7777] = 99; // a single spike survives
    const int columns = 690;
    const ColumnSpread spread = columnSpread(values, columns);
    // 15000 rows do not divide evenly into 690 columns, yet every column must get a key, and the
    // keys must rise strictly inside the row span 0.5..15000.5.
    ASSERT_EQ(spread.keys.size(), columns);
    EXPECT_GT(spread.keys.first(), 0.5);
    EXPECT_LT(spread.keys.last(), 15000.5);
    // The one spike must reach some column's high rather than be lost among its neighbours.
    EXPECT_EQ(*std::max_element(spread.high.begin(), spread.high.end()), 99);
    for (qsizetype c = 1; c < spread.keys.size(); ++c)
        ASSERT_GT(spread.keys[c], spread.keys[c - 1]);
}

TEST(FieldSeries, LabelsTurnUpwardWhenTheyDoNotFitSideBySide)
{
    // Ten labels 44 wide fit side by side in 700 and stay flat; forty need 1760 and turn to -90
    // degrees; no labels stay flat.
    EXPECT_EQ(tickLabelRotation(10, 44, 700), 0.0);
    EXPECT_EQ(tickLabelRotation(40, 44, 700), -90.0);
    EXPECT_EQ(tickLabelRotation(0, 44, 700), 0.0);
}
