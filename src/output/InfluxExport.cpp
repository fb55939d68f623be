#include "InfluxExport.h"

#include "JsonNumber.h"
#include "decode/BeaconStore.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

namespace tavrik {

namespace {

constexpr char Measurement[] = "tavrik1";

QByteArray panelName(Panel panel)
{
    switch (panel) {
    case Panel::Obc: return "obc";
    case Panel::Com: return "com";
    case Panel::Eps: return "eps";
    case Panel::Plovir: return "plovir";
    case Panel::Hub: return "hub";
    case Panel::Adcs: return "adcs";
    case Panel::None: break;
    }
    return "beacon";
}

// Lower-case words of letters and digits joined by "_"; "+" and "-" are words of their own, so that
// "Panel X+ Temp" and "Panel X- Temp" stay apart.
QByteArray snakeCase(std::string_view caption)
{
    QByteArray key;
    bool gap = false;
    auto word = [&](const char* text) {
        if (!key.isEmpty())
            key += '_';
        key += text;
        gap = true;
    };
    for (char c : caption) {
        const char lower = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
        if ((lower >= 'a' && lower <= 'z') || (lower >= '0' && lower <= '9')) {
            if (gap && !key.isEmpty())
                key += '_';
            key += lower;
            gap = false;
        } else if (c == '+') {
            word("plus");
        } else if (c == '-') {
            word("minus");
        } else {
            gap = true;
        }
    }
    return key;
}

std::array<QByteArray, FieldCount> makeFieldKeys()
{
    std::array<QByteArray, FieldCount> keys;
    for (const FieldDef& field : FieldTable)
        keys[static_cast<size_t>(field.index)] = snakeCase(field.caption);
    // A caption that several panels use gets the panel's name in front, on every field that has it.
    std::array<QByteArray, FieldCount> unique = keys;
    for (size_t i = 0; i < keys.size(); ++i)
        if (std::count(keys.begin(), keys.end(), keys[i]) > 1)
            unique[i] = panelName(FieldTable[i].panel) + '_' + keys[i];
    return unique;
}

// A field's key followed by "=", in room of a fixed size.
struct FieldKey
{
    static constexpr size_t Room = 40;
    std::array<char, Room> text{};
    int size = 0;
};

// Writes straight into a buffer that has been made large enough for one line.
class LineWriter
{
public:
    explicit LineWriter(char* p) : m_p(p) {}
    char* end() const { return m_p; }

