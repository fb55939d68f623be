#pragma once

#include "LoadResult.h"
#include "RecordingFiles.h"
#include "TextLogFile.h"

#include <QStringList>

#include <functional>
#include <optional>

namespace tavrik {

class RecordSink;
struct ReaderState;

struct LoadOptions
{
    std::optional<RecordingFormat> format; // read every file in this format; otherwise by name and content
    bool addTimestamp = false;             // put the reception time in front of each hex line
    bool hexDump = true;                   // make the hex dump: a line per KISS or SatNOGS beacon, a log's text
    bool stopAtFailure = false;            // end the load at the first file that cannot be read
    bool rewriteLineEnds = false;          // give a text log with LF line ends alone CR LF ones on disk
    qint64 pieceSize = RecordingPieceSize; // a text log is read in pieces of this many bytes
};

// What became of one file of a load.
struct FileOutcome
{
    QString path;                     // the full path
    RecordingFormat format;           // how it was read (by name, or the forced format, when unreadable)
    LoadResult result;                // beacons, drops and the error, if any
    std::optional<LineEnds> lineEnds; // what the line-end rewrite did to a text log, when asked for
    bool noBeacons = false;           // read to its end without a beacon: result.error says why
};

// Told before each file is read, now and then while it is read, and after it has been read.
struct LoadProgress
{
    std::function<void(const QString& path)> started;
    std::function<void(qint64 bytesRead, qint64 fileSize)> reading;
    std::function<void(const FileOutcome& outcome)> done;
};

struct LoadSummary
{
    int beacons = 0;
    int dropped = 0;
    int notBeacons = 0; // lines of SatNOGS DB exports that held no beacon
    QStringList errors; // one text per file that failed
};

// Loads recordings as one load command: the files are read in ascending order of their full path
// (letters in any case) and every beacon goes to sink. Unless options.format says otherwise, .kss is
// KISS; a file whose first line that is not blank has the form of a SatNOGS DB export line is one;
// then .txt is a text log; any other file is KISS when it holds a FEND byte, a text log otherwise. The frame buffer and
// the reception time carry over from file to file. A file fails when it cannot be read, and also when it was read but
// gave no beacon (an empty file, one of another kind, a recording without beacons): "no beacons in <path>: <why>". A
// file that fails is reported and the others still load, unless options.stopAtFailure and the file could not be read.
// Emptying the store before a load is the caller's choice.
LoadSummary loadRecordings(const QStringList& paths, ReaderState& session, RecordSink& sink, const LoadOptions& options,
                           const LoadProgress& progress = {});

} // namespace tavrik
