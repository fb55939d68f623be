#pragma once

#include "LoadResult.h"
#include "RecordSink.h"
#include "Session.h"

#include <QByteArrayView>

namespace tavrik {

// Reads a frame export of the SatNOGS DB: one frame per line, "2017-12-17 04:40:02|0AC3...", the
// UTC reception time as yyyy-MM-dd HH:mm:ss, a "|" and the frame as hex digits of either case.
// Lines end in LF or CR LF; blanks at the end of a line and blank lines are passed over.
// A frame of exactly 216 bytes is a beacon: its line's time becomes the session's reception time,
// it gets a hex line as a KISS beacon does (the 216 bytes, after the time and " | " when asked), and
// it is decoded with its byte k at buffer position k (byte 0 has no position). Every other line -
// another length, a bad time, no "|", a character that is no hex digit, an odd number of digits -
// is skipped and counted in notBeacons. Beacons go to sink; the frame buffer is the session's.
LoadResult readSatnogs(QByteArrayView data, Session& session, RecordSink& sink, const ReadOptions& options);
// readSatnogs into the session's store.
inline LoadResult readSatnogs(QByteArrayView data, Session& session, const ReadOptions& options)
{
    return readSatnogs(data, session, session.storeSink, options);
}

// How many lines of an export held no beacon: "3 lines were not beacons", "1 line was not a beacon".
QString notBeaconsText(int count);

// True when the first line of data that is not blank has the form of an export line: a valid
// time, "|" and at least one pair of hex digits.
bool looksLikeSatnogsExport(QByteArrayView data);

} // namespace tavrik
