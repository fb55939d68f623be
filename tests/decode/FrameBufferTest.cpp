/*
 * Checks that bytes set on a FrameBuffer come back through the free reader functions as big-endian
 * numbers. Only positions 1 to 512 are kept. The integer readers give no value when any byte they
 * need is missing. readF32BE returns a plain double and reads a missing byte as zero.
 */
#include "decode/FrameBuffer.h"

#include "../QtPrinters.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace tavrik;

namespace {

// Fills consecutive positions from position onward; position 100 with two bytes sets 100 and 101
// and leaves every other position empty.
FrameBuffer bufferWith(int position, std::vector<quint8> bytes)
{
    FrameBuffer buffer;
    for (size_t i = 0; i < bytes.size(); ++i)
        buffer.set(position + qint64(i), bytes[i]);
    return buffer;
}

} // namespace

TEST(FrameBuffer, ReadersAreBigEndianAndOnlyS16S32AreSigned)
{
    struct Case
    {
        std::vector<quint8> bytes;
        // All integer readers share this signature, returning an optional, so one table can mix
        // them; EXPECT_EQ against a double fails if the optional is empty.
        std::optional<double> (*reader)(const FrameBuffer&, int);
        double expected;
    } cases[] = {
        {{0xFF, 0x9C}, readU16BE, 65436},
        {{0xFF, 0x9C}, readS16BE, -100},
        {{0x12, 0x34}, readU16BE, 0x1234},
        {{0x80, 0x00, 0x00, 0x00}, readS32BE, -2147483648.0},
        {{0xFF, 0xFF, 0xFF, 0xFE}, readS32BE, -2},
        {{0x5A, 0x35, 0xF5, 0x22}, readS32BE, 1513485602},
        {{0xC8}, readU8, 200},
    };
    for (const Case& c : cases) {
        const FrameBuffer buffer = bufferWith(100, c.bytes);
        // The expected value is streamed because the cases carry no names; FF 9C gives 65436
        // unsigned and 65436 - 65536 = -100 signed.
        EXPECT_EQ(c.reader(buffer, 100), c.expected) << c.expected;
    }
}

TEST(FrameBuffer, F32IsIeeeSingleWithTheFirstByteMostSignificant)
{
    EXPECT_EQ(readF32BE(bufferWith(7, {0x3F, 0x80, 0x00, 0x00}), 7), 1.0);
    EXPECT_EQ(readF32BE(bufferWith(7, {0xC2, 0x28, 0x00, 0x00}), 7), -42.0);
    // Compared with 0.1f widened to double, not with 0.1, since the reader decodes a
    // single-precision value exactly.
    EXPECT_EQ(readF32BE(bufferWith(7, {0x3D, 0xCC, 0xCC, 0xCD}), 7), double(0.1f));
    // NaN never equals itself, so this case is checked with isnan rather than EXPECT_EQ.
    EXPECT_TRUE(std::isnan(readF32BE(bufferWith(7, {0x7F, 0xC0, 0x00, 0x00}), 7)));
}

TEST(FrameBuffer, PositionsOutsideOneTo512AreDroppedOrFail)
{
    FrameBuffer buffer;
    buffer.set(0, 1);
    buffer.set(513, 1);
    buffer.set(-5, 1);
    // 512 is the last position kept.
    buffer.set(512, 0x3F);
    EXPECT_FALSE(buffer.at(0).has_value());
    EXPECT_FALSE(buffer.at(513).has_value());
    EXPECT_EQ(buffer.at(512), 0x3F);
    // A 16-bit read at 512 needs position 513, which set dropped, so it has no value; likewise 510
    // to 513 for the 32-bit read.
    EXPECT_FALSE(readU16BE(buffer, 512).has_value());
    EXPECT_FALSE(readS32BE(buffer, 510).has_value());
    EXPECT_FALSE(readU8(buffer, 0).has_value());
    // The single-precision reader counts a missing byte as 0: 3F 00 00 00 is 0.5.
    EXPECT_EQ(readF32BE(buffer, 512), 0.5);
}
