/*
 * Appends ISO 8601 UTC times and numbers as JSON text, writing null when a value is absent.
 */
#include "JsonPieces.h"

#include "decode/UtcTime.h"
#include "output/JsonNumber.h"

#include <charconv>

namespace tavrik {

namespace {

char* twoDigits(char* out, int value)
{
    *out++ = static_cast<char>('0' + value / 10);
    *out++ = static_cast<char>('0' + value % 10);
    return out;
}

} // namespace

void appendJsonTime(QByteArray& text, std::optional<qint64> seconds)
{
    if (!seconds) {
        text += "null";
        return;
    }
    // Written in place: a line has many times, and a QString per time would cost more than the rest.
    const CivilTime t = civilTime(*seconds);
    char buffer[48];
    char* out = buffer;
    *out++ = '"';
    // Years 0 to 9999 get exactly four digits, so 2018 is written as "20" then "18" and year 5 as
    // "0005". Any other year is written by to_chars, with its sign and as many digits as it needs.
    if (t.year >= 0 && t.year <= 9999)
        out = twoDigits(twoDigits(out, static_cast<int>(t.year / 100)), static_cast<int>(t.year % 100));
    else
        out = std::to_chars(out, buffer + 24, t.year).ptr;
    *out++ = '-';
    out = twoDigits(out, t.month);
    *out++ = '-';
    out = twoDigits(out, t.day);
    *out++ = 'T';
    out = twoDigits(out, t.hour);
    *out++ = ':';
    out = twoDigits(out, t.minute);
    *out++ = ':';
    out = twoDigits(out, t.second);
    *out++ = 'Z';
    *out++ = '"';
    text.append(buffer, out - buffer);
}

void appendJsonNumber(QByteArray& text, std::optional<double> value)
{
    if (!value) {
        text += "null";
        return;
    }
    // writeJsonNumber returns the end of what it wrote, which gives the length to append.
    char digits[32];
    text.append(digits, writeJsonNumber(digits, *value) - digits);
}

} // namespace tavrik
