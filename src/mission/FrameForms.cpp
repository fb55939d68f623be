/*
 * Finds the 216-byte beacon inside the frames stations hand over. The frame's exact length selects
 * the one wrapping it could be, and that wrapping is then verified. Because each wrapping adds a
 * different number of bytes, at most one form can match. KISS frames have their type byte checked
 * first and are then read like any other frame. Both CRCs are table-driven, with the tables built
 * at compile time.
 */
#include "FrameForms.h"

#include "decode/FieldTable.h"

#include <array>

namespace tavrik {

namespace {

constexpr qsizetype Size = BeaconSize;
constexpr qsizetype Ax25HeaderSize = 16;
constexpr quint8 KissPortMask = 0xF0;

// Builds the lookup table of a reflected CRC. Each byte value is shifted out bit by bit, and the
// reversed polynomial is XORed in whenever the dropped bit is 1.
template <typename Crc, Crc Polynomial> constexpr std::array<Crc, 256> reflectedCrcTable()
{
    std::array<Crc, 256> table{};
    for (unsigned byte = 0; byte < 256; ++byte) {
        Crc crc = static_cast<Crc>(byte);
        for (int bit = 0; bit < 8; ++bit)
            crc = static_cast<Crc>((crc & 1) ? (crc >> 1) ^ Polynomial : crc >> 1);
        table[byte] = crc;
    }
    return table;
}

// 0x8408 and 0x82F63B78 are the bit-reversed forms of the polynomials 0x1021 and 0x1EDC6F41.
constexpr auto Crc16Table = reflectedCrcTable<quint16, 0x8408>();
constexpr auto Crc32CTable = reflectedCrcTable<quint32, 0x82F63B78>();

quint8 at(QByteArrayView bytes, qsizetype i)
{
    return static_cast<quint8>(bytes[i]);
}

// A callsign character of an AX.25 address: A-Z, 0-9 or a blank, shifted left by one.
bool isShiftedCallsignCharacter(quint8 byte)
{
    // Bit 0 is the address-extension bit, which must be clear on every callsign byte.
    const char c = static_cast<char>(byte >> 1);
    return (byte & 1) == 0 && ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ' ');
}

bool isAx25UiHeader(QByteArrayView header)
{
    // Bytes 6 and 13 are the two SSID bytes, which are checked apart from the callsign characters.
    for (qsizetype i : {0, 1, 2, 3, 4, 5, 7, 8, 9, 10, 11, 12}) {
        if (!isShiftedCallsignCharacter(at(header, i)))
            return false;
    }
    // The destination's SSID byte does not end the addresses; the source's does.
    return (at(header, 6) & 1) == 0 && (at(header, 13) & 1) == 1 && at(header, 14) == 0x03 && at(header, 15) == 0xF0;
}

// The one form of a frame that is not a KISS frame, the beacon at its start counted as a form.
std::optional<BeaconInFrame> plainForm(QByteArrayView frame)
{
    switch (frame.size()) {
    case Size: return BeaconInFrame{FrameForm::Beacon, 0};
    case Size + 1:
        if (at(frame, 0) == Size)
            return BeaconInFrame{FrameForm::LengthByte, 1};
        break;
    case Size + 2: {
        const quint16 crc = crc16X25(frame.first(Size));
        // The stored CRC is low byte first.
        if (at(frame, Size) == (crc & 0xFF) && at(frame, Size + 1) == crc >> 8)
            return BeaconInFrame{FrameForm::Crc16X25, 0};
        break;
    }
    case Size + 4: {
        const quint32 crc = crc32C(frame.first(Size));
        quint32 stored = 0;
        // The stored CRC-32C is read high byte first.
        for (qsizetype i = Size; i < Size + 4; ++i)
            stored = stored << 8 | at(frame, i);
        if (stored == crc)
            return BeaconInFrame{FrameForm::Crc32C, 0};
        break;
    }
    case Ax25HeaderSize + Size:
        if (isAx25UiHeader(frame.first(Ax25HeaderSize)))
            return BeaconInFrame{FrameForm::Ax25Header, Ax25HeaderSize};
        break;
    default: break;
    }
    return std::nullopt;
}

} // namespace

std::optional<BeaconInFrame> findBeaconInFrame(QByteArrayView frame, bool kissFrame)
{
    if (!kissFrame)
        return plainForm(frame);
    // The low four bits of a KISS type byte give the command (0 is data), and the high four bits
    // give the port. Example: 0x10 is a data frame of port 1.
    if (frame.isEmpty() || (at(frame, 0) & ~KissPortMask) != 0)
        return std::nullopt; // not a data frame
    if (at(frame, 0) != 0)
        return frame.size() == Size + 1 ? std::optional(BeaconInFrame{FrameForm::KissPort, 1}) : std::nullopt;
    std::optional<BeaconInFrame> found = plainForm(frame.sliced(1));
    // The offset found is relative to the slice, so the type byte adds one.
    if (found)
        ++found->offset;
    return found;
}

const char* frameFormName(FrameForm form)
{
    switch (form) {
    case FrameForm::Beacon: return "beacon";
    case FrameForm::Crc16X25: return "crc16";
    case FrameForm::Crc32C: return "crc32c";
    case FrameForm::LengthByte: return "length";
    case FrameForm::Ax25Header: return "ax25";
    case FrameForm::KissPort: return "kiss-port";
    }
    // Reached only for a value outside the listed forms.
    return "";
}

quint16 crc16X25(QByteArrayView bytes)
{
    // Both CRCs start from all ones, consume one byte per table lookup, and invert the result at
    // the end.
    quint16 crc = 0xFFFF;
    for (char byte : bytes)
        crc = static_cast<quint16>((crc >> 8) ^ Crc16Table[(crc ^ static_cast<quint8>(byte)) & 0xFF]);
    return static_cast<quint16>(crc ^ 0xFFFF);
}

quint32 crc32C(QByteArrayView bytes)
{
    quint32 crc = 0xFFFFFFFF;
    for (char byte : bytes)
        crc = (crc >> 8) ^ Crc32CTable[(crc ^ static_cast<quint8>(byte)) & 0xFF];
    return crc ^ 0xFFFFFFFF;
}

} // namespace tavrik
