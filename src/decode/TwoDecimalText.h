#pragma once

#include <QByteArrayView>

namespace tavrik {

// The most bytes writeTwoDecimalText writes: a sign, the 309 digits of the largest double, a
// decimal point of up to 4 bytes and two decimals, with room to spare.
constexpr int TwoDecimalTextMaxSize = 420;

// The CSV cell pattern "0.00" as UTF-8 at out, which has room for TwoDecimalTextMaxSize bytes:
// two decimals, no grouping, decimalPoint (UTF-8) as the separator; returns the length. The value's
// 15-digit decimal text is rounded, ties away from zero (2.675 gives 2.68); a value that rounds to
// zero has no minus sign. NaN and infinities read "NaN", "Infinity" and "-Infinity".
int writeTwoDecimalText(double value, QByteArrayView decimalPoint, char* out);

} // namespace tavrik
