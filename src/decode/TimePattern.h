#pragma once

#include "UtcTime.h"

#include <QString>

#include <vector>

namespace tavrik {

// A date or time pattern of QLocale ("dd.MM.yyyy", "h:mm:ss AP t"), compiled once so that the
// time texts of 15000 beacons cost no locale look-ups. Days, months and years in digits, hours of
// 24 or 12 (with an am/pm marker in the pattern), minutes, seconds, am/pm markers and quoted
// literals are rendered; every year has four digits at least, and a time zone name is left out
// with the blanks around it at the pattern's ends.
class TimePattern
{
public:
    TimePattern() = default;
    TimePattern(const QString& pattern, const QString& amText, const QString& pmText);

    // False when the pattern holds what render() does not write (month or weekday names,
    // milliseconds): such a pattern has to be rendered by QLocale.
    bool isComplete() const { return m_complete; }
    // The most UTF-16 characters render() writes.
    qsizetype longestText() const { return m_longestText; }
    // Writes the text of t at out, which has room for longestText() characters; returns the end.
    char16_t* render(const CivilTime& t, char16_t* out) const;

    // A QLocale pattern with "yy" alone made "yyyy".
    static QString withFourDigitYears(const QString& pattern);

private:
    // One piece of a compiled pattern.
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
    // Splits pattern into tokens; returns false for pieces render() does not know.
    static bool compile(const QString& pattern, std::vector<Token>& tokens);
    // Drops the blank literals at both ends and the spaces that end the last literal.
    static void dropEdgeBlanks(std::vector<Token>& tokens);

    std::vector<Token> m_tokens;
    QString m_amText;
    QString m_pmText;
    bool m_complete = true;
    bool m_hasAmPm = false; // h and hh are hours of 12 only beside an am/pm marker
    qsizetype m_longestText = 0;
};

} // namespace tavrik
