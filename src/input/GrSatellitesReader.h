#pragma once

#include "LoadResult.h"
#include "RecordSink.h"
#include "Session.h"

#include <QByteArrayView>

namespace tavrik {

// Reads a gr-satellites text log, bytes taken as Latin-1 characters, lines split at LF (a CR before
// it is tolerated); a UTF-8 byte order mark at the start is passed over. Every line is tested for
// each kind, in this order:
//  - length line: holds "pdu_length"; the decimal number from character 14 on is the PDU length
//    (GNU Radio 3.9 and later print "pdu length =        216 bytes": the number after "=");
//  - time line: "20" at characters 1-2 and ":" at 14; its first 19 characters become the session's
//    reception time;
//  - hex dump line: "00" at characters 1-2; "offset: b0 b1 ... b15", byte k of the line goes to
//    buffer position offset + k (so a packet's byte 0 has no position);
//  - end line: holds 33 asterisks in a row; a packet whose last PDU length was 216 is decoded with
//    its byte k at position k.
// The PDU length starts at 0 for each file and carries over from block to block.
// Beacons go to sink; the frame buffer and the reception time are the session's.
LoadResult readGrSatellites(QByteArrayView data, Session& session, RecordSink& sink, const ReadOptions& options);
// readGrSatellites into the session's store.
inline LoadResult readGrSatellites(QByteArrayView data, Session& session, const ReadOptions& options)
{
    return readGrSatellites(data, session, session.storeSink, options);
}

} // namespace tavrik
