#include "TwoDecimalText.h"

#include "NumberText.h"

#include <charconv>
#include <cmath>
#include <cstring>

namespace tavrik {

int writeTwoDecimalText(double value, QByteArrayView decimalPoint, char* out)
{
    if (!std::isfinite(value)) {
        const char* text = std::isnan(value) ? "NaN" : value > 0 ? "Infinity" : "-Infinity";
        const int n = static_cast<int>(std::strlen(text));
        std::memcpy(out, text, static_cast<size_t>(n));
        return n;
    }
    // Round the value's 15-digit decimal text, not its binary value, so that 2.675 and 1.005 go
    // up the way a person reading them expects; ties go away from zero.
    char kept[400];
    int nk = 0;
    if (const std::optional<ShortDecimal> exact = shortDecimal(std::fabs(value))) {
        // digits / 10^decimals exactly: round the whole number of hundredths.
        quint64 hundredths = exact->digits;
        int decimals = exact->decimals;
        for (; decimals < 2; ++decimals)
            hundredths *= 10;
        if (decimals > 2) {
            quint64 unit = 1;
            for (int i = 2; i < decimals; ++i)
                unit *= 10;
            hundredths = hundredths / unit + (hundredths % unit >= unit / 2 ? 1 : 0);
        }
        nk = static_cast<int>(std::to_chars(kept, kept + sizeof kept, hundredths).ptr - kept);
    } else {
        const FifteenDigits decimal = fifteenDigits(value);
        const char* digits = decimal.digits;
        const int exponent = decimal.exponent;
        const int nd = 15;
        // The digits down to the hundredths.
        const int keep = exponent + 3;
        for (int i = 0; i < keep; ++i)
            kept[nk++] = i < nd ? digits[i] : '0';
        if (keep >= 0 && keep < nd && digits[keep] >= '5') {
            int i = nk - 1;
            for (; i >= 0 && kept[i] == '9'; --i)
                kept[i] = '0';
            if (i >= 0) {
                ++kept[i];
            } else {
                std::memmove(kept + 1, kept, static_cast<size_t>(nk));
                kept[0] = '1';
                ++nk;
            }
        }
    }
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
