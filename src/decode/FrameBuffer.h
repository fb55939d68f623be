#pragma once

#include <QtGlobal>

#include <array>
#include <optional>

namespace tavrik {

// The bytes of the frame being decoded. Positions start at 1: a KISS frame's type byte stands at
// position 1 and its beacon byte k at k + 2; a gr-satellites packet's byte k stands at position k.
// The buffer is never cleared, so positions a frame does not write keep an earlier frame's bytes.
class FrameBuffer
{
public:
    static constexpr int Size = 512;

    // A write outside 1..512 is dropped.
    void set(qint64 position, quint8 value)
    {
        if (position >= 1 && position <= Size)
            m_bytes[static_cast<size_t>(position)] = value;
    }
    // The byte at a position, or nothing outside 1..512.
    std::optional<quint8> at(qint64 position) const
    {
        if (position < 1 || position > Size)
            return std::nullopt;
        return m_bytes[static_cast<size_t>(position)];
    }
    // Raw access for the hot paths: element p is position p. Element 0 is no position: a reader
    // that places a packet's byte k at position k keeps its byte 0 there, which no field reads
    // and only sinks that keep whole beacons (the mission archive) take.
    const quint8* data() const { return m_bytes.data(); }
    quint8* data() { return m_bytes.data(); }

private:
    std::array<quint8, Size + 1> m_bytes{};
};

// Big-endian values from raw bytes.
inline quint32 bigEndian16(const quint8* b)
{
    return quint32(b[0]) << 8 | b[1];
}
inline quint32 bigEndian32(const quint8* b)
{
    return quint32(b[0]) << 24 | quint32(b[1]) << 16 | quint32(b[2]) << 8 | b[3];
}

// Big-endian readers. Each returns nothing when a byte lies outside 1..512, except readF32BE,
// which counts such a byte as 0. Integer readers give exact integers; only readS16BE and
// readS32BE read two's complement.
inline std::optional<double> readU8(const FrameBuffer& buffer, int position)
{
    if (position < 1 || position > FrameBuffer::Size)
        return std::nullopt;
    return buffer.data()[position];
}

inline std::optional<double> readU16BE(const FrameBuffer& buffer, int position)
{
    if (position < 1 || position > FrameBuffer::Size - 1)
        return std::nullopt;
    return bigEndian16(buffer.data() + position);
}

inline std::optional<double> readS16BE(const FrameBuffer& buffer, int position)
{
    if (position < 1 || position > FrameBuffer::Size - 1)
        return std::nullopt;
    return static_cast<qint16>(bigEndian16(buffer.data() + position));
}

inline std::optional<double> readS32BE(const FrameBuffer& buffer, int position)
{
    if (position < 1 || position > FrameBuffer::Size - 3)
        return std::nullopt;
    return static_cast<qint32>(bigEndian32(buffer.data() + position));
}

double readF32BE(const FrameBuffer& buffer, int position);

} // namespace tavrik
