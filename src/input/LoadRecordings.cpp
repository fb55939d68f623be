#include "LoadRecordings.h"

#include "GrSatellitesReader.h"
#include "KissReader.h"
#include "ReaderState.h"
#include "SatnogsReader.h"

#include <QFile>
#include <QFileInfo>

#include <variant>

namespace tavrik {

namespace {

// The first bytes of a file, enough to hold the first lines of a SatNOGS export; empty when the
// file cannot be read or is no regular file (its load then says why).
QByteArray fileHead(const QString& path)
{
    constexpr qint64 HeadSize = 1 << 16;
    QFile file;
    return openRecording(path, file) ? QByteArray() : file.read(HeadSize);
}

// Whether the file at path holds a FEND byte, read in pieces; the failure when it cannot be read.
std::variant<bool, LoadResult> holdsFend(const QString& path)
{
    QFile file;
    if (std::optional<LoadResult> failure = openRecording(path, file))
        return *failure;
    bool fend = false;
    const bool read = readPieces(file, RecordingPieceSize, [&fend](QByteArrayView piece) {
        fend = piece.contains('\xC0');
        return !fend;
    });
    if (!read)
        return readFailure(path, failureReason(file));
    return fend;
}

// Whether the file at path begins as an SQLite database, such as a mission archive.
bool beginsAsDatabase(const QString& path)
{
    QFile file;
    return !openRecording(path, file) && file.read(16) == QByteArrayView("SQLite format 3\0", 16);
}

// Why a file that was read gave no beacon, by what it was read as and, for a text log, what its
// text held; database: the file begins as an SQLite database.
QString noBeaconsReason(RecordingFormat format, bool forced, const TextSeen& seen, qint64 size, bool database,
                        bool apiPage)
{
    if (size == 0)
        return QStringLiteral("the file is empty");
    if (database)
        return QStringLiteral("it is an SQLite database; a mission archive is read with --archive");
    switch (format) {
    case RecordingFormat::Kiss: return QStringLiteral("read as a KISS recording, it holds no beacon frame");
    case RecordingFormat::SatnogsExport:
        return apiPage ? QStringLiteral("read as a saved SatNOGS DB API page, none of its frames is a beacon")
                       : QStringLiteral("read as a SatNOGS DB export, none of its lines is a beacon");
    case RecordingFormat::GrSatellitesText: break;
    }
    if (seen.carriageReturn && !seen.lineFeed)
        return QStringLiteral("its lines end in CR alone, which no gr-satellites log or SatNOGS export has");
    if (seen.isLog())
        return QStringLiteral("read as a gr-satellites log, it holds no 216-byte packet");
    return forced ? QStringLiteral("not a gr-satellites log")
                  : QStringLiteral("not a KISS recording, gr-satellites log or SatNOGS export");
}

// Reads one file into sink, in pieces whatever its format. A file without a telling name is told
// apart by its content: a SatNOGS export by its first line, a KISS recording by a FEND byte.
FileOutcome readFile(const QString& path, ReaderState& session, RecordSink& sink, const LoadOptions& options,
                     const LoadProgress& progress, TextSeen& seen)
{
    FileOutcome outcome;
    outcome.path = path;
    const QFileInfo info(path);
    ReadOptions read{options.addTimestamp, info.fileName(), options.hexDump, {}};
    if (progress.reading)
        read.progress = [&progress, size = info.size()](qint64 bytesRead) { progress.reading(bytesRead, size); };
    // Only a KISS name decides before the content is seen: a .txt file may be a SatNOGS export too.
    const std::optional<RecordingFormat> byName = recordingFormatByName(path);
    std::optional<RecordingFormat> format = options.format                    ? options.format
                                            : byName == RecordingFormat::Kiss ? byName
                                                                              : std::nullopt;
    outcome.format = format.value_or(byName.value_or(RecordingFormat::GrSatellitesText));
    // An export of any length streams too; it is known by its first line.
    if (!format && looksLikeSatnogsExport(fileHead(path)))
        format = RecordingFormat::SatnogsExport;
    if (!format && !byName) {
        const std::variant<bool, LoadResult> fend = holdsFend(path);
        if (const LoadResult* failure = std::get_if<LoadResult>(&fend)) {
            outcome.result = *failure;
            return outcome;
        }
        format = std::get<bool>(fend) ? RecordingFormat::Kiss : RecordingFormat::GrSatellitesText;
    }
    outcome.format = format.value_or(RecordingFormat::GrSatellitesText);
    switch (outcome.format) {
    case RecordingFormat::Kiss: outcome.result = loadKissFile(path, session, sink, read); break;
    case RecordingFormat::SatnogsExport: outcome.result = loadSatnogsFile(path, session, sink, read); break;
    case RecordingFormat::GrSatellitesText:
        if (options.rewriteLineEnds)
            outcome.lineEnds = normalizeLineEnds(path);
        outcome.result = loadGrSatellitesFile(path, session, sink, read, &seen, options.pieceSize);
        break;
    }
    return outcome;
}

// readFile, and a file read without a beacon in it made a failure that says why.
FileOutcome loadFile(const QString& path, ReaderState& session, RecordSink& sink, const LoadOptions& options,
                     const LoadProgress& progress)
{
    TextSeen seen;
    FileOutcome outcome = readFile(path, session, sink, options, progress, seen);
    LoadResult& result = outcome.result;
    if (result.ok && result.beacons == 0 && result.dropped == 0) {
        result.ok = false;
        result.error = QStringLiteral("no beacons in %1: %2")
                           .arg(displayPath(path),
                                noBeaconsReason(outcome.format, options.format.has_value(), seen,
                                                QFileInfo(path).size(), beginsAsDatabase(path), result.apiPage));
        outcome.noBeacons = true;
    }
    return outcome;
}

} // namespace

LoadSummary loadRecordings(const QStringList& paths, ReaderState& session, RecordSink& sink, const LoadOptions& options,
                           const LoadProgress& progress)
{
    QStringList fullPaths;
    for (const QString& path : paths)
        fullPaths << QFileInfo(path).absoluteFilePath();

    LoadSummary summary;
    for (const QString& path : sortedRecordingPaths(fullPaths)) {
        if (progress.started)
            progress.started(path);
        const FileOutcome outcome = loadFile(path, session, sink, options, progress);
        summary.beacons += outcome.result.beacons;
        summary.dropped += outcome.result.dropped;
        summary.notBeacons += outcome.result.notBeacons;
        if (!outcome.result.ok)
            summary.errors << outcome.result.error;
        if (progress.done)
            progress.done(outcome);
        if (!outcome.result.ok && !outcome.noBeacons && options.stopAtFailure)
            break;
    }
    return summary;
}

} // namespace tavrik
