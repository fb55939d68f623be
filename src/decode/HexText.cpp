/*
 * Parses hex text, with an optional 0x or &H prefix, into a 32-bit value.
 */
#include "HexText.h"

namespace tavrik {

qint32 parseHexText(QByteArrayView text)
{
    if (text.size() >= 2) {
        const char a = text[0];
        // Clearing bit 0x20 turns 'x' and 'h' into 'X' and 'H', so both cases of each prefix
        // match.
        const char b = static_cast<char>(text[1] & ~0x20);
        if ((a == '0' && b == 'X') || (a == '&' && b == 'H'))
            text = text.sliced(2);
    }
    quint32 result = 0;
    int significant = 0;
    for (char c : text) {
        int digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else
            break;
        // Leading zeros are not counted, so "000000001A" still reads 26.
        if (result != 0 || digit != 0)
            ++significant;
        if (significant > 8)
            return 0;
        result = (result << 4) | static_cast<quint32>(digit);
    }
    // Eight digits above 7FFFFFFF wrap to negatives: "FFFFFFFF" reads -1.
    return static_cast<qint32>(result);
}

} // namespace tavrik
