#pragma once

#include <QByteArray>
#include <QString>

#include <array>
#include <vector>

namespace tavrik::samples {

using Beacon = std::array<quint8, 216>;

struct PassBeacon
{
    Beacon bytes;
    qint64 receptionSeconds; // when the ground station heard it, seconds since 1970 (UTC)
};

// A deterministic pass of count beacons, stepSeconds apart from startTime (seconds since 1970):
// a battery near 8 V, board temperatures of a few tens of degrees in quarter degrees, currents of
// tens to hundreds of mA, a slowly tumbling attitude and aircraft positions over Europe.
std::vector<PassBeacon> makePass(int count, qint32 startTime = 1513485602, int stepSeconds = 30, quint32 seed = 1);

// A mission of count beacons over `days` days from startTime: passes of about 60 beacons 10 s apart
// (or more beacons closer together when there are more than 30 passes a day would hold), evenly
// spread with some jitter and separated by long gaps. Every 7th pass misses a beacon in its middle.
std::vector<PassBeacon> makeMission(int count, int days = 50, qint32 startTime = 1513485602);

enum class TimestampForm {
    Text,        // type-9 frame with the 19 characters yyyy-MM-dd HH:mm:ss
    Milliseconds // type-9 frame with a big-endian 64-bit count of milliseconds, as gr-satellites writes
};

// One KISS frame of type 0 around a beacon, FEND and FESC bytes escaped, between two FENDs.
QByteArray kissBeaconFrame(const Beacon& beacon);

// A KISS recording: a type-9 timestamp frame before every beacon frame (type byte 0 + 216 bytes),
// FEND and FESC bytes escaped.
QByteArray kissRecording(const std::vector<PassBeacon>& pass, TimestampForm form = TimestampForm::Text);

enum class LogStyle {
    GnuRadio38, // "pdu_length = 216", closing line of 35 asterisks
    GnuRadio39  // "pdu length =        216 bytes", closing line of 36 asterisks
};

// A gr-satellites text log: a time line and a PDU block with its hex dump for every beacon.
QByteArray grSatellitesLog(const std::vector<PassBeacon>& pass, LogStyle style = LogStyle::GnuRadio38,
                           const char* lineEnd = "\r\n");

// A SatNOGS DB frame export: one line "yyyy-MM-dd HH:mm:ss|HEX" per beacon, its reception time (UTC)
// and its 216 bytes as upper-case hex digits.
QByteArray satnogsExport(const std::vector<PassBeacon>& pass, const char* lineEnd = "\n");

// A page of the SatNOGS DB API's /api/telemetry/ holding the pass, newest frame first, each heard
// by observer: a bare JSON array, or with results the object {"next": next, "previous": null,
// "results": [...]} (next null when empty).
enum class PageShape { Array, Results };
QByteArray satnogsApiPage(const std::vector<PassBeacon>& pass, const QString& observer,
                          PageShape shape = PageShape::Array, const QString& next = {});

} // namespace tavrik::samples
