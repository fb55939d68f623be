#include "decode/LocaleFormat.h"

#include "../QtPrinters.h"
#include "decode/HexText.h"
#include "decode/UtcTime.h"

#include <QDateTime>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

using namespace tavrik;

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
    for (const auto& c : cases)
        EXPECT_EQ(parseHexText(QByteArrayView(c.text)), c.value) << c.text;
}

TEST(LocaleFormat, TimeTextIsShortDateAndLongTimeWithoutZone)
{
    const LocaleFormat german(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(german.unixTimeText(1513485602), "17.12.2017 04:40:02");
    EXPECT_EQ(german.unixTimeText(0), "01.01.1970");
    EXPECT_EQ(german.unixTimeText(86399), "01.01.1970 23:59:59");
    EXPECT_EQ(german.unixTimeText(-1), "31.12.1969 23:59:59");
    EXPECT_EQ(german.unixTimeText(std::numeric_limits<qint32>::min()), "13.12.1901 20:45:52");
    EXPECT_EQ(german.unixTimeText(std::numeric_limits<qint32>::max()), "19.01.2038 03:14:07");

    const LocaleFormat c(QLocale::c());
    EXPECT_EQ(c.unixTimeText(1513485602), "2017-12-17 04:40:02");
    EXPECT_EQ(c.unixTimeText(1513468800), "2017-12-17");

    const LocaleFormat american(QLocale(QLocale::English, QLocale::UnitedStates));
    EXPECT_EQ(american.unixTimeText(1513485602), "12/17/2017 4:40:02 AM");
    EXPECT_EQ(american.unixTimeText(1513485602 + 12 * 3600), "12/17/2017 4:40:02 PM");
}

TEST(LocaleFormat, FastTimeTextMatchesQLocaleAcrossLocales)
{
    // The compiled patterns must render exactly what QLocale renders with the same patterns.
    for (const char* name : {"de_DE", "en_US", "en_GB", "fr_FR", "ja_JP", "pl_PL", "nl_NL", "ru_RU", "ko_KR"}) {
        const QLocale locale(QString::fromLatin1(name));
        const LocaleFormat format(locale);
        QString datePattern = locale.dateFormat(QLocale::ShortFormat);
        if (!datePattern.contains(QLatin1String("yyyy")))
            datePattern.replace(QLatin1String("yy"), QLatin1String("yyyy"));
        QString timePattern = locale.timeFormat(QLocale::LongFormat).remove(QLatin1Char('t')).trimmed();
        for (qint64 s = -2000000000; s < 2100000000; s += 98765431) {
            const QDateTime dt = QDateTime::fromSecsSinceEpoch(s, Qt::UTC);
            const QString expected =
                locale.toString(dt.date(), datePattern) + ' ' + locale.toString(dt.time(), timePattern);
            EXPECT_EQ(format.unixTimeText(s), expected) << name << ' ' << s;
        }
    }
}

TEST(LocaleFormat, GeneralNumberText)
{
    const LocaleFormat c(QLocale::c());
    const struct
    {
        double value;
        const char* text;
    } cases[] = {
        {4123 * 0.001, "4.123"},
        {800 / 100.0, "8"},
        {22.5, "22.5"},
        {-0.5, "-0.5"},
        {65436, "65436"},
        {0, "0"},
        {-0.0, "0"},
        {double(0.1f), "0.100000001490116"},
        {0.00001, "1E-05"},
        {0.0001, "0.0001"},
        {0.00012345, "0.00012345"},
        {-0.000015, "-1.5E-05"},
        {123456789012345.0, "123456789012345"},
        {1e15, "1E+15"},
        {-2147483648.0, "-2147483648"},
        {1.0 / 3, "0.333333333333333"},
        {2.0 / 3, "0.666666666666667"},
        {1513485602, "1513485602"},
        {3.4028234663852886e38, "3.40282346638529E+38"},
        {0.00390625, "0.00390625"},
        {5.5360000000000005, "5.536"},
        {1e-300, "1E-300"},
        // Binary values exactly halfway between two 15-digit texts round away from zero.
        {1000000000000005.0, "1.00000000000001E+15"},
        {-1000000000000005.0, "-1.00000000000001E+15"},
        {10000000000000050.0, "1.00000000000001E+16"},
        {100000000000000.5, "100000000000001"},
        {10000000000000.25, "10000000000000.3"},
        {999999999999999.5, "1E+15"},
        {0x1p-22, "2.38418579101563E-07"},
        {-0x1p-22, "-2.38418579101563E-07"},
        {std::numeric_limits<double>::quiet_NaN(), "NaN"},
        {-std::numeric_limits<double>::infinity(), "-Infinity"},
    };
    for (const auto& c2 : cases)
        EXPECT_EQ(c.numberText(c2.value), c2.text) << c2.text;
    const LocaleFormat german(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(german.numberText(22.5), "22,5");
    EXPECT_EQ(german.numberText(-1.5e-7), "-1,5E-07");
    EXPECT_EQ(german.numberText(123456.75), "123456,75");
}

TEST(LocaleFormat, GeneralNumberTextMatchesQLocaleFifteenDigits)
{
    // QLocale rounds the binary value to 15 digits as numberText does, ties away from zero.
    QLocale qlocale = QLocale::c();
    qlocale.setNumberOptions(QLocale::OmitGroupSeparator);
    const LocaleFormat c(qlocale);
    std::vector<double> values;
    for (int n = -70000; n <= 70000; n += 13)
        for (double v : {double(n), n / 4.0, n / 100.0, n * 0.001, n / 256.0, double(float(n * 0.0137)), n * 1e-9})
            values.push_back(v);
    double v = 1.2345678901234567e-12;
    for (int i = 0; i < 500; ++i, v *= -3.7)
        values.push_back(v);
    for (int k = 0; k < 60; ++k)
        values.push_back(std::ldexp(3.0, -k) + std::ldexp(1.0, 53 - k));
    for (double value : values)
        ASSERT_EQ(c.numberText(value), qlocale.toString(value, 'G', 15)) << value;
}

TEST(LocaleFormat, CsvNumberHasTwoDecimals)
{
    const LocaleFormat c(QLocale::c());
    const struct
    {
        double value;
        const char* text;
    } cases[] = {
        // Exact binary ties (0.125, 0.625) and decimal texts ending in 5 (2.675) round away from zero.
        {22.5, "22.50"},
        {-0.5, "-0.50"},
        {8, "8.00"},
        {0, "0.00"},
        {0.125, "0.13"},
        {-0.125, "-0.13"},
        {-0.001, "0.00"},
        {1513485602, "1513485602.00"},
        {0.004, "0.00"},
        {2.675, "2.68"},
        {65436, "65436.00"},
        {5.5360000000000005, "5.54"},
        {0.625, "0.63"},
        {-0.625, "-0.63"},
        {0.005, "0.01"},
        {1.995, "2.00"},
        {-99.995, "-100.00"},
        {0.00390625, "0.00"},
        {0.0146484375, "0.01"},
        {0.015625, "0.02"},
        {5e-9, "0.00"},
        {1e20, "100000000000000000000.00"},
        {1234567.891, "1234567.89"},
        {49.76810836791992, "49.77"},
        {0.1 + 0.2, "0.30"},
        {1e-3, "0.00"},
    };
    for (const auto& c2 : cases)
        EXPECT_EQ(c.fixed2Text(c2.value), c2.text) << c2.text;
    EXPECT_EQ(LocaleFormat(QLocale(QLocale::German, QLocale::Germany)).fixed2Text(-0.5), "-0,50");
    EXPECT_EQ(c.fixed2Text(std::numeric_limits<double>::quiet_NaN()), "NaN");
}

TEST(TextHelpers, MillisecondTimestampsAreUtc)
{
    EXPECT_EQ(utcMillisecondsText(1513485603250ULL), "2017-12-17 04:40:03");
    EXPECT_EQ(utcMillisecondsText(0), "1970-01-01 00:00:00");
    EXPECT_EQ(utcMillisecondsText(253402300799999ULL), "9999-12-31 23:59:59");
    EXPECT_EQ(utcMillisecondsText(253402300800000ULL), "");
    EXPECT_EQ(utcMillisecondsText(~0ULL), "");
}
