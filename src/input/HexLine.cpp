/*
 * Formats one beacon's hex dump line into a buffer that the caller reuses.
 */
#include "HexLine.h"

#include "decode/HexText.h"

namespace tavrik {

void writeHexLine(QByteArray& out, const quint8* bytes, qsizetype count, const QString* timePrefix)
{
    out.resize(0); // keeps the room of the last line
    if (timePrefix) {
        out += timePrefix->toLatin1();
        out += " | ";
    }
    const qsizetype start = out.size();
    // Three characters per byte plus CR LF: two bytes take 8 characters after any prefix, written
    // in place rather than appended.
    out.resize(start + count * 3 + 2);
    char* p = out.data() + start;
    for (qsizetype i = 0; i < count; ++i) {
        const auto& hex = HexPairs[bytes[i]];
        p[0] = hex[0];
        p[1] = hex[1];
        p[2] = ' ';
        p += 3;
    }
    p[0] = '\r';
    p[1] = '\n';
}

} // namespace tavrik
