/*
 * Checks the text helpers used for decoded values: hex parsing with its accepted prefixes and
 * limits, locale time text, UTC text for millisecond timestamps, and calendar conversion at the
 * far ends of the 64-bit range.
 */
#include "decode/LocaleFormat.h"

#include "../QtPrinters.h"
#include "decode/HexText.h"
#include "decode/UtcTime.h"

#include <QDateTime>

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <vector>

using namespace tavrik;

// Accepted forms: 0x and &H prefixes in either case and a trailing colon or CR. Empty, non-hex or
// prefix-only text gives 0, as do nine significant digits. Eight digits wrap into qint32, so
// FFFFFFFF is -1, and leading zeros do not count toward the length.
TEST(TextHelpers, ParseHexText)
{
    const struct
    {
        const char* text;
        qint32 value;
    } cases[] = {
        {"00a0", 160},
        {"00a0:", 160},
        {"0x1F", 31},
        {"0X1f", 31},
        {"&H10", 16},
        {"&h10", 16},
        {"c8\r", 200},
        {"", 0},
        {"zz", 0},
        {"0x", 0},
        {"7FFFFFFF", 0x7FFFFFFF},
        {"FFFFFFFF", -1},
        {"123456789", 0},
        {"00000000000012", 0x12},
    };
    // The text is streamed so a failing case names itself.
    for (const auto& c : cases)
        EXPECT_EQ(parseHexText(QByteArrayView(c.text)), c.value) << c.text;
}

// The clock is UTC. A time of exactly midnight shows the date alone: 0 gives only 01.01.1970, and
// 1513468800 is 1513485602 less the 16802 seconds of 04:40:02.
TEST(LocaleFormat, TimeTextIsShortDateAndLongTimeWithoutZone)
{
    const LocaleFormat german(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(german.unixTimeText(1513485602), "17.12.2017 04:40:02");
    EXPECT_EQ(german.unixTimeText(0), "01.01.1970");
    EXPECT_EQ(german.unixTimeText(86399), "01.01.1970 23:59:59");
    EXPECT_EQ(german.unixTimeText(-1), "31.12.1969 23:59:59");
    // The two ends of qint32; negative seconds land before 1970.
    EXPECT_EQ(german.unixTimeText(std::numeric_limits<qint32>::min()), "13.12.1901 20:45:52");
    EXPECT_EQ(german.unixTimeText(std::numeric_limits<qint32>::max()), "19.01.2038 03:14:07");

    const LocaleFormat c(QLocale::c());
    EXPECT_EQ(c.unixTimeText(1513485602), "2017-12-17 04:40:02");
    EXPECT_EQ(c.unixTimeText(1513468800), "2017-12-17");

    const LocaleFormat american(QLocale(QLocale::English, QLocale::UnitedStates));
    EXPECT_EQ(american.unixTimeText(1513485602), "12/17/2017 4:40:02 AM");
    // Adding twelve hours turns the same 4:40:02 from AM into PM in the 12-hour American pattern.
    EXPECT_EQ(american.unixTimeText(1513485602 + 12 * 3600), "12/17/2017 4:40:02 PM");
}

TEST(TextHelpers, MillisecondTimestampsAreUtc)
{
    // Milliseconds are cut, not rounded: 3250 ms shows as second 03.
    EXPECT_EQ(utcMillisecondsText(1513485603250ULL), "2017-12-17 04:40:03");
    EXPECT_EQ(utcMillisecondsText(0), "1970-01-01 00:00:00");
    EXPECT_EQ(utcMillisecondsText(253402300799999ULL), "9999-12-31 23:59:59");
    // One millisecond past the last moment of year 9999 gives empty text, as does the largest
    // unsigned value.
    EXPECT_EQ(utcMillisecondsText(253402300800000ULL), "");
    EXPECT_EQ(utcMillisecondsText(~0ULL), "");
}

// The calendar holds past the years a 16-bit year number reaches, and before 1970.
TEST(TextHelpers, CalendarTimesFarFromNow)
{
    EXPECT_EQ(isoUtcText(-1), "1969-12-31T23:59:59Z");
    EXPECT_EQ(isoUtcText(-62135596800), "0001-01-01T00:00:00Z");
    EXPECT_EQ(isoUtcText(971890963200), "32768-01-01T00:00:00Z");
    EXPECT_EQ(isoUtcText(-1096193865600), "-32768-12-31T00:00:00Z");
    // civilTime must cope with the qint64 extremes without overflow; the year field holds values
    // near 292 billion either way.
    const CivilTime last = civilTime(std::numeric_limits<qint64>::max());
    const CivilTime first = civilTime(std::numeric_limits<qint64>::min());
    EXPECT_EQ(last.year, 292277026596);
    EXPECT_EQ(first.year, -292277022657);
    EXPECT_EQ((std::array{first.month, first.day, first.hour, first.minute, first.second}),
              (std::array{1, 27, 8, 29, 52}));
    EXPECT_EQ((std::array{last.month, last.day, last.hour, last.minute, last.second}), (std::array{12, 4, 15, 30, 7}));
}
