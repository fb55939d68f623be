#pragma once

#include <QByteArrayView>
#include <QString>

#include <array>

namespace tavrik {

// The two upper-case hex digits of every byte value: HexPairs[200] is {'C', '8'}. The ICAO text,
// the hex lines of the Hexdump tab and the escapes of the JSON export all read this one table.
inline constexpr std::array<std::array<char, 2>, 256> HexPairs = [] {
    constexpr char digits[] = "0123456789ABCDEF";
    std::array<std::array<char, 2>, 256> pairs{};
    for (int b = 0; b < 256; ++b)
        pairs[static_cast<size_t>(b)] = {digits[b >> 4], digits[b & 15]};
    return pairs;
}();

// The value of one hex digit, either case; -1 for any other character.
constexpr int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    c = static_cast<char>(c | 0x20);
    return c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
}

// Reads "0x1F", "&H10" or plain hex digits; the longest run of hex digits counts, so "00a0:" and
// "c8\r" read 160 and 200. No digit, or more than eight significant digits, reads 0.
qint32 parseHexText(QByteArrayView text);

} // namespace tavrik
