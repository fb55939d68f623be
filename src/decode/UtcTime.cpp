/*
 * Converts between seconds since 1970 and UTC calendar dates and times, and reads and writes the
 * program's fixed time texts. civilTime splits a count into days and seconds of the day with floor
 * rounding, then lets <chrono> name the day after moving it into one 400-year cycle. The parsers
 * check separators at fixed positions and hand the digit fields to utcSeconds. digitsAt gives -1
 * for a missing or non-digit field, and utcSeconds and daysOf reject it, so one range check covers
 * both bad characters and impossible values.
 */
#include "UtcTime.h"

#include <chrono>

namespace tavrik {

namespace {

constexpr qint64 SecondsPerDay = 86400;
// The calendar repeats every 400 years, which are this many days.
constexpr qint64 DaysPer400Years = 146097;

// Rounds the quotient towards minus infinity, not towards zero: floorDivide(-1, 146097) is 0 - 1 =
// -1. The correction assumes a positive divisor.
qint64 floorDivide(qint64 value, qint64 by)
{
    const qint64 quotient = value / by;
    return quotient - (value % by < 0 ? 1 : 0);
}

// A calendar day as days since 1970, or nothing when it names no real day.
std::optional<qint64> daysOf(int year, int month, int day)
{
    // A negative year also catches the -1 that digitsAt gives for a non-digit year.
    if (year < 0 || month < 1 || day < 1)
        return std::nullopt;
    const std::chrono::year_month_day date{std::chrono::year{year}, std::chrono::month{unsigned(month)},
                                           std::chrono::day{unsigned(day)}};
    // ok() rejects days that do not exist, such as 2023-02-30 or 2023-02-29.
    if (!date.ok())
        return std::nullopt;
    return std::chrono::sys_days{date}.time_since_epoch().count();
}

// Seconds since 1970 of a valid date and time, or nothing.
std::optional<qint64> utcSeconds(int year, int month, int day, int hour, int minute, int second)
{
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59)
        return std::nullopt;
    const std::optional<qint64> days = daysOf(year, month, day);
    if (!days)
        return std::nullopt;
    return *days * SecondsPerDay + hour * 3600 + minute * 60 + second;
}

// Digits at text[at..at+count) as a number, or -1.
template <typename View> int digitsAt(View text, qsizetype at, int count)
{
    // A text that is too short gives -1 instead of reading past its end.
    if (at + count > text.size())
        return -1;
    int value = 0;
    for (int i = 0; i < count; ++i) {
        const auto c = text[at + i].unicode();
        if (c < '0' || c > '9')
            return -1;
        value = value * 10 + (c - '0');
    }
    return value;
}

template <typename View> bool charAt(View text, qsizetype at, char c)
{
    return at < text.size() && text[at].unicode() == c;
}

// yyyy-MM-dd, separator, HH:mm:ss.
QString dateTimeText(const CivilTime& t, QLatin1Char separator, qsizetype room)
{
    QString out;
    out.reserve(room);
    appendNumber(out, t.year, 4);
    out += QLatin1Char('-');
    appendNumber(out, t.month, 2);
    out += QLatin1Char('-');
    appendNumber(out, t.day, 2);
    out += separator;
    appendNumber(out, t.hour, 2);
    out += QLatin1Char(':');
    appendNumber(out, t.minute, 2);
    out += QLatin1Char(':');
    appendNumber(out, t.second, 2);
    return out;
}

template <typename View> std::optional<qint64> timeSeconds(View text)
{
    // Only the exact 19-character layout 2017-12-17 04:40:02 passes; no T and no Z.
    if (text.size() != 19 || !charAt(text, 4, '-') || !charAt(text, 7, '-') || !charAt(text, 10, ' ') ||
        !charAt(text, 13, ':') || !charAt(text, 16, ':'))
        return std::nullopt;
    return utcSeconds(digitsAt(text, 0, 4), digitsAt(text, 5, 2), digitsAt(text, 8, 2), digitsAt(text, 11, 2),
                      digitsAt(text, 14, 2), digitsAt(text, 17, 2));
}

} // namespace

