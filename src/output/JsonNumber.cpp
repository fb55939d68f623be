// The JSON export's numbers. Whole numbers, three quarters of a beacon's values, are written by
// std::to_chars as integers. The others, mostly 32-bit floats widened to double, get their shortest
// digits from an exact search with 128-bit integers and are written from registers: a --json run
// of 15000 beacons executes 1.7 times the instructions when std::to_chars writes these doubles,
// and 1.2 times when it writes their digits. Without 128-bit integers std::to_chars writes them.
#include "JsonNumber.h"

#include <QtGlobal>

#include <charconv>
#include <cmath>
#include <cstring>

#ifdef __SIZEOF_INT128__
#include <algorithm>
#include <array>
#include <bit>
#include <optional>
#include <utility>
#endif

namespace tavrik {

namespace {

#ifdef __SIZEOF_INT128__
__extension__ using u128 = unsigned __int128;

// digits / 10^decimals.
struct Decimal
{
    quint64 digits;
    int decimals;
};

// For each binary exponent e from -73 to -1, the power of ten 10^k that makes 10^k * 2^e lie in
// [1, 10), times 2^(59 + e): an even integer (10^k has k factors of two) from 2^59 to 10 * 2^59.
// A mantissa m times it is then the magnitude m * 2^e times 10^k, with 59 bits below the point.
constexpr int LowestExponent = -73;
struct DecimalScale
{
    quint64 multiplier;
    int k;
};
constexpr std::array<DecimalScale, -LowestExponent> decimalScales()
{
    std::array<DecimalScale, -LowestExponent> scales{};
    for (int e = LowestExponent; e < 0; ++e) {
        const int k = -((e * 78913) >> 18); // -floor(e * log10(2))
        u128 power = 1;
        for (int i = 0; i < k; ++i)
            power *= 10;
        const u128 multiplier = 59 + e >= 0 ? power << (59 + e) : power >> (-59 - e);
        scales[size_t(e - LowestExponent)] = {static_cast<quint64>(multiplier), k};
    }
    return scales;
}
constexpr std::array<DecimalScale, -LowestExponent> DecimalScales = decimalScales();

// The shortest digits that read back as a magnitude between about 1e-6 and 2^53 with a fractional
// part, worked out exactly with 128-bit integers: the digits std::to_chars chooses. Nothing for
// other magnitudes, nor for powers of two, whose lower neighbour is nearer than the upper one.
//
// Every decimal between the magnitude's neighbours' midpoints reads back as the magnitude (the
// midpoints themselves too when its mantissa is even). Scaled by the power of ten 10^k that makes
// the distance between neighbours 1 to 10 units, those decimals are the integers L..H: at least
// one, and at most one multiple of ten among them. If there is a multiple of ten, it is the
// shortest text once its trailing zeros go; otherwise every candidate has the same length, and
// the one nearest the magnitude is taken, a tie going to the even one.
std::optional<Decimal> shortestDigits(double magnitude)
{
    const auto bits = std::bit_cast<quint64>(magnitude);
    const int exponent = static_cast<int>(bits >> 52) - 1075; // magnitude = mantissa * 2^exponent
    const quint64 fraction = bits & ((quint64(1) << 52) - 1);
    if (fraction == 0 || exponent < LowestExponent || exponent >= 0)
        return std::nullopt;
    const quint64 mantissa = fraction | (quint64(1) << 52);
    const DecimalScale scale = DecimalScales[size_t(exponent - LowestExponent)];
    // In units of 2^-59: the magnitude * 10^k, and half the distance to a neighbour.
    const u128 scaled = u128(mantissa) * scale.multiplier;
    const u128 gap = scale.multiplier / 2;
    constexpr u128 Fraction = (u128(1) << 59) - 1;
    const bool midpointsReadBack = mantissa % 2 == 0;
    const u128 low = scaled - gap;
    const u128 high = scaled + gap;
    const auto L = quint64(low >> 59) + ((low & Fraction) == 0 && midpointsReadBack ? 0 : 1);
    const auto H = quint64(high >> 59) - ((high & Fraction) == 0 && !midpointsReadBack ? 1 : 0);

    if (const quint64 tens = H / 10; tens * 10 >= L) {
        quint64 digits = tens;
        int decimals = scale.k - 1;
        // At most 15 trailing zeros: strip 8, 4, 2 and 1 of them.
        for (const auto& [power, zeros] : {std::pair<quint32, int>{100000000, 8}, {10000, 4}, {100, 2}, {10, 1}}) {
            if (digits % power == 0) {
                digits /= power;
                decimals -= zeros;
            }
        }
        if (decimals < 0)
            return std::nullopt;
        return Decimal{digits, decimals};
    }
    const auto down = quint64(scaled >> 59);
    const u128 rest = scaled & Fraction;
    constexpr u128 Half = u128(1) << 58;
    const bool up = rest > Half || (rest == Half && down % 2 == 1);
    return Decimal{std::clamp(down + (up ? 1 : 0), L, H), scale.k};
}

// base^0, base^1, … base^(Count - 1).
template <quint64 Base, size_t Count> constexpr std::array<quint64, Count> powersOf()
{
    std::array<quint64, Count> powers{};
    quint64 p = 1;
    for (quint64& power : powers) {
        power = p;
        p *= Base;
    }
    return powers;
}
// Eight digits of a value below 10^8, leading zeros included, as eight characters in one
// integer, the first in the lowest byte: the value is split into two lanes of four digits, each
// lane into two of two digits and those into single digits, with multiplications that are exact
// for the lanes' ranges.
quint64 eightDigitBytes(quint32 value)
{
    quint64 v = value / 10000 | quint64(value % 10000) << 32;
    const quint64 hundreds = (v * 5243 >> 19) & 0x0000007F0000007FULL; // lane / 100 below 43699
    v = hundreds | (v - hundreds * 100) << 16;
    const quint64 tens = (v * 103 >> 10) & 0x000F000F000F000FULL; // lane / 10 below 179
    v = tens | (v - tens * 10) << 8;
    return v | 0x3030303030303030ULL;
}

constexpr std::array<quint64, 20> PowersOfTen64 = powersOf<10, 20>();

// The number of digits of a value above 0.
int digitCount(quint64 value)
{
    const int guess = std::bit_width(value) * 1233 >> 12; // the bit width times log10(2)
    return guess + (value >= PowersOfTen64[size_t(guess)] ? 1 : 0);
}

void storeText(char* at, quint64 text)
{
    std::memcpy(at, &text, 8);
}

// The digits of value without leading zeros, as std::to_chars writes them but quicker for long
// ones: eight at a time with 32-bit arithmetic. Returns the end.
char* writeDigits(char* out, quint64 value)
{
    if (value < 100000000)
        return std::to_chars(out, out + 8, static_cast<quint32>(value)).ptr;
    const quint64 high = value / 100000000;
    const auto low = static_cast<quint32>(value - high * 100000000);
    if (high < 100000000) {
        out = std::to_chars(out, out + 8, static_cast<quint32>(high)).ptr;
    } else if (high < 1000000000) {
        // Seventeen digits, the most a shortest double needs: one, then eight and eight.
        const auto top = static_cast<quint32>(high / 100000000);
        *out++ = static_cast<char>('0' + top);
        storeText(out, eightDigitBytes(static_cast<quint32>(high - quint64(top) * 100000000)));
        out += 8;
    } else {
        out = writeDigits(out, high);
    }
    storeText(out, eightDigitBytes(low));
    return out + 8;
}

// Up to sixteen characters in two integers, the first in the lowest byte of low.
struct SixteenCharacters
{
    quint64 low = 0;
    quint64 high = 0;

