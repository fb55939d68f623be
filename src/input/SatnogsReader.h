#pragma once

#include "LoadResult.h"
#include "ReaderState.h"
#include "RecordSink.h"

#include <QByteArrayView>
#include <QString>

#include <optional>
#include <string_view>
#include <vector>

namespace tavrik {

// Reads what the SatNOGS DB gives out, told apart by its first character that is not blank:
//
// - A frame export: one frame per line, "2017-12-17 04:40:02|0AC3...", the UTC reception time, a "|"
//   and the frame as hex digits of either case. The time is yyyy-MM-dd HH:mm:ss or ISO 8601,
//   yyyy-MM-ddTHH:mm:ss, either with fractions of a second (which are dropped) and a closing "Z" or
//   without. Further "|" columns may follow, "2024-03-10 09:53:03|0AC3...||Station_22-KO04hr": a
//   last column that is not empty names the observer. Lines end in LF or CR LF; blanks at the end
//   of a line and blank lines are passed over, and so is a UTF-8 byte order mark at the start.
// - A saved page of the API's /api/telemetry/: a JSON array of objects, or an object whose
//   "results" is that array; each object has "frame" (hex) and "timestamp" (ISO 8601), and may
//   have "observer". The page lists the newest frame first; it is read oldest first. A page that
//   is not such JSON gives no beacon and fails with the reason.
//
// A frame of exactly 216 bytes is a beacon: its time becomes the session's reception time and its
// observer the session's reception station, it gets a hex line as a KISS beacon does (the 216
// bytes, after the time and " | " when asked), and it is decoded with its byte k at buffer
// position k (byte 0 has no position). Every other line or frame - another length, a bad time, no
// "|", a character that is no hex digit, an odd number of digits - is skipped and counted in
// notBeacons. Beacons go to sink; the frame buffer is the session's.
LoadResult readSatnogs(QByteArrayView data, ReaderState& session, RecordSink& sink, const ReadOptions& options);

struct TelemetryPage;

// readSatnogs on an export that arrives in pieces of any size; a line may span pieces. Holds one
// line at most, so an export of any length reads at constant memory.
class SatnogsStream
{
public:
    // name is the export's name in a failure; the file name of options when empty.
    SatnogsStream(ReaderState& session, RecordSink& sink, const ReadOptions& options, const QString& name = {});
    void feed(QByteArrayView piece);
    // The end of the export also ends its last line.
    LoadResult finish();
    // Reads the frames of an API page already parsed, oldest first, as finish() reads a page fed.
    void takePage(const TelemetryPage& page);

private:
    void keepPartial(std::string_view part);
    void endPartialLine();
    void readLine(std::string_view line);
    void readPage();
    // Hands over a frame of a line or page item with its time and observer as read.
    void takeFrame(std::string_view time, std::string_view hex, std::string_view observer);

    enum class Form { Unknown, Lines, Page };

    ReaderState& m_session;
    RecordSink& m_sink;
    const ReadOptions m_options;
    QByteArray m_partial;    // the line begun in an earlier piece
    bool m_overlong = false; // the line begun is too long to be a beacon's
    bool m_firstLine = true; // the next line read is the export's first, which may begin with a BOM
    QByteArray m_hexLine;
    LoadResult m_result;
    Form m_form = Form::Unknown;
    QByteArray m_page; // a saved API page, read whole
    bool m_pageTooLarge = false;
    QByteArray m_observer; // the observer last handed over, as read
    QString m_name;
};

// readSatnogs on a file, read in pieces. A file that cannot be opened changes nothing; one that
// fails while being read keeps the beacons read before.
LoadResult loadSatnogsFile(const QString& path, ReaderState& session, RecordSink& sink, const ReadOptions& options);
// readSatnogs into the session's store.
inline LoadResult readSatnogs(QByteArrayView data, ReaderState& session, const ReadOptions& options)
{
    return readSatnogs(data, session, session.storeSink, options);
}

// How many lines of an export held no beacon: "3 lines were not beacons", "1 line was not a beacon";
// with frames, of the frames of an API page: "3 frames were not beacons".
QString notBeaconsText(int count, bool frames = false);

// True when the first line of data that is not blank has the form of an export line: a valid
// time, "|" and at least one pair of hex digits; or when data begins with "[" or "{" and names a
// "frame" or "results" member, as an API page does. A byte order mark before it is passed over.
bool looksLikeSatnogsExport(QByteArrayView data);

// One frame of an API page, as the page gives it.
struct TelemetryFrame
{
    QByteArray frame;     // hex digits
    QByteArray timestamp; // ISO 8601
    QByteArray observer;  // UTF-8; empty when the page names none
};

// The frames of an API page in the order of the page, and the URL of the next page (the "next"
// member of an object page; empty when there is none).
struct TelemetryPage
{
    std::vector<TelemetryFrame> frames;
    QString next;
};

// Reads an API page: a JSON array of objects, or an object with the array in "results", each
// object with the strings "frame" and "timestamp". Nothing, with why, for anything else.
std::optional<TelemetryPage> parseTelemetryPage(const QByteArray& json, QString& why);

// The frames of a parsed API page as readSatnogs() reads a saved one: each beacon to sink, the
// frame's time and observer in the session, the other frames counted in notBeacons.
LoadResult readTelemetryPage(const TelemetryPage& page, ReaderState& session, RecordSink& sink,
                             const ReadOptions& options);

} // namespace tavrik
