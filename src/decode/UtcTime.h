#pragma once

#include <QLatin1StringView>
#include <QString>
#include <QStringView>

#include <optional>

namespace tavrik {

// UTC times of the program, read and written in one place on <chrono>'s calendar (the proleptic
// Gregorian calendar, no time zone, no leap seconds).

// A moment of the calendar, no time zone.
struct CivilTime
{
    qint64 year;
    int month, day, hour, minute, second;
};

// Seconds since 1970-01-01 00:00:00 as a calendar date and time; valid for every 64-bit count.
CivilTime civilTime(qint64 seconds);

// value in decimal, with leading zeros up to minDigits digits.
void appendNumber(QString& out, qint64 value, int minDigits);

// Milliseconds since 1970 as UTC yyyy-MM-dd HH:mm:ss, or an empty text past the year 9999.
QString utcMillisecondsText(quint64 milliseconds);

// Seconds since 1970 as ISO 8601 UTC, 2017-12-17T04:40:02Z.
QString isoUtcText(qint64 seconds);

// A moment in UTC as the command line takes it: YYYY-MM-DD, YYYY-MM-DD HH:MM[:SS] or ISO 8601
// (YYYY-MM-DDTHH:MM[:SS][Z]). first is its first second since 1970, last the last second the
// text names: a date names a whole day, HH:MM a whole minute. Nothing when the text is none of
// these or names no real date and time.
struct UtcSpan
{
    qint64 first;
    qint64 last;
};
std::optional<UtcSpan> parseUtcTime(QStringView text);

// A time text yyyy-MM-dd HH:mm:ss naming a real date and time (UTC) as seconds since 1970;
// nothing for any other text.
std::optional<qint64> utcTimeSeconds(QStringView text);
std::optional<qint64> utcTimeSeconds(QLatin1StringView text);

} // namespace tavrik
