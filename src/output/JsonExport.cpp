#include "JsonExport.h"

#include "decode/BeaconStore.h"
#include "decode/HexText.h"
#include "decode/LocaleFormat.h"

#include <QBuffer>

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>

namespace tavrik {

namespace {

// Writes straight into a buffer that has been made large enough for one record.
class Writer
{
public:
    explicit Writer(char* p) : m_p(p) {}
    char* end() const { return m_p; }

    void raw(const char* text)
    {
        const size_t n = std::strlen(text);
        std::memcpy(m_p, text, n);
        m_p += n;
    }
    // A JSON string of UTF-16 text, written as UTF-8; needs room for 6 bytes per character.
    void string(const QString& text)
    {
        *m_p++ = '"';
        const char16_t* p = reinterpret_cast<const char16_t*>(text.constData());
        const char16_t* end = p + text.size();
        for (; p < end; ++p) {
            char32_t c = *p;
            if (c >= 0xD800 && c < 0xDC00 && p + 1 < end && p[1] >= 0xDC00 && p[1] < 0xE000) {
                c = 0x10000 + ((c - 0xD800) << 10) + (p[1] - 0xDC00);
                ++p;
            } else if (c >= 0xD800 && c < 0xE000) {
                c = 0xFFFD; // a lone surrogate
            }
            if (c == '"' || c == '\\') {
                *m_p++ = '\\';
                *m_p++ = static_cast<char>(c);
            } else if (c < 0x20) {
                raw("\\u00");
                *m_p++ = HexPairs[c][0];
                *m_p++ = HexPairs[c][1];
            } else if (c < 0x80) {
                *m_p++ = static_cast<char>(c);
            } else if (c < 0x800) {
                *m_p++ = static_cast<char>(0xC0 | (c >> 6));
                *m_p++ = static_cast<char>(0x80 | (c & 0x3F));
            } else if (c < 0x10000) {
                *m_p++ = static_cast<char>(0xE0 | (c >> 12));
                *m_p++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
                *m_p++ = static_cast<char>(0x80 | (c & 0x3F));
            } else {
                *m_p++ = static_cast<char>(0xF0 | (c >> 18));
                *m_p++ = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
                *m_p++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
                *m_p++ = static_cast<char>(0x80 | (c & 0x3F));
            }
        }
        *m_p++ = '"';
    }
    template <typename T> void number(T value) { m_p = std::to_chars(m_p, m_p + 32, value).ptr; }
    void value(double v) { m_p = writeJsonNumber(m_p, v); }

private:
    char* m_p;
};

constexpr std::array<char, 200> decimalPairs()
{
    std::array<char, 200> pairs{};
    for (int i = 0; i < 100; ++i) {
        pairs[size_t(2 * i)] = static_cast<char>('0' + i / 10);
        pairs[size_t(2 * i + 1)] = static_cast<char>('0' + i % 10);
    }
    return pairs;
}
constexpr std::array<char, 200> DecimalPairs = decimalPairs();

// Exactly eight digits, leading zeros included.
void writeEightDigits(char* out, quint32 value)
{
    const quint32 high = value / 10000;
    const quint32 low = value % 10000;
    std::memcpy(out, &DecimalPairs[2 * (high / 100)], 2);
    std::memcpy(out + 2, &DecimalPairs[2 * (high % 100)], 2);
    std::memcpy(out + 4, &DecimalPairs[2 * (low / 100)], 2);
    std::memcpy(out + 6, &DecimalPairs[2 * (low % 100)], 2);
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
        writeEightDigits(out, static_cast<quint32>(high - quint64(top) * 100000000));
        out += 8;
    } else {
        out = writeDigits(out, high);
    }
    writeEightDigits(out, low);
    return out + 8;
}

#ifdef __SIZEOF_INT128__
__extension__ using u128 = unsigned __int128;

constexpr std::array<u128, 23> powersOfTen()
{
    std::array<u128, 23> powers{};
    u128 p = 1;
    for (u128& power : powers) {
        power = p;
        p *= 10;
    }
    return powers;
}
constexpr std::array<u128, 23> PowersOfTen = powersOfTen();

// The shortest digits of a magnitude that has no short decimal, worked out exactly with 128-bit
// integers: the digits std::to_chars chooses, for magnitudes from about 1e-6 up to 2^53 that lie
// inside one decade together with every number that reads back as them. Nothing elsewhere.
//
// Every decimal between the magnitude's neighbours' midpoints reads back as the magnitude (the
// midpoints themselves too when its mantissa is even). Scaled by 10^k so that the magnitude has 17
// digits before the point, those decimals are the integers L..H. The shortest of them are the
// multiples of the highest power of ten 10^j that has a multiple there; of these, the one nearest
// the magnitude is taken, a tie going to the even one.
std::optional<ShortDecimal> shortestDigits(double magnitude)
{
    const auto bits = std::bit_cast<quint64>(magnitude);
    const int biased = static_cast<int>(bits >> 52);
    const quint64 fraction = bits & ((quint64(1) << 52) - 1);
    // Subnormals, infinities and NaN, and powers of two, whose lower neighbour is nearer than
    // the upper one, are left to std::to_chars.
    if (biased == 0 || biased == 0x7FF || fraction == 0)
        return std::nullopt;
    const quint64 mantissa = fraction | (quint64(1) << 52);
    const int exponent = biased - 1075; // magnitude = mantissa * 2^exponent
    if (exponent >= 0)
        return std::nullopt;
    const int shift = 1 - exponent; // magnitude = 2 * mantissa / 2^shift
    if (shift > 100)
        return std::nullopt; // below about 1e-15
    // floor(log10(magnitude)) is floor((exponent + 52) * log10(2)) or one more.
    int k = 16 - ((exponent + 52) * 78913 >> 18);
    u128 scaled = 0; // 2 * mantissa * 10^k: the magnitude * 10^k, times 2^shift
    for (;;) {
        if (k < 0 || k >= int(PowersOfTen.size()))
            return std::nullopt;
        scaled = u128(2 * mantissa) * PowersOfTen[size_t(k)];
        if ((scaled >> shift) < 100000000000000000ULL)
            break;
        --k;
    }
    const u128 mask = (u128(1) << shift) - 1;
    const u128 gap = PowersOfTen[size_t(k)]; // half the distance to a neighbour, times 2^shift
    const bool midpointsReadBack = mantissa % 2 == 0;
    const u128 low = scaled - gap;
    const u128 high = scaled + gap;
    const auto L = quint64(low >> shift) + ((low & mask) == 0 && midpointsReadBack ? 0 : 1);
    const auto H = quint64(high >> shift) - ((high & mask) == 0 && !midpointsReadBack ? 1 : 0);
    if (L < 10000000000000000ULL || H >= 100000000000000000ULL)
        return std::nullopt;

    // Drop digits while a multiple of the next power of ten lies in L..H, keeping the bounds and
    // the magnitude in units of the digits kept: the divisions are by the constant 10.
    const u128 rest = scaled & mask; // the magnitude's fraction below 1, times 2^shift
    quint64 down = quint64(scaled >> shift);
    quint64 lowest = L;
    quint64 highest = H;
    int lastDropped = 0;
    bool belowLastDropped = rest != 0; // something other than 0 lies below the last digit dropped
    int j = 0;
    while (j < 16 && (lowest + 9) / 10 <= highest / 10) {
        lowest = (lowest + 9) / 10;
        highest /= 10;
        belowLastDropped = belowLastDropped || lastDropped != 0;
        lastDropped = static_cast<int>(down % 10);
        down /= 10;
        ++j;
    }
    // Where the magnitude lies beyond down, against half a unit: -1 below, 0 exactly, 1 above.
    int beyondHalf = 0;
    if (j == 0) {
        const u128 half = u128(1) << (shift - 1);
        beyondHalf = rest < half ? -1 : rest > half ? 1 : 0;
    } else {
        beyondHalf = lastDropped < 5 ? -1 : lastDropped > 5 || belowLastDropped ? 1 : 0;
    }
    const bool up = beyondHalf > 0 || (beyondHalf == 0 && down % 2 == 1);
    const quint64 digits = std::clamp(down + (up ? 1 : 0), lowest, highest);
    const int decimals = k - j;
    if (decimals < 0)
        return std::nullopt;
    return ShortDecimal{digits, decimals};
}
#endif

// Room for the fixed parts and 95 numbers of at most 32 characters each.
constexpr qsizetype FixedRecordSize = 128 + FieldCount * 33;
constexpr qsizetype ChunkSize = 1 << 18;

// A finite number that writeJsonNumber's whole-number path does not write.
Q_NEVER_INLINE char* writeOtherNumber(char* out, double value)
{
    std::optional<ShortDecimal> decimal = shortDecimal(std::fabs(value));
#ifdef __SIZEOF_INT128__
    if (!decimal)
        decimal = shortestDigits(std::fabs(value));
#endif
    if (!decimal || value == 0)
        return std::to_chars(out, out + 32, value).ptr;
    // Most values are short decimals: write them the way std::to_chars would, in fixed or
    // exponent form, whichever is shorter, fixed on a tie. The text is put together in a buffer of
    // its own with copies of a fixed size, which the compiler makes a few moves, and goes out in
    // one copy of the 32 bytes out has room for; it is at most 24 characters long.
    char digits[48]; // at most 20 digits, and room for the fixed-size copies from them
    const int length = static_cast<int>(writeDigits(digits, decimal->digits) - digits);
    const int decimals = decimal->decimals;
    int significant = length;
    while (significant > 1 && digits[significant - 1] == '0')
        --significant;
    const int exponent = length - 1 - decimals;
    const int fixedLength = decimals == 0 ? length : decimals < length ? length + 1 : decimals + 2;
    const int exponentLength = significant + (significant > 1 ? 1 : 0) + 4;
    constexpr size_t Copy = 24; // more than any part of the text
    char text[80];
    char* p = text;
    if (value < 0)
        *p++ = '-';
    if (fixedLength > exponentLength) {
        *p++ = digits[0];
        if (significant > 1) {
            *p++ = '.';
            std::memcpy(p, digits + 1, Copy);
            p += significant - 1;
        }
        *p++ = 'e';
        *p++ = exponent < 0 ? '-' : '+';
        const int magnitude = std::abs(exponent);
        *p++ = static_cast<char>('0' + magnitude / 10);
        *p++ = static_cast<char>('0' + magnitude % 10);
    } else if (decimals == 0) {
        std::memcpy(p, digits, Copy);
        p += length;
    } else if (decimals < length) {
        std::memcpy(p, digits, Copy);
        p += length - decimals;
        *p++ = '.';
        std::memcpy(p, digits + length - decimals, Copy);
        p += decimals;
    } else {
        *p++ = '0';
        *p++ = '.';
        std::memset(p, '0', Copy);
        p += decimals - length;
        std::memcpy(p, digits, Copy);
        p += length;
    }
    std::memcpy(out, text, 32);
    return out + (p - text);
}


} // namespace

