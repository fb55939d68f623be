/*
 * Tests the summary lines made for each pass of a BeaconStore and the CSV text written from them.
 * splitPasses cuts the beacon times into passes at the long steps between them. passLines gives
 * each pass its start and end time and the minimum and maximum of the field's finite values.
 * passesCsvText writes one semicolon-separated row per line in the given locale, under a header
 * named after the field.
 */
#include "chart/PassLines.h"

#include "../QtPrinters.h"
#include "decode/BeaconStore.h"
#include "decode/LocaleFormat.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace tavrik;

namespace {

constexpr qint64 Start = 1513485602; // 2017-12-17 04:40:02 UTC

} // namespace

TEST(PassLines, LinesOfTheStoreCarryTheFieldsRangeWithoutStations)
{
    // Two passes of the store: rows 1-3 (field 21 has a gap in row 2) and rows 4-5 without values.
    BeaconStore store;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const QVector<double> values{2.5, nan, -1.25, nan, nan};
    QVector<double> times;
    for (int r = 1; r <= 5; ++r) {
        BeaconRecord* record = store.append();
        // Rows 1-3 sit 30 s apart; rows 4 and 5 jump to 3600 * r, an hour from each other, so with
        // a 600 s gap each becomes its own pass and three passes result.
        record->beaconTime = static_cast<qint32>(Start + (r <= 3 ? 30 * r : 3600 * r));
        times << record->beaconTime;
    }
    const std::vector<Pass> passes = splitPasses(times, 600);
    ASSERT_EQ(passes.size(), 3u);
    const std::vector<PassLine> lines = passLines(store, times, values, passes, nullptr);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].start, Start + 30);
    EXPECT_EQ(lines[0].end, Start + 90);
    EXPECT_EQ(lines[0].minimum, -1.25);
    EXPECT_EQ(lines[0].maximum, 2.5);
    EXPECT_TRUE(lines[0].stations.isEmpty());
    // Row 4's only value is NaN, so its pass has no finite minimum.
    EXPECT_TRUE(std::isnan(lines[1].minimum));
    // From a later pass on, as live beacons extend the list.
    const std::vector<PassLine> tail = passLines(store, times, values, passes, nullptr, 2);
    // The trailing 2 starts the list at pass index 2, so only the third pass comes back.
    ASSERT_EQ(tail.size(), 1u);
    EXPECT_EQ(tail[0].pass, passes[2]);
}

TEST(PassLines, CsvQuotesStationNamesAndLeavesAnEmptyRangeEmpty)
{
    PassLine named;
    named.pass = {1, 40};
    named.start = Start;
    named.end = Start + 3600 + 65;
    named.stations = {QStringLiteral("QX0ZZ"), QStringLiteral("Club; \"North\"")};
    named.missing = 2;
    named.minimum = -0.5;
    named.maximum = 12.25;
    PassLine empty;
    empty.pass = {41, 41};
    empty.start = empty.end = Start + 86400;
    empty.minimum = empty.maximum = std::numeric_limits<double>::quiet_NaN();
    // The German locale prints decimal commas, so -0.5 becomes -0,5, while the date columns stay
    // in year-month-day form.
    const LocaleFormat german(QLocale(QLocale::German, QLocale::Germany));

    // The station cell holds a semicolon and quotes, so it is quoted with its inner quotes
    // doubled. The NaN range of the empty pass leaves both cells blank, and its single row counts
    // one beacon. Every row ends with a separator and CRLF, and 3665 s prints as 1:01:05.
    EXPECT_EQ(passesCsvText({named, empty}, 21, german),
              "Start (UTC);End (UTC);Duration;Beacons;Stations;Missing;Min Boost Conv Volt #1 (V);"
              "Max Boost Conv Volt #1 (V);\r\n"
              "2017-12-17 04:40:02;2017-12-17 05:41:07;1:01:05;40;\"QX0ZZ, Club; \"\"North\"\"\";2;-0,5;12,25;\r\n"
              "2017-12-18 04:40:02;2017-12-18 04:40:02;0:00:00;1;;0;;;\r\n");
    // Hours do not wrap at 24.
    EXPECT_EQ(durationText(100 * 3600 + 59), "100:00:59");
}
