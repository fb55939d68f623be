#include "HexLine.h"

#include "decode/HexText.h"

namespace tavrik {

void writeHexLine(QString& out, const quint8* bytes, qsizetype count, const QString* timePrefix)
{
    out.clear();
    if (timePrefix) {
        out += *timePrefix;
        out += QLatin1String(" | ");
    }
    const qsizetype start = out.size();
    out.resize(start + count * 3 + 2);
    char16_t* p = reinterpret_cast<char16_t*>(out.data()) + start;
    for (qsizetype i = 0; i < count; ++i) {
        const auto& hex = HexPairs[bytes[i]];
        p[0] = static_cast<char16_t>(hex[0]);
        p[1] = static_cast<char16_t>(hex[1]);
        p[2] = u' ';
        p += 3;
    }
    p[0] = u'\r';
    p[1] = u'\n';
}

} // namespace tavrik
