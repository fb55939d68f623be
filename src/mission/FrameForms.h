#pragma once

#include <QByteArrayView>

#include <optional>

namespace tavrik {

// The forms in which stations hand over the 216-byte beacon.
enum class FrameForm {
    Beacon,     // the 216 bytes alone
    Crc16X25,   // followed by a CRC-16/X.25 of them, low byte first, as an AX.25 frame check
    Crc32C,     // followed by a CRC-32C of them, high byte first, as CSP appends it
    LengthByte, // after one byte that holds 216
    Ax25Header, // after an AX.25 UI frame's 16-byte header: two addresses of six shifted callsign
                // characters and an SSID byte each, the second with its last-address bit, then 0x03
                // (UI) and 0xF0 (no layer 3)
    KissPort,   // a KISS data frame of a port other than 0
};

// Where the beacon lies in a frame and in which form it came.
struct BeaconInFrame
{
    FrameForm form;
    qsizetype offset; // of the beacon's byte 0 in the frame
    bool operator==(const BeaconInFrame&) const = default;
};

// The beacon in frame: taken only when exactly one form, checked, leaves 216 bytes (a CRC that
// verifies, a length byte of 216, a header of that shape), or the frame is the beacon itself.
// kissFrame says the frame's first byte is a KISS type byte: a data frame of port 0 is read as
// any frame, a data frame of another port holding the beacon alone is KissPort, and a port with
// any further form counts as two forms. Nothing for anything else: the frame is not a beacon.
std::optional<BeaconInFrame> findBeaconInFrame(QByteArrayView frame, bool kissFrame);

// The form's name where a form is stored or shown: beacon, crc16, crc32c, length, ax25, kiss-port.
const char* frameFormName(FrameForm form);

// CRC-16/X.25 (reflected 0x1021, initial and final 0xFFFF) and CRC-32C (reflected 0x1EDC6F41,
// initial and final 0xFFFFFFFF) of bytes.
quint16 crc16X25(QByteArrayView bytes);
quint32 crc32C(QByteArrayView bytes);

} // namespace tavrik
