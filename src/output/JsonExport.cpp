/*
 * Writes beacon records as JSON Lines straight onto the end of a QByteArray. Each append first
 * grows the array by an upper bound on what it can write. A Writer then fills that room through a
 * raw pointer, and the array is cut back to the bytes written. The bound allows six bytes per
 * UTF-16 unit for strings and 32 per number, so no Writer call checks for room. Numbers go through
 * writeJsonNumber; strings are escaped and turned into UTF-8 here.
 */
#include "JsonExport.h"

#include "JsonNumber.h"
#include "decode/BeaconStore.h"
#include "decode/HexText.h"

#include <array>
#include <charconv>
#include <cstring>

namespace tavrik {

namespace {

// The ASCII characters a JSON string holds as they are: all but the control characters, the
// quote and the backslash.
constexpr std::array<bool, 128> plainCharacters()
{
    std::array<bool, 128> plain{};
    for (size_t c = 0x20; c < 0x80; ++c)
        plain[c] = c != '"' && c != '\\';
    return plain;
}
constexpr std::array<bool, 128> PlainCharacters = plainCharacters();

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
            // Plain ASCII, the common case, is copied with one table lookup before any surrogate
            // or escape test.
            if (c < 0x80 && PlainCharacters[c]) {
                *m_p++ = static_cast<char>(c);
                continue;
            }
            // A high surrogate followed by a low one is one code point: 0xD83D then 0xDE00 gives
            // 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, written below as four bytes.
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
                // Six bytes in all, the most any single UTF-16 unit takes, which is where the
                // six-per-character bound comes from.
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
    // to_chars gets 32 bytes, the room FixedRecordSize allows for each number.
    template <typename T> void number(T value) { m_p = std::to_chars(m_p, m_p + 32, value).ptr; }
    void value(double v) { m_p = writeJsonNumber(m_p, v); }
    void bytes(QByteArrayView b)
    {
        std::memcpy(m_p, b.data(), static_cast<size_t>(b.size()));
        m_p += b.size();
    }

private:
    char* m_p;
};

// Room for the fixed parts and 95 numbers of at most 32 characters each.
constexpr qsizetype FixedRecordSize = 128 + FieldCount * 33;

} // namespace

void appendJsonString(QByteArray& text, const QString& value)
{
    const qsizetype used = text.size();
    // Two quotes plus at most six bytes per UTF-16 unit.
    text.resize(used + 2 + 6 * value.size());
    Writer w(text.data() + used);
    w.string(value);
    text.resize(w.end() - text.constData());
}

void appendJsonLine(QByteArray& text, int recordNumber, const BeaconRecord& record, QByteArrayView members)
{
    const QString& file = record.fileName;
    const QString& timeText = record.timeText;
    const QString& icao = record.icaoText;
    // A character may grow to six bytes when escaped.
    const qsizetype used = text.size();
    // members is copied as it is, so its size is added once; the extra 1 covers the comma before
    // it.
    text.resize(used + FixedRecordSize + 6 * (file.size() + timeText.size() + icao.size()) + members.size() + 1);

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
    // Values are separated by commas only, so an empty array would give "[]".
    for (size_t i = 0; i < record.values.size(); ++i) {
        if (i > 0)
            w.raw(",");
        w.value(record.values[i]);
    }
    w.raw("]");
    if (!members.isEmpty()) {
        w.raw(",");
        w.bytes(members);
    }
    w.raw("}\n");
    // Cuts the array back from the bound to the bytes actually written.
    text.resize(w.end() - text.constData());
}

QByteArray jsonLinesText(const BeaconStore& store)
{
    QByteArray out;
    // Records are numbered 1 to count, the same numbers that store.record takes.
    for (int n = 1; n <= store.count(); ++n)
        appendJsonLine(out, n, store.record(n));
    return out;
}

} // namespace tavrik
