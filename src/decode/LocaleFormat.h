#pragma once

#include "TimePattern.h"
#include "TwoDecimalText.h"

#include <QLocale>
#include <QString>

namespace tavrik {

// The texts that depend on the user's locale: beacon times, the general number text of the
// value boxes and the two-decimal number of the CSV export. Built once from a QLocale; the time
// patterns are compiled (TimePattern), the numbers are written by NumberText and TwoDecimalText
// with the locale's decimal separator.
class LocaleFormat
{
public:
    explicit LocaleFormat(const QLocale& locale = QLocale());

    // Seconds since 1970-01-01 00:00:00, no time-zone shift, as "short date, a space, long time":
    // the locale's short date with a four-digit year and its long time without a zone name, or
    // the date alone when the time of day is 00:00:00. 17.12.2017 04:40:02 under de_DE;
    // 2017-12-17 04:40:02 under the C locale.
    QString unixTimeText(qint64 seconds) const;
    // The same text into out, reusing its room.
    void writeUnixTimeText(qint64 seconds, QString& out) const;

    // Up to 15 significant digits, no trailing zeros, the locale's decimal separator; exponent
    // form (1E-05, 1.5E+15) below 0.0001 and from 1E+15 on. The binary value is rounded to 15
    // digits, an exact tie away from zero (1000000000000005 gives 1.00000000000001E+15). NaN and
    // infinities read "NaN", "Infinity" and "-Infinity".
    QString numberText(double value) const;

    // The CSV cell pattern "0.00": two decimals, no grouping, the locale's decimal separator. The
    // value's 15-digit decimal text is rounded, ties away from zero (2.675 gives 2.68); a value that
    // rounds to zero has no minus sign. Not finite: as numberText.
    QString fixed2Text(double value) const;
    // The same text as UTF-8 into out, which has room for Fixed2MaxSize bytes; returns its length.
    int writeFixed2(double value, char* out) const;
    static constexpr int Fixed2MaxSize = TwoDecimalTextMaxSize;

    const QLocale& locale() const { return m_locale; }

private:
    QLocale m_locale;
    QChar m_decimalPoint;
    QByteArray m_decimalPointUtf8;
    TimePattern m_date;
    TimePattern m_time;
    // Patterns with pieces the compiled patterns do not render (month names, weekday names) are
    // rendered by QLocale instead, with these patterns.
    bool m_useQLocale = false;
    QString m_datePattern;
    QString m_timePattern;
};

} // namespace tavrik
