#include "decode/TimePattern.h"

#include "../QtPrinters.h"
#include "decode/LocaleFormat.h"

#include <QDateTime>

#include <gtest/gtest.h>

using namespace tavrik;

TEST(TimePattern, TimeTextMatchesQLocaleAcrossLocales)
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
