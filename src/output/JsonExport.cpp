#include "JsonExport.h"

#include "decode/BeaconStore.h"

#include <charconv>
#include <cmath>

namespace tavrik {

namespace {

void appendString(QByteArray& out, const QString& text)
{
    out += '"';
    for (char c : text.toUtf8()) {
        const auto u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (u < 0x20) {
            static constexpr char hex[] = "0123456789abcdef";
            out += "\\u00";
            out += hex[u >> 4];
            out += hex[u & 15];
        } else {
            out += c;
        }
    }
    out += '"';
}

template <typename T>
void appendNumber(QByteArray& out, T value)
{
    char buf[32];
    const auto end = std::to_chars(buf, buf + sizeof buf, value).ptr;
    out.append(buf, end - buf);
}

} // namespace

QByteArray jsonLinesText(const BeaconStore& store)
{
    QByteArray out;
    out.reserve(qsizetype(store.count()) * 1200);
    for (int n = 1; n <= store.count(); ++n) {
        const BeaconRecord& record = store.record(n);
        out += "{\"record\":";
        appendNumber(out, n);
        out += ",\"file\":";
        appendString(out, record.fileName);
        out += ",\"time\":";
        appendNumber(out, record.beaconTime);
        out += ",\"timeText\":";
        appendString(out, record.timeText);
        out += ",\"icao\":";
        appendString(out, record.icaoText);
        out += ",\"values\":[";
        for (size_t i = 0; i < record.values.size(); ++i) {
            if (i > 0)
                out += ',';
            if (std::isfinite(record.values[i]))
                appendNumber(out, record.values[i]);
            else
                out += "null";
        }
        out += "]}\n";
    }
    return out;
}

} // namespace tavrik
