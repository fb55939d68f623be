#include "JsonExport.h"

#include "decode/BeaconStore.h"
#include "decode/HexText.h"
#include "decode/LocaleFormat.h"

#include <QBuffer>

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

// Room for the fixed parts and 95 numbers of at most 32 characters each.
constexpr qsizetype FixedRecordSize = 128 + FieldCount * 33;
constexpr qsizetype ChunkSize = 1 << 18;

} // namespace

char* writeJsonNumber(char* out, double value)
{
    // Most fields are whole numbers, and a whole number that does not end in 0 (or is below
    // 100000) has no shorter text than its digits.
    if (value > -1e15 && value < 1e15) {
        const auto whole = static_cast<qint64>(value);
        if (static_cast<double>(whole) == value && (whole != 0 || !std::signbit(value)) &&
            (whole % 10 != 0 || (whole > -100000 && whole < 100000)))
            return std::to_chars(out, out + 32, whole).ptr;
    } else if (!std::isfinite(value)) {
        std::memcpy(out, "null", 4);
        return out + 4;
    }
    const std::optional<ShortDecimal> decimal = shortDecimal(std::fabs(value));
    if (!decimal || value == 0)
        return std::to_chars(out, out + 32, value).ptr;
    // Most values are short decimals: write them the way std::to_chars would, in fixed or
    // exponent form, whichever is shorter, fixed on a tie.
    char digits[20];
    const int length = static_cast<int>(std::to_chars(digits, digits + sizeof digits, decimal->digits).ptr - digits);
    const int decimals = decimal->decimals;
    int significant = length;
    while (significant > 1 && digits[significant - 1] == '0')
        --significant;
    const int exponent = length - 1 - decimals;
    const int fixedLength = decimals == 0 ? length : decimals < length ? length + 1 : decimals + 2;
    const int exponentLength = significant + (significant > 1 ? 1 : 0) + 4;
    if (value < 0)
        *out++ = '-';
    if (fixedLength > exponentLength) {
        *out++ = digits[0];
        if (significant > 1) {
            *out++ = '.';
            std::memcpy(out, digits + 1, static_cast<size_t>(significant - 1));
            out += significant - 1;
        }
        *out++ = 'e';
        *out++ = exponent < 0 ? '-' : '+';
        const int magnitude = std::abs(exponent);
        *out++ = static_cast<char>('0' + magnitude / 10);
        *out++ = static_cast<char>('0' + magnitude % 10);
    } else if (decimals == 0) {
        std::memcpy(out, digits, static_cast<size_t>(length));
        out += length;
    } else if (decimals < length) {
        std::memcpy(out, digits, static_cast<size_t>(length - decimals));
        out += length - decimals;
        *out++ = '.';
        std::memcpy(out, digits + length - decimals, static_cast<size_t>(decimals));
        out += decimals;
    } else {
        *out++ = '0';
        *out++ = '.';
        std::memset(out, '0', static_cast<size_t>(decimals - length));
        out += decimals - length;
        std::memcpy(out, digits, static_cast<size_t>(length));
        out += length;
    }
    return out;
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
