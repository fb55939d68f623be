#pragma once

#include "LoadResult.h"
#include "RecordSink.h"
#include "Session.h"

#include <QByteArrayView>
#include <QString>

#include <string_view>

namespace tavrik {

// Reads a frame export of the SatNOGS DB: one frame per line, "2017-12-17 04:40:02|0AC3...", the
// UTC reception time as yyyy-MM-dd HH:mm:ss, a "|" and the frame as hex digits of either case.
// Lines end in LF or CR LF; blanks at the end of a line and blank lines are passed over, and so is a
// UTF-8 byte order mark at the start of the export.
// A frame of exactly 216 bytes is a beacon: its line's time becomes the session's reception time,
// it gets a hex line as a KISS beacon does (the 216 bytes, after the time and " | " when asked), and
// it is decoded with its byte k at buffer position k (byte 0 has no position). Every other line -
// another length, a bad time, no "|", a character that is no hex digit, an odd number of digits -
// is skipped and counted in notBeacons. Beacons go to sink; the frame buffer is the session's.
LoadResult readSatnogs(QByteArrayView data, Session& session, RecordSink& sink, const ReadOptions& options);

// readSatnogs on an export that arrives in pieces of any size; a line may span pieces. Holds one
// line at most, so an export of any length reads at constant memory.
class SatnogsStream
{
public:
    SatnogsStream(Session& session, RecordSink& sink, const ReadOptions& options);
    void feed(QByteArrayView piece);
    // The end of the export also ends its last line.
    LoadResult finish();

private:
    void keepPartial(std::string_view part);
    void endPartialLine();
    void readLine(std::string_view line);

    Session& m_session;
    RecordSink& m_sink;
    const ReadOptions m_options;
    QByteArray m_partial;    // the line begun in an earlier piece
    bool m_overlong = false; // the line begun is too long to be a beacon's
    bool m_firstLine = true; // the next line read is the export's first, which may begin with a BOM
    QByteArray m_hexLine;
    LoadResult m_result;
};

// readSatnogs on a file, read in pieces. A file that cannot be opened changes nothing; one that
// fails while being read keeps the beacons read before.
LoadResult loadSatnogsFile(const QString& path, Session& session, RecordSink& sink, const ReadOptions& options);
// readSatnogs into the session's store.
inline LoadResult readSatnogs(QByteArrayView data, Session& session, const ReadOptions& options)
{
    return readSatnogs(data, session, session.storeSink, options);
}

// How many lines of an export held no beacon: "3 lines were not beacons", "1 line was not a beacon".
QString notBeaconsText(int count);

// True when the first line of data that is not blank has the form of an export line: a valid
// time, "|" and at least one pair of hex digits. A byte order mark before it is passed over.
bool looksLikeSatnogsExport(QByteArrayView data);

} // namespace tavrik
