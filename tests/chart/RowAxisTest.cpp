#include "chart/RowAxis.h"

#include "../QtPrinters.h"
#include "chart/ChartReadout.h"
#include "chart/ColumnSpread.h"
#include "chart/FieldSeries.h"
#include "decode/BeaconStore.h"
#include "decode/LocaleFormat.h"

#include <gtest/gtest.h>

#include <limits>

using namespace tavrik;

namespace {

constexpr qint32 BeforeMidnight = 1513641540; // 2017-12-18 23:59:00 UTC

// Records 1..count, 30 s apart from 23:59:00, so that record 3 is the first of 19.12.2017; field 24
// holds 8 + r / 100 and field 42 (hex) r.
void fill(BeaconStore& store, int count)
{
    store.reset();
    for (int r = 1; r <= count; ++r) {
        BeaconRecord* record = store.append();
        record->beaconTime = BeforeMidnight + 30 * (r - 1);
        record->values[24] = 8 + r / 100.0;
        record->values[42] = r;
    }
}

} // namespace

TEST(RowAxis, ZoomPanAndBandStayInsideTheLoad)
{
    const int rows = 1000;
    EXPECT_EQ(wholeRange(rows), (RowRange{0.5, 1000.5}));
    EXPECT_EQ(wholeRange(0), (RowRange{0, 1}));
    // Zooming in around row 500.5 keeps it where it is.
    EXPECT_EQ(zoomedRange(wholeRange(rows), 500.5, 0.5, rows), (RowRange{250.5, 750.5}));
    // Near the edge the view slides back inside instead of leaving the load.
    EXPECT_EQ(zoomedRange({0.5, 100.5}, 1, 2, rows), (RowRange{0.5, 200.5}));
    EXPECT_EQ(zoomedRange({0.5, 900.5}, 500, 2, rows), wholeRange(rows));
    // No view is narrower than five rows, or than the load when it is smaller.
    EXPECT_EQ(zoomedRange({10.5, 20.5}, 15.5, 0.1, rows), (RowRange{13, 18}));
    EXPECT_EQ(zoomedRange(wholeRange(3), 2, 0.1, 3), wholeRange(3));
    EXPECT_EQ(pannedRange({100.5, 200.5}, -150, rows), (RowRange{0.5, 100.5}));
    EXPECT_EQ(pannedRange({100.5, 200.5}, 850, rows), (RowRange{900.5, 1000.5}));
    // A band covers the whole rows under it, whichever way it was dragged.
    EXPECT_EQ(bandRange(300.2, 120.7, rows), (RowRange{120.5, 300.5}));
    EXPECT_EQ(bandRange(-50, 2000, rows), wholeRange(rows));
    EXPECT_EQ(rowsInView({120.2, 130.9}, rows), (RowSpan{121, 130}));
    EXPECT_EQ(rowsInView({990.5, 1010.5}, rows).last, 1000);
}

TEST(RowAxis, LabelsOfAViewFollowTheLoadsRuleAndCarryTheDateAcrossMidnight)
{
    BeaconStore store;
    fill(store, 100);
    const LocaleFormat german(QLocale(QLocale::German, QLocale::Germany));

    // The whole load keeps its times of day, though it runs past midnight: 100 rows, every 2nd.
    const AxisTicks whole = viewTicks(store, wholeRange(100), 100, german);
    EXPECT_FALSE(whole.dated);
    EXPECT_EQ(whole.spacing, 2);
    EXPECT_EQ(whole.rows.size(), 50);
    EXPECT_EQ(whole.labels.first(), "23:59:00");
    EXPECT_EQ(whole.labels[1], "00:00:00");

    // A zoomed view across midnight dates its labels; every row is labelled with 40 or fewer.
    const AxisTicks acrossMidnight = viewTicks(store, {0.5, 10.5}, 100, german);
    EXPECT_TRUE(acrossMidnight.dated);
    EXPECT_EQ(acrossMidnight.spacing, 0);
    EXPECT_EQ(acrossMidnight.rows.size(), 10);
    EXPECT_EQ(acrossMidnight.labels[0], "18.12.2017\n23:59:00");
    EXPECT_EQ(acrossMidnight.labels[2], "19.12.2017\n00:00:00");

    // A zoomed view inside one day keeps the time alone; labelled rows count from row 1.
    const AxisTicks oneDay = viewTicks(store, {3.5, 63.5}, 100, german);
    EXPECT_FALSE(oneDay.dated);
    EXPECT_EQ(oneDay.spacing, 2);
    EXPECT_EQ(oneDay.rows.first(), 5);
    EXPECT_EQ(oneDay.labels.first(), "00:01:00");

    EXPECT_EQ(dateRangeCaption(store, {1, 100}, german), "18.12.2017 23:59 \u2013 19.12.2017 00:48 UTC");
    EXPECT_EQ(dateRangeCaption(store, {3, 3}, german), "19.12.2017 00:00 UTC");
    EXPECT_EQ(dateRangeCaption(store, {}, german), "");
    const LocaleFormat c(QLocale::c());
    EXPECT_EQ(dateRangeCaption(store, {1, 2}, c), "2017-12-18 23:59 \u2013 2017-12-18 23:59 UTC");
}

