/*
 * TimePattern compiles a QLocale-style date or time pattern with the AM and PM texts. When
 * isComplete is true it can render a CivilTime into a caller buffer of longestText characters and
 * return the end pointer. The tests compare that output with QLocale's own rendering: across
 * locales through LocaleFormat, at the 12-hour clock changes, and for patterns it cannot render
 * alone.
 */
#include "decode/TimePattern.h"

#include "../QtPrinters.h"
#include "decode/LocaleFormat.h"

#include <QDateTime>

#include <gtest/gtest.h>

#include <vector>

using namespace tavrik;

// Each locale's short date and long time pattern are adjusted as LocaleFormat adjusts them, and
// QLocale rendering with the adjusted patterns is the expected text.
TEST(TimePattern, TimeTextMatchesQLocaleAcrossLocales)
{
    // The compiled patterns must render exactly what QLocale renders with the same patterns.
    for (const char* name : {"de_DE", "en_US", "en_GB", "fr_FR", "ja_JP", "pl_PL", "nl_NL", "ru_RU", "ko_KR"}) {
        const QLocale locale(QString::fromLatin1(name));
        const LocaleFormat format(locale);
        QString datePattern = locale.dateFormat(QLocale::ShortFormat);
        // A two-digit year pattern is widened to four digits.
        if (!datePattern.contains(QLatin1String("yyyy")))
            datePattern.replace(QLatin1String("yy"), QLatin1String("yyyy"));
        // The zone letter t is removed and the leftover space trimmed, since times are shown
        // without a zone.
        QString timePattern = locale.timeFormat(QLocale::LongFormat).remove(QLatin1Char('t')).trimmed();
        // Steps of 98765431 seconds from -2e9 give about 42 instants spread over roughly the
        // qint32 range.
        for (qint64 s = -2000000000; s < 2100000000; s += 98765431) {
            const QDateTime dt = QDateTime::fromSecsSinceEpoch(s, Qt::UTC);
            const QString expected =
                locale.toString(dt.date(), datePattern) + ' ' + locale.toString(dt.time(), timePattern);
            EXPECT_EQ(format.unixTimeText(s), expected) << name << ' ' << s;
        }
    }
}

TEST(TimePattern, QuotesHoursOfTwelveAndAmPmAsQLocaleWritesThem)
{
    // Times of day around the changes of the 12-hour clock: 00:05, 04:40:02, 12:05, 13:05.
    const QLocale c = QLocale::c();
    for (const char* pattern : {"'T'HH'h'mm", "''ss''", "'it''s' H", "h:mm AP", "hh:mm", "h:mm ap", "h:mm Ap",
                                "h 'o''clock' a", "d.M.yyyy"}) {
        // The C locale's AM and PM texts, so AP, ap and Ap patterns can be checked against
        // QLocale.
        const TimePattern compiled(QString::fromLatin1(pattern), c.amText(), c.pmText());
        ASSERT_TRUE(compiled.isComplete()) << pattern;
        for (qint64 s : {1513469100, 1513485602, 1513512300, 1513515900}) {
            const QDateTime dt = QDateTime::fromSecsSinceEpoch(s, Qt::UTC);
            const QDate date = dt.date();
            const QTime time = dt.time();
            const CivilTime t{date.year(), date.month(), date.day(), time.hour(), time.minute(), time.second()};
            // The buffer is sized from longestText, the most the pattern can produce; render
            // writes from its start and returns one past the last character.
            std::vector<char16_t> text(static_cast<size_t>(compiled.longestText()));
            const char16_t* end = compiled.render(t, text.data());
            EXPECT_EQ(QString::fromUtf16(text.data(), end - text.data()), c.toString(dt, QString::fromLatin1(pattern)))
                << pattern << ' ' << s;
        }
    }
}

TEST(TimePattern, ZoneNamesAreLeftOutAndNamesNeedQLocale)
{
    const CivilTime t{2017, 12, 17, 4, 40, 2};
    const struct
    {
        const char* pattern;
        const char* text; // nullptr: QLocale has to render it
    } cases[] = {
        {"H:mm:ss t", "4:40:02"}, {"t HH:mm", "04:40"}, {"d.M.yy", "17.12.2017"},
        {"dd MMM yyyy", nullptr}, {"dddd", nullptr},    {"HH:mm:ss.zzz", nullptr},
    };
    for (const auto& c : cases) {
        const TimePattern compiled(QString::fromLatin1(c.pattern), QStringLiteral("AM"), QStringLiteral("PM"));
        // isComplete must be false exactly for the patterns that need QLocale.
        ASSERT_EQ(compiled.isComplete(), c.text != nullptr) << c.pattern;
        if (!c.text)
            continue;
        std::vector<char16_t> text(static_cast<size_t>(compiled.longestText()));
        const char16_t* end = compiled.render(t, text.data());
        EXPECT_EQ(QString::fromUtf16(text.data(), end - text.data()), c.text) << c.pattern;
    }
}