char* writeJsonNumber(char* out, double value)
{
    // Most fields are whole numbers, and a whole number that does not end in 0 (or is below
    // 100000) has no shorter text than its digits. The rest is left to a function of its own, so
    // that this common path stays small.
    if (value > -1e15 && value < 1e15) {
        const auto whole = static_cast<qint64>(value);
        if (static_cast<double>(whole) == value) {
            if (whole > 0 && whole < 100) {
                // Most fields are small counts: one or two digits from the table.
                const char* pair = &DecimalPairs[static_cast<size_t>(2 * whole)];
                if (whole >= 10)
                    *out++ = pair[0];
                *out++ = pair[1];
                return out;
            }
            if ((whole != 0 || !std::signbit(value)) && (whole % 10 != 0 || (whole > -100000 && whole < 100000)))
                return std::to_chars(out, out + 32, whole).ptr;
        }
    } else if (!std::isfinite(value)) {
        std::memcpy(out, "null", 4);
        return out + 4;
    }
    return writeOtherNumber(out, value);
}


void appendJsonLine(QByteArray& text, int recordNumber, const BeaconRecord& record)
{
    const QString& file = record.fileName;
    const QString& timeText = record.timeText;
    const QString& icao = record.icaoText;
    // A character may grow to six bytes when escaped.
    const qsizetype used = text.size();
    text.resize(used + FixedRecordSize + 6 * (file.size() + timeText.size() + icao.size()));

    Writer w(text.data() + used);
    w.raw("{\"record\":");
    w.number(recordNumber);
    w.raw(",\"file\":");
    w.string(file);
    w.raw(",\"time\":");
    w.number(record.beaconTime);
    w.raw(",\"timeText\":");
    w.string(timeText);
    w.raw(",\"icao\":");
    w.string(icao);
    w.raw(",\"values\":[");
    for (size_t i = 0; i < record.values.size(); ++i) {
        if (i > 0)
            w.raw(",");
        w.value(record.values[i]);
    }
    w.raw("]}\n");
    text.resize(w.end() - text.constData());
}

JsonLinesWriter::JsonLinesWriter(QIODevice& device) : m_device(device)
{
    m_chunk.reserve(ChunkSize + FixedRecordSize);
}

void JsonLinesWriter::add(int n, const BeaconRecord& record)
{
    appendJsonLine(m_chunk, n, record);
    if (m_chunk.size() >= ChunkSize)
        flush();
}

void JsonLinesWriter::flush()
{
    m_ok = m_ok && m_device.write(m_chunk) == m_chunk.size();
    m_chunk.resize(0);
}

bool JsonLinesWriter::finish()
{
    flush();
    return m_ok;
}

bool writeJsonLines(const BeaconStore& store, QIODevice& device)
{
    JsonLinesWriter writer(device);
    for (int n = 1; n <= store.count(); ++n)
        writer.add(n, store.record(n));
    return writer.finish();
}

QByteArray jsonLinesText(const BeaconStore& store)
{
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    writeJsonLines(store, buffer);
    return out;
}

} // namespace tavrik
