#pragma once

#include <QString>

namespace tavrik {

// The double to hand std::to_chars for a rounding to 15 significant digits, so that its ties to
// even give value's rounding with an exact tie away from zero: value itself, or the next double
// away from zero when the binary value lies exactly halfway between two decimals of 15 digits
// (1000000000000005 gives 1000000000000005.125, written 1.00000000000001e+15). value is finite.
double breakFifteenDigitTie(double value);

// The general number text of the value boxes: up to 15 significant digits, no trailing zeros,
// decimalPoint as the separator; exponent form (1E-05, 1.5E+15) below 0.0001 and from 1E+15 on.
// The binary value is rounded to 15 digits, an exact tie away from zero (1000000000000005 gives
// 1.00000000000001E+15). NaN and infinities read "NaN", "Infinity" and "-Infinity".
QString numberText(double value, QChar decimalPoint);

} // namespace tavrik