CivilTime civilTime(qint64 seconds)
{
    qint64 days = seconds / SecondsPerDay;
    qint64 rest = seconds % SecondsPerDay;
    // C++ division truncates towards zero, so -1 second gives days 0 and rest -1, which becomes
    // day -1 at 86399 seconds: 1969-12-31 23:59:59.
    if (rest < 0) {
        rest += SecondsPerDay;
        --days;
    }
    // <chrono>'s years reach ±32767: whole 400-year cycles are counted apart, which keeps every
    // 64-bit count in reach.
    const qint64 cycles = floorDivide(days, DaysPer400Years);
    // The day is now in [0, 146097), so <chrono>'s year lies between 1970 and 2369; the cycles are
    // added back as years.
    const std::chrono::year_month_day date{std::chrono::sys_days{std::chrono::days{days - cycles * DaysPer400Years}}};
    return {qint64(int(date.year())) + cycles * 400,
            int(unsigned(date.month())),
            int(unsigned(date.day())),
            int(rest / 3600),
            int(rest / 60 % 60),
            int(rest % 60)};
}

void appendNumber(QString& out, qint64 value, int minDigits)
{
    if (value < 0) {
        out += QLatin1Char('-');
        value = -value;
    }
    char digits[24];
    int n = 0;
    // The do-while writes "0" for zero. The padding zeros follow the sign, so -5 with minDigits 2
    // gives "-05".
    do {
        digits[n++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value > 0);
    for (int i = n; i < minDigits; ++i)
        out += QLatin1Char('0');
    while (n > 0)
        out += QLatin1Char(digits[--n]);
}

QString utcMillisecondsText(quint64 milliseconds)
{
    // This is 10000-01-01 00:00:00 in milliseconds; later times would need five-digit years.
    constexpr quint64 endOfYear9999 = 253402300800000ULL;
    if (milliseconds >= endOfYear9999)
        return {};
    // The milliseconds below a whole second are dropped, not rounded.
    return dateTimeText(civilTime(static_cast<qint64>(milliseconds / 1000)), QLatin1Char(' '), 19);
}

QString isoUtcText(qint64 seconds)
{
    return dateTimeText(civilTime(seconds), QLatin1Char('T'), 20) + QLatin1Char('Z');
}

std::optional<UtcSpan> parseUtcTime(QStringView text)
{
    // A T at index 10 marks ISO form, and only then is a trailing Z removed.
    const bool iso = charAt(text, 10, 'T');
    if (iso && text.endsWith(QLatin1Char('Z')))
        text.chop(1);
    if (text.size() < 10 || !charAt(text, 4, '-') || !charAt(text, 7, '-'))
        return std::nullopt;
    const int year = digitsAt(text, 0, 4), month = digitsAt(text, 5, 2), day = digitsAt(text, 8, 2);
    if (text.size() == 10) {
        const auto first = utcSeconds(year, month, day, 0, 0, 0);
        // A bare date spans its whole day: first up to first + 86399.
        return first ? std::optional<UtcSpan>({*first, *first + SecondsPerDay - 1}) : std::nullopt;
    }
    // A length of 16 is HH:MM and 19 is HH:MM:SS; the separator at index 10 may be a space, or a T
    // in ISO form.
    if ((text.size() != 16 && text.size() != 19) || (!charAt(text, 10, ' ') && !iso) || !charAt(text, 13, ':') ||
        (text.size() == 19 && !charAt(text, 16, ':')))
        return std::nullopt;
    const int second = text.size() == 19 ? digitsAt(text, 17, 2) : 0;
    const auto first = utcSeconds(year, month, day, digitsAt(text, 11, 2), digitsAt(text, 14, 2), second);
    if (!first)
        return std::nullopt;
    // Without seconds, the span covers the whole minute: first up to first + 59.
    return UtcSpan{*first, *first + (text.size() == 19 ? 0 : 59)};
}

std::optional<qint64> utcTimeSeconds(QStringView text)
{
    return timeSeconds(text);
}

std::optional<qint64> utcTimeSeconds(QLatin1StringView text)
{
    return timeSeconds(text);
}

} // namespace tavrik