    // Without the first n characters (0 to 15).
    SixteenCharacters dropFirst(int n) const
    {
        if (n == 0)
            return *this;
        if (n >= 8)
            return {high >> (8 * (n - 8)), 0};
        return {low >> (8 * n) | high << (64 - 8 * n), high >> (8 * n)};
    }
    // Writes 8 bytes, or 16 when there are more than eight characters.
    void store(char* at) const
    {
        storeText(at, low);
        if (high != 0)
            storeText(at + 8, high);
    }
};

// The digits of a value with length digits (1 to 16).
SixteenCharacters digitCharacters(quint64 value, int length)
{
    if (length <= 8)
        return {eightDigitBytes(static_cast<quint32>(value)) >> (8 * (8 - length)), 0};
    const auto high = static_cast<quint32>(value / 100000000);
    const quint64 low = eightDigitBytes(static_cast<quint32>(value - quint64(high) * 100000000));
    const quint64 first = eightDigitBytes(high) >> (8 * (16 - length));
    if (length == 16)
        return {first, low};
    return {first | low << (8 * (length - 8)), low >> (64 - 8 * (length - 8))};
}

// The fixed form of digits with decimals of them after the point (length digits in all), straight
// from the digits' characters in registers, written with a few stores of 8 bytes that later ones
// partly overwrite. Nothing written is read back.
Q_ALWAYS_INLINE char* writeFixed(char* out, quint64 digits, int decimals, int length)
{
    if (length <= 8 && decimals > 0) {
        // Up to eight digits: all of them in one integer.
        const quint64 text = eightDigitBytes(static_cast<quint32>(digits)) >> (8 * (8 - length));
        const int point = length - decimals;
        if (point <= 0) {
            storeText(out, 0x3030303030302E30ULL); // 0., then at most three zeros
            out += 2 - point;
            storeText(out, text);
            return out + length;
        }
        storeText(out, text);
        out[point] = '.';
        storeText(out + point + 1, text >> (8 * point));
        return out + length + 1;
    }
    quint64 rest = digits;
    int restLength = length;
    int point = length - decimals; // digits before the point; 0 or less below 1
    if (point <= 0) {
        // 0., then at most three zeros (more would make the exponent form shorter).
        storeText(out, 0x3030303030302E30ULL);
        out += 2 - point;
        point = restLength;
    }
    if (restLength == 17) {
        const quint64 first = rest / PowersOfTen64[16];
        *out++ = static_cast<char>('0' + first);
        rest -= first * PowersOfTen64[16];
        restLength = 16;
        --point;
    }
    const SixteenCharacters text = digitCharacters(rest, restLength);
    if (point >= restLength) {
        text.store(out);
        return out + restLength;
    }
    if (point > 0)
        text.store(out);
    out[point] = '.';
    text.dropFirst(point).store(out + point + 1);
    return out + restLength + 1;
}

// The exponent form of digits with decimals of them after the point (length digits in all, of
// which the first significant ones are shown), put together in a buffer of its own and copied out
// in one piece.
Q_ALWAYS_INLINE char* writeExponent(char* out, quint64 digits, int decimals, int length, int significant)
{
    char digitText[48]; // at most 20 digits, and room for the fixed-size copies from them
    writeDigits(digitText, digits);
    const int exponent = length - 1 - decimals;
    constexpr size_t Copy = 24; // more than any part of the text
    char text[80];
    char* p = text;
    *p++ = digitText[0];
    if (significant > 1) {
        *p++ = '.';
        std::memcpy(p, digitText + 1, Copy);
        p += significant - 1;
    }
    *p++ = 'e';
    *p++ = exponent < 0 ? '-' : '+';
    const int magnitude = std::abs(exponent);
    *p++ = static_cast<char>('0' + magnitude / 10);
    *p++ = static_cast<char>('0' + magnitude % 10);
    std::memcpy(out, text, 31);
    return out + (p - text);
}

// The text of a decimal of at most 17 digits with the sign already written, the way
// std::to_chars writes it: fixed or exponent form, whichever is shorter, fixed on a tie. At most
// 24 characters; out needs room for 31 bytes.
char* writeDecimal(char* out, Decimal decimal)
{
    const quint64 digits = decimal.digits;
    const int decimals = decimal.decimals;
    const int length = digitCount(digits);
    int significant = length;
    if (decimals == 0) {
        for (quint64 rest = digits; rest % 10 == 0; rest /= 10)
            --significant;
    }
    const int fixedLength = decimals == 0 ? length : decimals < length ? length + 1 : decimals + 2;
    const int exponentLength = significant + (significant > 1 ? 1 : 0) + 4;
    if (fixedLength <= exponentLength)
        return writeFixed(out, digits, decimals, length);
    return writeExponent(out, digits, decimals, length, significant);
}

// A finite number that writeJsonNumber's whole-number path does not write.
Q_NEVER_INLINE char* writeOtherNumber(char* out, double value)
{
    if (const std::optional<Decimal> decimal = shortestDigits(std::fabs(value))) {
        if (value < 0)
            *out++ = '-';
        return writeDecimal(out, *decimal);
    }
    return std::to_chars(out, out + 32, value).ptr;
}
#else
char* writeOtherNumber(char* out, double value)
{
    return std::to_chars(out, out + 32, value).ptr;
}
#endif

} // namespace

char* writeJsonNumber(char* out, double value)
{
    // A whole number that does not end in 0, or is below 100000, has no shorter text than its
    // digits, which std::to_chars writes several times quicker from an integer than from a double.
    // -0 is left to the double. The rest is left to a function of its own, so that this common
    // path stays small.
    if (std::fabs(value) < 1e15) {
        const auto whole = static_cast<qint64>(value);
        if (static_cast<double>(whole) == value && !(whole == 0 && std::signbit(value)) &&
            ((whole > -100000 && whole < 100000) || whole % 10 != 0))
            return std::to_chars(out, out + 32, whole).ptr;
    } else if (!std::isfinite(value)) {
        std::memcpy(out, "null", 4);
        return out + 4;
    }
    return writeOtherNumber(out, value);
}

} // namespace tavrik
