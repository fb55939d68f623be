#pragma once

#include <QLocale>
#include <QString>

#include <optional>
#include <vector>

namespace tavrik {

// A magnitude that is the double nearest to digits / 10^decimals, where digits has at most 15
// significant digits and no trailing zero unless decimals is 0, and decimals is at most 8. That
// decimal is then both the shortest text that reads back as the same double and the value's
// rounding to 15 significant digits. Most telemetry values are such decimals (23.25, 5.536).
struct ShortDecimal
{
    quint64 digits;
    int decimals;
};
// The short decimal of a magnitude (0 or more), or nothing when it has none.
std::optional<ShortDecimal> shortDecimal(double magnitude);

// The texts that depend on the user's locale: beacon times, the general number text of the
// value boxes and the two-decimal number of the CSV export. Built once from a QLocale; the
// patterns are compiled so that rendering 15000 time texts costs no locale look-ups.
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
    static constexpr int Fixed2MaxSize = 420;

    const QLocale& locale() const { return m_locale; }

    // One piece of a compiled date or time pattern.
    struct Token
    {
        enum Kind {
            Literal,
            Day,
            Day2,
            Month,
            Month2,
            Year4,
            Hour,
            Hour2,
            Hour12,
            Hour12x2,
            Minute,
            Minute2,
            Second,
            Second2,
            AmPmUpper,
            AmPmLower,
            AmPmAsIs
        };
        Kind kind;
        QString text; // for Literal
    };

private:
    QLocale m_locale;
    QChar m_decimalPoint;
    QByteArray m_decimalPointUtf8;
    QString m_amText;
    QString m_pmText;
    std::vector<Token> m_date;
    std::vector<Token> m_time;
    // Patterns with tokens the fast renderer does not know (month names, weekday names) are
    // rendered by QLocale instead.
    bool m_useQLocale = false;
    bool m_dateHasAmPm = false;
    bool m_timeHasAmPm = false;
    qsizetype m_longestTimeText = 0; // the most characters the compiled patterns render
    QString m_datePattern;
    QString m_timePattern;
};

} // namespace tavrik