TEST(RowAxis, ReadoutOfOneRowAndOfAColumn)
{
    BeaconStore store;
    fill(store, 100);
    store.record(3).icaoText = QStringLiteral("4B0AC3");
    const LocaleFormat german(QLocale(QLocale::German, QLocale::Germany));

    EXPECT_EQ(readoutText(store, german, {24, 42, 59}, {3, 3}),
              "#3  19.12.2017 00:00:00 UTC\nBatt Voltage: 8,03 V\nOutput Status: 0x3\nLast ICAO: 4B0AC3");
    EXPECT_EQ(readoutText(store, german, {24, 42}, {11, 20}),
              "#11 \u2013 #20 (10 records)\n19.12.2017 00:04:00 \u2013 19.12.2017 00:08:30 UTC\n"
              "Batt Voltage: 8,11 \u2013 8,2 V\nOutput Status: 0xB \u2013 0x14");
    EXPECT_EQ(readoutText(store, german, {24}, {}), "");

    // Ten rows in a view of 100 drawn into ten columns: the column under key 15 holds rows 11..20.
    EXPECT_EQ(rowsUnder(wholeRange(100), 100, 10, 15.0), (RowSpan{11, 20}));
    EXPECT_EQ(rowsUnder(wholeRange(100), 100, 10, 100.4), (RowSpan{91, 100}));
    // With room for every row the nearest row is meant.
    EXPECT_EQ(rowsUnder({10.5, 30.5}, 100, 600, 14.6), (RowSpan{15, 15}));
    EXPECT_EQ(rowsUnder({10.5, 30.5}, 100, 600, 40), RowSpan{});
}

TEST(RowAxis, ColumnsOfAViewGatherTheRowsTheReadoutNames)
{
    QVector<double> values(1000);
    for (int i = 0; i < values.size(); ++i)
        values[i] = i + 1;
    // Rows 201..400 into 50 columns: four rows per column.
    const RowRange view{200.5, 400.5};
    const ColumnSpread spread = columnSpread(values, 50, view.lower, view.upper);
    ASSERT_EQ(spread.keys.size(), 50);
    for (int c = 0; c < 50; c += 7) {
        const RowSpan rows = rowsUnder(view, 1000, 50, spread.keys[c]);
        EXPECT_EQ(rows.count(), 4);
        EXPECT_EQ(spread.low[c], rows.first) << c;
        EXPECT_EQ(spread.high[c], rows.last) << c;
    }
}

TEST(RowAxis, ValuesTableAndLimitBands)
{
    BeaconStore store;
    fill(store, 3);
    const LocaleFormat german(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(valuesTableText(store, german, {24, 42}, {2, 3}), "Record\tUTC\tBatt Voltage (V)\tOutput Status\n"
                                                                "2\t18.12.2017 23:59:30\t8,02\t2\n"
                                                                "3\t19.12.2017 00:00:00\t8,03\t3\n");

    const FieldLimits battery{7.0, 7.4, 8.6, 8.8};
    const auto bands = limitBands(battery, {6.5, 9.0});
    ASSERT_EQ(bands.size(), 4);
    EXPECT_EQ(bands[0].lower, 6.5);
    EXPECT_EQ(bands[0].upper, 7.0);
    EXPECT_EQ(bands[0].level, LimitLevel::Red);
    EXPECT_EQ(bands[2].lower, 8.6);
    EXPECT_EQ(bands[2].upper, 8.8);
    EXPECT_EQ(bands[2].level, LimitLevel::Yellow);
    EXPECT_EQ(bands[3].upper, 9.0);
    // Only what the value axis shows is coloured.
    const auto upper = limitBands(battery, {8.0, 8.7});
    ASSERT_EQ(upper.size(), 1);
    EXPECT_EQ(upper[0].lower, 8.6);
    EXPECT_EQ(upper[0].upper, 8.7);
    const double inf = std::numeric_limits<double>::infinity();
    EXPECT_TRUE(limitBands({-inf, -inf, 45, inf}, {0, 40}).isEmpty());
}
