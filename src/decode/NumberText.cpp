#include "NumberText.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>

namespace tavrik {

namespace {

// Writes value's decimal digits to out; returns their count.
template <size_t N> int integerDigits(quint64 value, char (&out)[N])
{
    return static_cast<int>(std::to_chars(out, out + N, value).ptr - out);
}

FifteenDigits fromShortDecimal(ShortDecimal decimal)
{
    FifteenDigits result;
    const int n = integerDigits(decimal.digits, result.digits);
    std::memset(result.digits + n, '0', static_cast<size_t>(15 - n));
    result.exponent = n - 1 - decimal.decimals;
    return result;
}

// When the exact binary value of magnitude has 16 significant digits and the last one is 5, it
// lies halfway between two 15-digit decimals: returns those 16 digits and the exponent of the
// first. Such values are dyadic: an odd mantissa m times 2^e.
bool sixteenDigitTie(double magnitude, quint64& digits, int& exponent)
{
    int binaryExponent = 0;
    const double fraction = std::frexp(magnitude, &binaryExponent);
    auto mantissa = static_cast<quint64>(std::ldexp(fraction, 53));
    binaryExponent -= 53;
    const int zeros = std::countr_zero(mantissa);
    mantissa >>= zeros;
    binaryExponent += zeros;
    constexpr quint64 Low = 1000000000000000ULL, High = 10 * Low;
    if (binaryExponent >= 0) {
        // A whole number: its digits, without trailing zeros, must end in 5.
        if (magnitude >= 2e16)
            return false;
        auto whole = static_cast<quint64>(magnitude);
        int tens = 0;
        while (whole % 10 == 0) {
            whole /= 10;
            ++tens;
        }
        digits = whole;
        exponent = 15 + tens;
        return whole >= Low && whole < High && whole % 10 == 5;
    }
    // m * 2^-n = m * 5^n / 10^n, whose last digit is 5.
    const int n = -binaryExponent;
    quint64 scaled = mantissa;
    for (int i = 0; i < n; ++i) {
        if (scaled >= High / 5)
            return false;
        scaled *= 5;
    }
    digits = scaled;
    exponent = 15 - n;
    return scaled >= Low;
}

} // namespace

std::optional<ShortDecimal> shortDecimal(double magnitude)
{
    // Whole numbers, then up to 3 and up to 8 decimals. A candidate holds when dividing it by the
    // power of ten, which is correctly rounded, gives the value back.
    constexpr struct
    {
        double scale;
        int decimals;
    } tries[] = {{1, 0}, {1e3, 3}, {1e8, 8}};
    if (!(magnitude < 1e15))
        return std::nullopt;
    for (const auto& t : tries) {
        const double scaled = magnitude * t.scale;
        if (scaled >= 1e15)
            return std::nullopt;
        auto digits = static_cast<quint64>(scaled + 0.5);
        if (static_cast<double>(digits) / t.scale != magnitude)
            continue;
        int decimals = t.decimals;
        for (; decimals > 0 && digits % 10 == 0; --decimals)
            digits /= 10;
        return ShortDecimal{digits, decimals};
    }
    return std::nullopt;
}

FifteenDigits fifteenDigits(double value)
{
    const double magnitude = std::fabs(value);
    if (const std::optional<ShortDecimal> decimal = shortDecimal(magnitude))
        return fromShortDecimal(*decimal);
    FifteenDigits result;
    quint64 tie = 0;
    if (sixteenDigitTie(magnitude, tie, result.exponent)) {
        quint64 rounded = tie / 10 + 1;
        if (rounded == 1000000000000000ULL) {
            rounded /= 10;
            ++result.exponent;
        }
        integerDigits(rounded, result.digits);
        return result;
    }
    // d.dddddddddddddde-dd, correctly rounded from the binary value.
    char text[32];
    const char* end = std::to_chars(text, text + sizeof text, magnitude, std::chars_format::scientific, 14).ptr;
    result.digits[0] = text[0];
    std::memcpy(result.digits + 1, text + 2, 14);
    const char* e = text + 17;
    std::from_chars(e + (*e == '+' ? 1 : 0), end, result.exponent);
    return result;
}

QString numberText(double value, QChar decimalPoint)
{
    if (std::isnan(value))
        return QStringLiteral("NaN");
    if (std::isinf(value))
        return value > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity");
    if (value == 0)
        return QStringLiteral("0");

    const FifteenDigits decimal = fifteenDigits(value);
    const char* digits = decimal.digits;
    const int exponent = decimal.exponent;
    int nd = 15;
    while (nd > 1 && digits[nd - 1] == '0')
        --nd;

    // At most a sign, 15 digits, the separator, 14 zeros or an exponent of three digits.
    char16_t text[40];
    char16_t* p = text;
    const char16_t point = decimalPoint.unicode();
    auto put = [&p](const char* from, int count) {
        for (int i = 0; i < count; ++i)
            *p++ = static_cast<char16_t>(from[i]);
    };
    if (value < 0)
        *p++ = u'-';
    if (exponent < -4 || exponent >= 15) {
        *p++ = static_cast<char16_t>(digits[0]);
        if (nd > 1) {
            *p++ = point;
            put(digits + 1, nd - 1);
        }
        *p++ = u'E';
        *p++ = exponent < 0 ? u'-' : u'+';
        char exponentDigits[4];
        const int n = integerDigits(static_cast<quint64>(std::abs(exponent)), exponentDigits);
        if (n < 2)
            *p++ = u'0';
        put(exponentDigits, n);
    } else if (exponent < 0) {
        *p++ = u'0';
        *p++ = point;
        for (int i = -1; i > exponent; --i)
            *p++ = u'0';
        put(digits, nd);
    } else {
        put(digits, std::min(nd, exponent + 1));
        for (int i = nd; i <= exponent; ++i)
            *p++ = u'0';
        if (nd > exponent + 1) {
            *p++ = point;
            put(digits + exponent + 1, nd - exponent - 1);
        }
    }
    return QString(reinterpret_cast<const QChar*>(text), p - text);
}

} // namespace tavrik
