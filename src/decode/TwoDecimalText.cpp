#include "TwoDecimalText.h"

#include "NumberText.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <optional>

namespace tavrik {

namespace {

// digits / 10^decimals, where digits has at most 15 significant digits and no trailing zero
// unless decimals is 0, and decimals is at most 8. When such a decimal reads back as a double, it
// is that double's rounding to 15 significant digits. Most telemetry values are such decimals
// (23.25, 5.536).
struct ShortDecimal
{
    quint64 digits;
    int decimals;
};

// The short decimal of a magnitude (0 or more), or nothing when it has none.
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

// The digits of a short decimal rounded to hundredths, ties away from zero, at out; returns their
// count.
int hundredthsDigits(ShortDecimal exact, char* out)
{
    quint64 hundredths = exact.digits;
    int decimals = exact.decimals;
    for (; decimals < 2; ++decimals)
        hundredths *= 10;
    if (decimals > 2) {
        quint64 unit = 1;
        for (int i = 2; i < decimals; ++i)
            unit *= 10;
        hundredths = hundredths / unit + (hundredths % unit >= unit / 2 ? 1 : 0);
    }
    return static_cast<int>(std::to_chars(out, out + 20, hundredths).ptr - out);
}

// The digits of a finite value's magnitude rounded to 15 significant digits, ties away from zero,
// and then to hundredths, ties away from zero, at out; returns their count.
int roundedFifteenDigits(double value, char* out)
{
    // d.dddddddddddddde-dd
    char text[32];
    const char* end = std::to_chars(text, text + sizeof text, std::fabs(breakFifteenDigitTie(value)),
                                    std::chars_format::scientific, 14)
                          .ptr;
    char digits[15];
    digits[0] = text[0];
    std::memcpy(digits + 1, text + 2, 14);
    int exponent = 0;
    const char* e = text + 17;
    std::from_chars(e + (*e == '+' ? 1 : 0), end, exponent);

    // The digits down to the hundredths.
    const int keep = exponent + 3;
    int n = 0;
    for (int i = 0; i < keep; ++i)
        out[n++] = i < 15 ? digits[i] : '0';
    if (keep >= 0 && keep < 15 && digits[keep] >= '5') {
        int i = n - 1;
        for (; i >= 0 && out[i] == '9'; --i)
            out[i] = '0';
        if (i >= 0) {
            ++out[i];
        } else {
            std::memmove(out + 1, out, static_cast<size_t>(n));
            out[0] = '1';
            ++n;
        }
    }
    return n;
}

} // namespace

int writeTwoDecimalText(double value, QByteArrayView decimalPoint, char* out)
{
    if (!std::isfinite(value)) {
        const char* text = std::isnan(value) ? "NaN" : value > 0 ? "Infinity" : "-Infinity";
        const int n = static_cast<int>(std::strlen(text));
        std::memcpy(out, text, static_cast<size_t>(n));
        return n;
    }
    // Round the value's 15-digit decimal text, not its binary value, so that 2.675 and 1.005 go
    // up the way a person reading them expects. A short decimal is that text already, and its
    // hundredths come from integer arithmetic: it halves the instructions of a --csv run.
    char kept[400];
    int nk = 0;
    // Rounding the 15-digit text to hundredths gives what rounding the value itself gives unless the
    // two lie on either side of a hundredths midpoint (x.xx5). The text differs from the value by
    // at most 5e-15 of it and the product below from the exact one by about 1.1e-16 of it, so a
    // value whose hundredths lie further than 1e-14 of them from a midpoint is rounded at once:
    // nearly every value of a beacon, float fractions (49.76810836791992) and short decimals alike.
    const double magnitude = std::fabs(value);
    const double scaled = magnitude * 100;
    const double whole = std::floor(scaled);
    const double fraction = scaled - whole;
    if (magnitude < 1e13 && std::fabs(fraction - 0.5) > scaled * 1e-14) {
        const auto hundredths = static_cast<quint64>(whole) + (fraction > 0.5 ? 1 : 0);
        char* p = out;
        if (value < 0 && hundredths != 0)
            *p++ = '-';
        p = std::to_chars(p, p + 20, hundredths / 100).ptr;
        if (decimalPoint.size() == 1) {
            *p++ = decimalPoint.front();
        } else {
            std::memcpy(p, decimalPoint.data(), static_cast<size_t>(decimalPoint.size()));
            p += decimalPoint.size();
        }
        const auto cents = static_cast<unsigned>(hundredths % 100);
        *p++ = static_cast<char>('0' + cents / 10);
        *p++ = static_cast<char>('0' + cents % 10);
        return static_cast<int>(p - out);
    }
    const std::optional<ShortDecimal> exact = shortDecimal(magnitude);
    nk = exact ? hundredthsDigits(*exact, kept) : roundedFifteenDigits(value, kept);
    // At least three digits ("050" for 0.5).
    if (nk < 3) {
        std::memmove(kept + 3 - nk, kept, static_cast<size_t>(nk));
        std::memset(kept, '0', static_cast<size_t>(3 - nk));
        nk = 3;
    }
    bool zero = true;
    for (int i = 0; i < nk; ++i)
        zero = zero && kept[i] == '0';
    char* p = out;
    if (value < 0 && !zero)
        *p++ = '-';
    std::memcpy(p, kept, static_cast<size_t>(nk - 2));
    p += nk - 2;
    std::memcpy(p, decimalPoint.data(), static_cast<size_t>(decimalPoint.size()));
    p += decimalPoint.size();
    *p++ = kept[nk - 2];
    *p++ = kept[nk - 1];
    return static_cast<int>(p - out);
}

} // namespace tavrik