    void raw(QByteArrayView text)
    {
        if (text.isEmpty())
            return;
        std::memcpy(m_p, text.data(), static_cast<size_t>(text.size()));
        m_p += text.size();
    }
    void raw(char c) { *m_p++ = c; }
    // A field's key and "=": all of its room is copied, which is quicker than copying its length,
    // and what lies beyond is written over.
    void key(const FieldKey& key)
    {
        std::memcpy(m_p, key.text.data(), FieldKey::Room);
        m_p += key.size;
    }
    template <typename T> void number(T value) { m_p = std::to_chars(m_p, m_p + 32, value).ptr; }
    // A float field: most values are whole numbers, whose digits alone are a float in the line
    // protocol and are much quicker to write than the shortest text of a double. The others get
    // the shortest text, as std::to_chars writes it, from the JSON export's number writer.
    void floatNumber(double value)
    {
        // The round trip through an integer tells a whole number with two conversions, where
        // std::trunc is a call on the baseline instruction set.
        const bool inRange = value > -1e15 && value < 1e15;
        const qint64 whole = inRange ? static_cast<qint64>(value) : 0;
        if (inRange && static_cast<double>(whole) == value && (whole != 0 || !std::signbit(value)))
            number(whole);
        else
            m_p = writeJsonNumber(m_p, value);
    }
    // A string field value: quotes and backslashes get a backslash in front.
    void string(const QString& text)
    {
        *m_p++ = '"';
        for (QChar qc : text) {
            const char16_t c = qc.unicode();
            if (c == '"' || c == '\\')
                *m_p++ = '\\';
            *m_p++ = c < 0x80 ? static_cast<char>(c) : '?';
        }
        *m_p++ = '"';
    }

private:
    char* m_p;
};

// Room for the measurement, the timestamp and the 95 fields with keys of at most 32 characters and
// values of at most 32 characters each, and for the room of the last key copied whole.
constexpr qsizetype FixedLineSize = 64 + FieldCount * 66 + FieldKey::Room;

} // namespace

const std::array<QByteArray, FieldCount>& influxFieldKeys()
{
    static const std::array<QByteArray, FieldCount> keys = makeFieldKeys();
    return keys;
}

QByteArray influxKey(QByteArrayView text)
{
    QByteArray out;
    out.reserve(text.size());
    for (char c : text) {
        if (c == ',' || c == '=' || c == ' ')
            out += '\\';
        out += c;
    }
    return out;
}

InfluxTags influxTags(const QStringList& keyValues)
{
    std::vector<std::pair<QString, QString>> tags;
    for (const QString& keyValue : keyValues) {
        const qsizetype equals = keyValue.indexOf(QLatin1Char('='));
        const QString key = keyValue.left(equals);
        const QString value = equals < 0 ? QString() : keyValue.mid(equals + 1);
        const auto bad = [&](const char* why) {
            return InfluxTags{{}, QStringLiteral("--influx-tag %1: %2.").arg(keyValue, QLatin1String(why))};
        };
        if (equals < 0)
            return bad("not KEY=VALUE");
        if (key.isEmpty() || value.isEmpty())
            return bad("the key and the value cannot be empty");
        if (std::any_of(keyValue.begin(), keyValue.end(), [](QChar c) { return c.category() == QChar::Other_Control; }))
            return bad("a control character cannot be part of a tag");
        if (key.endsWith(QLatin1Char('\\')) || value.endsWith(QLatin1Char('\\')))
            return bad("a key or value cannot end with a backslash");
        if (std::any_of(tags.begin(), tags.end(), [&](const auto& tag) { return tag.first == key; }))
            return bad("the key is given twice");
        tags.emplace_back(key, value);
    }
    // InfluxDB takes tags sorted by key fastest.
    std::sort(tags.begin(), tags.end(),
              [](const auto& a, const auto& b) { return a.first.toUtf8() < b.first.toUtf8(); });
    InfluxTags result;
    for (const auto& [key, value] : tags)
        result.text += ',' + influxKey(key.toUtf8()) + '=' + influxKey(value.toUtf8());
    return result;
}

void appendInfluxLine(QByteArray& text, const BeaconRecord& record, QByteArrayView tags)
{
    static const QByteArray measurement = influxKey(Measurement);
    static const std::array<FieldKey, FieldCount> keys = [] {
        std::array<FieldKey, FieldCount> escaped;
        for (size_t i = 0; i < escaped.size(); ++i) {
            const QByteArray key = influxKey(influxFieldKeys()[i]) + '=';
            // Keys are at most 32 characters long (see FixedLineSize).
            escaped[i].size = static_cast<int>(std::min<qsizetype>(key.size(), FieldKey::Room));
            std::memcpy(escaped[i].text.data(), key.constData(), static_cast<size_t>(escaped[i].size));
        }
        return escaped;
    }();
    const qsizetype used = text.size();
    text.resize(used + FixedLineSize + tags.size() + 2 * record.icaoText.size());

    LineWriter w(text.data() + used);
    w.raw(measurement);
    w.raw(tags);
    char separator = ' ';
    for (const FieldDef& field : FieldTable) {
        const double value = record.values[static_cast<size_t>(field.index)];
        if (field.shownAs != ShownAs::IcaoText && !std::isfinite(value))
            continue;
        w.raw(separator);
        separator = ',';
        w.key(keys[static_cast<size_t>(field.index)]);
        switch (field.shownAs) {
        case ShownAs::Number: w.floatNumber(value); break;
        case ShownAs::Hex:
        case ShownAs::TimeText:
            w.number(static_cast<qint64>(value));
            w.raw('i');
            break;
        case ShownAs::IcaoText: w.string(record.icaoText); break;
        }
    }
    w.raw(' ');
    w.number(record.beaconTime);
    w.raw('\n');
    text.resize(w.end() - text.constData());
}

} // namespace tavrik
