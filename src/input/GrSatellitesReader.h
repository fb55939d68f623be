#pragma once

#include "LoadResult.h"
#include "ReaderState.h"
#include "RecordSink.h"
#include "RecordingFiles.h"

#include <QByteArray>
#include <QByteArrayView>

#include <string_view>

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
LoadResult readGrSatellites(QByteArrayView data, ReaderState& session, RecordSink& sink, const ReadOptions& options);
// What a text read so far holds, enough to say why it gave no beacon.
struct TextSeen
{
    bool lineFeed = false;
    bool carriageReturn = false;
    bool binary = false;  // a NUL or FEND byte, which no text log holds
    bool logLine = false; // a line isGrSatellitesLog recognises
    // What isGrSatellitesLog says of the whole text.
    bool isLog() const { return logLine && !binary; }
};

// readGrSatellites on a log that arrives in pieces of any size; a line may span pieces. Holds one
// line at a time, so a log of any length reads in the memory of its longest line.
class GrSatellitesStream
{
public:
    // passText: every piece goes to sink.textLogPiece() as well, for the Hexdump tab.
    GrSatellitesStream(ReaderState& session, RecordSink& sink, const ReadOptions& options, bool passText = false);
    void feed(QByteArrayView piece);
    // The end of the log also ends its last line.
    LoadResult finish();
    const TextSeen& seen() const { return m_seen; }

private:
    void noteBytes(QByteArrayView piece);
    void readLine(std::string_view line);
    // A line of asterisks closed the packet in the frame buffer.
    void endPacket();
    // A log time line's first 19 characters: the hex dump's time text and the reception's time.
    void takeTime(std::string_view text);

    ReaderState& m_session;
    RecordSink& m_sink;
    const ReadOptions m_options;
    const bool m_passText;
    QByteArray m_partial;    // the line begun in an earlier piece
    bool m_firstLine = true; // the next line read is the log's first, which may begin with a BOM
    qint16 m_pduLength = 0;
    TextSeen m_seen;
    LoadResult m_result;
};

// readGrSatellites on a file, read in pieces of pieceSize bytes. With options.hexDump, the sink is
// told the file's size (textLogStarts) and given its text piece by piece (textLogPiece). seen, when
// given, tells what the text held. A file that cannot be opened changes nothing; one that fails
// while being read keeps the beacons read before.
LoadResult loadGrSatellitesFile(const QString& path, ReaderState& session, RecordSink& sink, const ReadOptions& options,
                                TextSeen* seen = nullptr, qint64 pieceSize = RecordingPieceSize);

// readGrSatellites into the session's store.
inline LoadResult readGrSatellites(QByteArrayView data, ReaderState& session, const ReadOptions& options)
{
    return readGrSatellites(data, session, session.storeSink, options);
}

} // namespace tavrik
