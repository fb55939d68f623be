#pragma once

#include <QString>

namespace tavrik {

// A moment of the proleptic Gregorian calendar, no time zone.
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

} // namespace tavrik
