/*
 * Checks findBeaconInFrame, which takes a frame's bytes and whether they came as a KISS frame, and
 * returns the wrapping form around a 216-byte beacon with the offset where the beacon starts, or
 * nothing. One patterned beacon is wrapped by the helpers below into each accepted form, then
 * broken, stacked or cut so it must be refused. The two CRC functions are also checked against
 * their known check values.
 */
#include "mission/FrameForms.h"

#include <QByteArray>

#include <gtest/gtest.h>

#include <optional>

using namespace tavrik;

namespace {

QByteArray beacon()
{
    // Each byte is i*7+3 cut to 8 bits (3, 10, 17, ...), so neighbouring bytes differ and a
    // flipped byte always changes the content.
    QByteArray bytes(216, '\0');
    for (int i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>(i * 7 + 3);
    return bytes;
}

QByteArray withCrc16(const QByteArray& bytes)
{
    const quint16 crc = crc16X25(bytes);
    // The CRC-16 goes low byte first, turning 216 bytes into 218.
    return bytes + char(crc & 0xFF) + char(crc >> 8);
}

// High byte first is the accepted order; the low-byte-first variant exists only to show that order
// is refused.
QByteArray withCrc32C(const QByteArray& bytes, bool highByteFirst = true)
{
    const quint32 crc = crc32C(bytes);
    if (!highByteFirst)
        return bytes + char(crc) + char(crc >> 8) + char(crc >> 16) + char(crc >> 24);
    return bytes + char(crc >> 24) + char(crc >> 16) + char(crc >> 8) + char(crc);
}

// An AX.25 UI header from one callsign to another, SSIDs 0 (bits 0x60 set, as stations send them).
QByteArray ax25Header(const char* to = "CQ    ", const char* from = "QX0ZZ ", quint8 control = 0x03)
{
    QByteArray header;
    for (const char* call : {to, from}) {
        for (int i = 0; i < 6; ++i)
            header += char(call[i] << 1);
        header += char(0x60);
    }
    // Byte 13 is the second address's SSID byte, and bit 0 there marks the last address; two
    // 7-byte addresses plus control and PID make the 16 bytes before the beacon.
    header[13] = char(header[13] | 1);
    return header + char(control) + char(0xF0);
}

QByteArray flipped(QByteArray bytes, qsizetype at)
{
    // Flips only bit 0 of the byte at the given index.
    bytes[at] = char(bytes[at] ^ 0x01);
    return bytes;
}

} // namespace

TEST(FrameForms, EachFormIsTakenOnlyWhenItChecksAndAlone)
{
    const QByteArray b = beacon();
    const char kiss0 = 0x00, kissPort1 = 0x10, kissCommand = 0x01;
    struct Case
    {
        const char* what;
        QByteArray frame;
        bool kiss;
        std::optional<BeaconInFrame> found;
    };
    // Offsets count the wrapping bytes before the beacon: the KISS type byte or length byte gives
    // 1, the AX.25 header 16. Flipping byte 217 hits the CRC-16's high byte, 219 the CRC-32C's
    // last byte, and byte 5 changes the beacon under an otherwise good CRC-16.
    const Case cases[] = {
        {"the beacon", b, false, BeaconInFrame{FrameForm::Beacon, 0}},
        {"a KISS frame of port 0", kiss0 + b, true, BeaconInFrame{FrameForm::Beacon, 1}},
        {"CRC-16", withCrc16(b), false, BeaconInFrame{FrameForm::Crc16X25, 0}},
        {"CRC-16 in KISS", kiss0 + withCrc16(b), true, BeaconInFrame{FrameForm::Crc16X25, 1}},
        {"CRC-16 wrong", flipped(withCrc16(b), 217), false, std::nullopt},
        {"CRC-16 over changed bytes", flipped(withCrc16(b), 5), false, std::nullopt},
        {"CRC-32C", withCrc32C(b), false, BeaconInFrame{FrameForm::Crc32C, 0}},
        {"CRC-32C wrong", flipped(withCrc32C(b), 219), false, std::nullopt},
        {"CRC-32C low byte first", withCrc32C(b, false), false, std::nullopt},
        {"length byte", char(216) + b, false, BeaconInFrame{FrameForm::LengthByte, 1}},
        {"length byte wrong", char(215) + b, false, std::nullopt},
        {"AX.25 UI header", ax25Header() + b, false, BeaconInFrame{FrameForm::Ax25Header, 16}},
        {"AX.25 header, I frame", ax25Header("CQ    ", "QX0ZZ ", 0x00) + b, false, std::nullopt},
        {"AX.25 header, lower-case callsign", ax25Header("cq    ") + b, false, std::nullopt},
        {"AX.25 header without its last-address bit", flipped(ax25Header(), 13) + b, false, std::nullopt},
        {"KISS port 1", kissPort1 + b, true, BeaconInFrame{FrameForm::KissPort, 1}},
        {"KISS command frame", kissCommand + b, true, std::nullopt},
        {"a text log's 217 bytes are no KISS frame", kissPort1 + b, false, std::nullopt},
        {"length byte and CRC-16", withCrc16(char(216) + b), false, std::nullopt},
        {"AX.25 header and CRC-16", withCrc16(ax25Header() + b), false, std::nullopt},
        {"KISS port 1 and a length byte", kissPort1 + (char(216) + b), true, std::nullopt},
        {"KISS port 1 and CRC-16", kissPort1 + withCrc16(b), true, std::nullopt},
        {"too short", b.first(215), false, std::nullopt},
        {"empty KISS frame", QByteArray(), true, std::nullopt},
    };
    // The same bytes can pass or fail depending on the KISS flag: 0x10 plus the beacon is port 1
    // as KISS but nothing as plain bytes.
    for (const Case& c : cases)
        EXPECT_EQ(findBeaconInFrame(c.frame, c.kiss), c.found) << c.what;
}

TEST(FrameForms, CrcCheckValues)
{
    EXPECT_EQ(crc16X25("123456789"), 0x906E);
    EXPECT_EQ(crc32C("123456789"), 0xE3069283);
}
