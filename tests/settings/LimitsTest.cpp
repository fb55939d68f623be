/*
 * Tests the limits reader and the level rules. parseLimits turns "field = red-low yellow-low
 * yellow-high red-high [persistence]" lines into limits by field index, plus problems tagged with
 * their line number. The shipped example file must read cleanly. limitLevel, countOutOfLimits and
 * outOfLimitsText classify values against the bands. The --limits option names a file for the
 * window mode.
 */
#include "settings/Limits.h"

#include "../QtPrinters.h"
#include "cli/CommandLine.h"
#include "decode/BeaconStore.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace tavrik;

TEST(Limits, FileLinesAreReadOrReportedWithTheirNumber)
{
    const double inf = std::numeric_limits<double>::infinity();
    struct Case
    {
        const char* line;
        // A negative field marks a case that must be rejected with exactly the problem text given.
        int field; // -1: the line is reported
        FieldLimits limits;
        const char* problem;
    };
    // The accepted cases show names matched without regard to case or extra spaces, a bare index
    // in place of a name, "-" as an open bound (-inf or +inf) and equal neighbouring limits. A
    // fifth number is a persistence, a whole number from 1 to 10000. Commas as decimal points,
    // nan, falling limits, a missing "=" and a name used by several fields are rejected.
    const Case cases[] = {
        {"Batt Voltage = 7.0 7.4 8.6 8.8", 24, {7.0, 7.4, 8.6, 8.8}, ""},
        {"  batt   VOLTAGE=7 7.4\t8.6 8.8  ", 24, {7.0, 7.4, 8.6, 8.8}, ""},
        {"Board Temp #1 = -30 -10 45 60", 2, {-30, -10, 45, 60}, ""},
        {"last  RSSI = - -115 -60 -", 16, {-inf, -115, -60, inf}, ""},
        {"24 = 7 7 9 9", 24, {7, 7, 9, 9}, ""},
        {"Batt Voltage = 6.4 7.0 8.2 8.4 3", 24, {6.4, 7.0, 8.2, 8.4, 3}, ""},
        {"Batt Voltage = 6.4 7.0 8.2 8.4 0",
         -1,
         {},
         "line 1: \"0\" is not a persistence: expected a whole number of beacons from 1 to 10000"},
        {"Batt Voltage = 6.4 7.0 8.2 8.4 2.5",
         -1,
         {},
         "line 1: \"2.5\" is not a persistence: expected a whole number of beacons from 1 to 10000"},
        {"Batt Voltage = 6.4 7.0 8.2 8.4 3 3",
         -1,
         {},
         "line 1: expected four limits: red-low yellow-low yellow-high red-high"},
        {"Foo Bar = 1 2 3 4", -1, {}, "line 1: unknown field \"Foo Bar\""},
        {"95 = 1 2 3 4", -1, {}, "line 1: no field has the index 95"},
        {"Boot Count = 1 2 3 4", -1, {}, "line 1: \"Boot Count\" names fields 1, 20, 65, 68; give the index instead"},
        {"Batt Voltage = 7 7.4 8.6", -1, {}, "line 1: expected four limits: red-low yellow-low yellow-high red-high"},
        {"Batt Voltage = 7 7,4 8.6 8.8", -1, {}, "line 1: \"7,4\" is not a number"},
        {"Batt Voltage = 7 7.4 nan 8.8", -1, {}, "line 1: \"nan\" is not a number"},
        {"Batt Voltage = 8.8 8.6 7.4 7.0", -1, {}, "line 1: the limits must rise from red-low to red-high"},
        {"Batt Voltage 7 7.4 8.6 8.8", -1, {}, "line 1: expected \"field = red-low yellow-low yellow-high red-high\""},
        {"= 1 2 3 4", -1, {}, "line 1: expected \"field = red-low yellow-low yellow-high red-high\""},
    };
    for (const Case& c : cases) {
        const LimitsFile file = parseLimits(QByteArray(c.line));
        if (c.field < 0) {
            // A rejected line adds no limits at all.
            EXPECT_TRUE(file.limits.isEmpty()) << c.line;
            EXPECT_EQ(file.problems, QStringList{c.problem}) << c.line;
            continue;
        }
        EXPECT_TRUE(file.problems.isEmpty()) << c.line << ": " << file.problems.join("; ").toStdString();
        // field() gives an empty optional for a field that has no limits.
        const std::optional<FieldLimits>& limits = file.limits.field(c.field);
        ASSERT_TRUE(limits.has_value()) << c.line;
        EXPECT_EQ(limits->redLow, c.limits.redLow) << c.line;
        EXPECT_EQ(limits->yellowLow, c.limits.yellowLow) << c.line;
        EXPECT_EQ(limits->yellowHigh, c.limits.yellowHigh) << c.line;
        EXPECT_EQ(limits->redHigh, c.limits.redHigh) << c.line;
        // For four-number lines both sides carry FieldLimits' default persistence, so this also
        // checks that the default is kept.
        EXPECT_EQ(limits->persistence, c.limits.persistence) << c.line;
    }
}

