/*
 * Reads a big-endian float at a position, straight from memory when all four positions exist, else
 * byte by byte with absent bytes as 0.
 */
#include "FrameBuffer.h"

#include <bit>
#include <cstring>

namespace tavrik {

double readF32BE(const FrameBuffer& buffer, int position)
{
    if (position >= 1 && position <= FrameBuffer::Size - 3)
        return std::bit_cast<float>(bigEndian32(buffer.data() + position));
    quint32 bits = 0;
    for (int i = 0; i < 4; ++i)
        bits = (bits << 8) | buffer.at(static_cast<qint64>(position) + i).value_or(0);
    return std::bit_cast<float>(bits);
}

} // namespace tavrik
