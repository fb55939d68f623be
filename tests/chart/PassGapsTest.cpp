#include "chart/PassGaps.h"

#include "chart/PassLines.h"
#include "chart/TimeAxis.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace tavrik;

// The spacing comes from the beacons' own times: a beacon heard by several stations is one time,
// and each gap counts the beacons that fit into it.
TEST(PassGaps, SpacingAndMissingBeaconsFromTheBeaconsOwnTimes)
{
    const struct
    {
        const char* name;
        QVector<double> times;
        double spacing;
        int missing;
        std::vector<double> missingTimes;
    } cases[] = {
        {"whole", {0, 10, 20, 30, 40}, 10, 0, {}},
        {"one missing", {0, 10, 20, 40, 50}, 10, 1, {30}},
        {"two in a row", {0, 10, 20, 50, 60}, 10, 2, {30, 40}},
        {"a pause inside the pass",
         {0, 10, 20, 30, 200, 210},
         10,
         16,
         {40, 50, 60, 70, 80, 90, 100, 110, 120, 130, 140, 150}},
        {"heard by two stations", {0, 0, 10, 10, 20, 20, 40, 40, 50}, 10, 1, {30}},
        {"two stations, one missing from one", {0, 0, 10, 20, 20, 30, 30}, 10, 0, {}},
        {"jitter of a second", {0, 10, 21, 30, 40, 51, 60}, 10, 0, {}},
        {"jittered gap of two", {0, 10, 20, 41, 50}, 10, 1, {31}},
        {"one beacon", {5}, 0, 0, {}},
        {"one time twice", {5, 5}, 0, 0, {}},
        {"two beacons", {0, 30}, 30, 0, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const PassGaps gaps = passGaps(c.times, {1, static_cast<int>(c.times.size())}, MissingTimesListed);
        EXPECT_EQ(gaps.spacing, c.spacing);
        EXPECT_EQ(gaps.missing, c.missing);
        EXPECT_EQ(gaps.missingTimes, c.missingTimes);
    }
}

TEST(PassGaps, MissingInAGapCountsWholeSpacings)
{
    EXPECT_EQ(missingInGap(14, 10), 0);
    EXPECT_EQ(missingInGap(15, 10), 1);
    EXPECT_EQ(missingInGap(24, 10), 1);
    EXPECT_EQ(missingInGap(25, 10), 2);
    EXPECT_EQ(missingInGap(100, 0), 0);
    EXPECT_EQ(missingInGap(std::nan(""), 10), 0);
}

// A line breaks after a missing beacon and between passes, never inside a whole pass; the spacing
// is the pass's even when only part of it is in view.
TEST(PassGaps, LineBreaksWhereBeaconsAreMissingAndBetweenPasses)
{
    // Pass 1, rows 1-5, 10 s apart with 30 missing; pass 2, rows 6-9, 30 s apart, whole.
    const QVector<double> times{0, 10, 20, 40, 50, 1000, 1030, 1060, 1090};
    const struct
    {
        int first, last;
        std::vector<int> breaks;
    } cases[] = {
        {1, 9, {4, 6}}, {3, 4, {4}}, // two beacons in view, 20 s apart: the pass's spacing tells
        {5, 7, {6}},    {6, 9, {}},  {1, 3, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(lineBreaks(times, c.first, c.last, 600), c.breaks) << c.first << ".." << c.last;

    // The chart's line over all of it: a NaN point before rows 4 and 6.
    const TimeLine line = timeLine(times, {1, 2, 3, 4, 5, 6, 7, 8, 9}, {-10, 1100}, 700, 600);
    QVector<double> values;
    for (const double value : line.values)
        values << (std::isnan(value) ? -1 : value);
    EXPECT_EQ(values, (QVector<double>{1, 2, 3, -1, 4, 5, -1, 6, 7, 8, 9}));
}

// The pass line lists when its missing beacons were due, the first few by time.
TEST(PassGaps, PassLineNamesTheMissingTimes)
{
    PassLine line;
    EXPECT_EQ(missingTimesText(line), "");
    line.missing = 2;
    line.missingTimes = {1513485632, 1513485662};
    EXPECT_EQ(missingTimesText(line), "04:40:32, 04:41:02");
    line.missing = 40;
    EXPECT_EQ(missingTimesText(line), "04:40:32, 04:41:02 and 38 more");
}
