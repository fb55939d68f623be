#include "FrameBuffer.h"

#include <bit>
#include <cstring>

namespace tavrik {

double bytesToNumber(std::span<const quint8> bytes, int first, int last, bool unsignedFlag)
{
    const int highest = static_cast<int>(bytes.size());
    if (last <= 0)
        last = highest;
    if (first < 1 || first > highest || last > highest)
        return 0;
    double result = bytes[first - 1];
    double weight = 1;
    for (int k = first + 1; k <= last; ++k) {
        weight *= 256;
        const int byte = bytes[k - 1];
        if (k == last && byte >= 128 && !unsignedFlag)
            result += (byte - 256) * weight;
        else
            result += byte * weight;
    }
    return result;
}

double readF32BE(const FrameBuffer& buffer, int position)
{
    quint32 bits = 0;
    for (int i = 0; i < 4; ++i)
        bits = (bits << 8) | buffer.at(static_cast<qint64>(position) + i).value_or(0);
    return std::bit_cast<float>(bits);
}

} // namespace tavrik