TEST(Limits, AWholeFileSkipsCommentsAndBadLinesAndTheLaterLineWins)
{
    // CRLF endings, "#" and ";" comments and a blank line; these count toward line numbers but are
    // never reported.
    const LimitsFile file = parseLimits("# battery\r\n"
                                        "; old style comment\r\n"
                                        "\r\n"
                                        "Batt Voltage = 6 7 8 9\r\n"
                                        "Nonsense\r\n"
                                        "Batt Voltage = 6.4 7.0 8.2 8.4\r\n"
                                        "Panel X+ Temp = -60 -40 35 80\r\n"
                                        "Warp Core = 1 2 3 4\r\n");
    EXPECT_EQ(file.problems, (QStringList{"line 5: expected \"field = red-low yellow-low yellow-high red-high\"",
                                          "line 8: unknown field \"Warp Core\""}));
    ASSERT_TRUE(file.limits.field(24).has_value());
    EXPECT_EQ(file.limits.field(24)->yellowHigh, 8.2);
    EXPECT_TRUE(file.limits.field(4).has_value());
    // Index 4 is the X+ panel and index 5 the X- panel, so the "+" in the name picks exactly one
    // of them.
    EXPECT_FALSE(file.limits.field(5).has_value());
}

TEST(Limits, TheShippedExampleReadsWithoutProblems)
{
    const LimitsFile file = readLimitsFile(QStringLiteral(TAVRIK_SOURCE "/limits.example.ini"), true);
    EXPECT_TRUE(file.problems.isEmpty()) << file.problems.join("\n").toStdString();
    EXPECT_TRUE(file.limits.field(24).has_value()); // Batt Voltage
    EXPECT_TRUE(file.limits.field(2).has_value());  // Board Temp #1
}

TEST(Limits, LevelsCountsAndTheStatusText)
{
    const FieldLimits battery{7.0, 7.4, 8.6, 8.8};
    // A value equal to a limit falls in the milder band: 7.0 is yellow, not red, 7.4 and 8.6 are
    // normal and 8.8 is yellow. Red begins only strictly past a red limit, and NaN counts as
    // normal.
    const std::pair<double, LimitLevel> levels[] = {
        {6.99, LimitLevel::Red},   {7.0, LimitLevel::Yellow}, {7.39, LimitLevel::Yellow},
        {7.4, LimitLevel::Normal}, {8.6, LimitLevel::Normal}, {8.61, LimitLevel::Yellow},
        {8.8, LimitLevel::Yellow}, {8.81, LimitLevel::Red},   {std::nan(""), LimitLevel::Normal},
    };
    for (auto [value, level] : levels)
        EXPECT_EQ(limitLevel(battery, value), level) << value;

    Limits limits;
    limits.set(24, battery);
    limits.set(2, {-30, -10, 45, 60});
    limits.set(3, {-30, -10, 45, 60});
    BeaconRecord record;
    record.values[24] = 8.7; // yellow
    record.values[2] = 70;   // red
    record.values[3] = 20;
    record.values[5] = 1000; // no limits
    // Field 3 at 20 lies inside its band and field 5 has no limits, so only 24 (yellow) and 2
    // (red) are counted.
    const LimitCount count = countOutOfLimits(limits, record);
    EXPECT_EQ(count.yellow, 1);
    EXPECT_EQ(count.red, 1);
    EXPECT_EQ(outOfLimitsText(count), "2 values out of limits (1 red, 1 yellow)");
    // The braced count is {yellow, red}, and a single value takes the singular "value"; an empty
    // count gives empty text.
    EXPECT_EQ(outOfLimitsText({1, 0}), "1 value out of limits (1 yellow)");
    EXPECT_EQ(outOfLimitsText({}), "");
    EXPECT_EQ(countOutOfLimits(Limits(), record).total(), 0);
}

TEST(Limits, TheCommandLineNamesALimitsFileForTheWindow)
{
    // Naming a limits file with no export option still selects the window, and the file argument
    // is kept.
    const CommandLine line = parseCommandLine({"tavrik-decoder", "--limits", "station.ini", "pass.kss"});
    EXPECT_EQ(line.mode, CommandLine::Mode::Window);
    EXPECT_EQ(line.limitsFile, "station.ini");
    EXPECT_EQ(line.files, QStringList{"pass.kss"});
}
