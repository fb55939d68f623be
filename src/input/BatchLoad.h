#pragma once

#include "LoadResult.h"
#include "RecordingFiles.h"

#include <QStringList>

#include <optional>

namespace tavrik {

struct Session;

struct BatchOptions
{
    std::optional<RecordingFormat> format; // force one format; otherwise by name and content
    bool addTimestamp = false;
    bool hexDump = true; // build the hex dump text of KISS beacons
};

struct BatchResult
{
    int beacons = 0;
    int dropped = 0;
    QStringList errors; // one text per file that could not be read
};

// Loads recordings as one load command does: the store is reset once, the files are read in
// ascending order of their full path (case-insensitive), and the frame buffer and reception time
// carry over from file to file. A file that cannot be read is reported and the others still load.
BatchResult loadRecordings(const QStringList& paths, Session& session, const BatchOptions& options);

} // namespace tavrik
