#include "FrameBuffer.h"

#include <bit>
#include <cstring>

namespace tavrik {

namespace {

// Copies n bytes starting at position into work in reverse order, so work[0] is the least
// significant byte. Fails when any byte lies outside the buffer.
bool reversed(const FrameBuffer& buffer, int position, int n, quint8* work)
{
    for (int i = 0; i < n; ++i) {
        auto byte = buffer.at(static_cast<qint64>(position) + n - 1 - i);
        if (!byte)
            return false;
        work[i] = *byte;
    }
    return true;
}

} // namespace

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

std::optional<double> readU8(const FrameBuffer& buffer, int position)
{
    auto byte = buffer.at(position);
    if (!byte)
        return std::nullopt;
    return *byte;
}

std::optional<double> readU16BE(const FrameBuffer& buffer, int position)
{
    quint8 work[2];
    if (!reversed(buffer, position, 2, work))
        return std::nullopt;
    return static_cast<qint32>(bytesToNumber(work, 1, 2, true));
}

std::optional<double> readS16BE(const FrameBuffer& buffer, int position)
{
    quint8 work[2];
    if (!reversed(buffer, position, 2, work))
        return std::nullopt;
    return static_cast<qint32>(bytesToNumber(work, 1, 2, false));
}

std::optional<double> readS32BE(const FrameBuffer& buffer, int position)
{
    quint8 work[4];
    if (!reversed(buffer, position, 4, work))
        return std::nullopt;
    return bytesToNumber(work, 1, 4, false);
}

double readF32BE(const FrameBuffer& buffer, int position)
{
    quint32 bits = 0;
    for (int i = 0; i < 4; ++i)
        bits = (bits << 8) | buffer.at(static_cast<qint64>(position) + i).value_or(0);
    return std::bit_cast<float>(bits);
}

} // namespace tavrik
