#include "NumberText.h"

#include <bit>
#include <charconv>
#include <cmath>
#include <limits>

namespace tavrik {

namespace {

// Whether the exact binary value of a finite magnitude has 16 significant digits, the last one 5,
// and so lies halfway between two decimals of 15 digits.
bool isFifteenDigitTie(double magnitude)
{
    if (magnitude == 0)
        return false;
    // magnitude = an odd mantissa times 2^binaryExponent.
    int binaryExponent = 0;
    const double fraction = std::frexp(magnitude, &binaryExponent);
    auto mantissa = static_cast<quint64>(std::ldexp(fraction, 53));
    binaryExponent -= 53;
    const int zeros = std::countr_zero(mantissa);
    mantissa >>= zeros;
    binaryExponent += zeros;
    constexpr quint64 Low = 1000000000000000ULL, High = 10 * Low;
    if (binaryExponent >= 0) {
        // A whole number: its digits, without trailing zeros, must be 16 and end in 5.
        if (magnitude >= 2e16)
            return false;
        auto whole = static_cast<quint64>(magnitude);
        while (whole % 10 == 0)
            whole /= 10;
        return whole >= Low && whole < High && whole % 10 == 5;
    }
    // m * 2^-n = m * 5^n / 10^n: the digits are m * 5^n, whose last one is 5.
    quint64 digits = mantissa;
    for (int i = 0; i < -binaryExponent; ++i) {
        if (digits >= High / 5)
            return false;
        digits *= 5;
    }
    return digits >= Low;
}

} // namespace

double breakFifteenDigitTie(double value)
{
    // The next double lies between the tie and the next 15-digit decimal: the value is below 10^16
    // units of its 16th digit and at least 2^52 units of its last bit, so one bit is less than 2.3
    // units of the 16th digit, and the next decimal is 5 of them away.
    if (!isFifteenDigitTie(std::fabs(value)))
        return value;
    return std::nextafter(value, std::copysign(std::numeric_limits<double>::infinity(), value));
}

QString numberText(double value, QChar decimalPoint)
{
    if (std::isnan(value))
        return QStringLiteral("NaN");
    if (std::isinf(value))
        return value > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity");
    if (value == 0)
        return QStringLiteral("0");
    // %.15g writes the text with a point and a lower-case e: 1.5e-05, 22.5, 1e+15.
    char text[32];
    const char* end =
        std::to_chars(text, text + sizeof text, breakFifteenDigitTie(value), std::chars_format::general, 15).ptr;
    QString out(end - text, Qt::Uninitialized);
    QChar* p = out.data();
    for (const char* c = text; c < end; ++c)
        *p++ = *c == '.' ? decimalPoint : *c == 'e' ? QChar(u'E') : QChar(QLatin1Char(*c));
    return out;
}

} // namespace tavrik
