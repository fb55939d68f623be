#pragma once

#include <QString>

#include <optional>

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

// The magnitude of a value rounded to 15 significant digits, an exact tie away from zero:
// d.dddddddddddddd times 10^exponent.
struct FifteenDigits
{
    char digits[15];
    int exponent;
};
// The 15 digits of a finite value other than 0.
FifteenDigits fifteenDigits(double value);

// The general number text of the value boxes: up to 15 significant digits, no trailing zeros,
// decimalPoint as the separator; exponent form (1E-05, 1.5E+15) below 0.0001 and from 1E+15 on.
// The binary value is rounded to 15 digits, an exact tie away from zero (1000000000000005 gives
// 1.00000000000001E+15). NaN and infinities read "NaN", "Infinity" and "-Infinity".
QString numberText(double value, QChar decimalPoint);

} // namespace tavrik
