#include "LoadRecordings.h"

#include "GrSatellitesReader.h"
#include "KissReader.h"
#include "SatnogsReader.h"
#include "Session.h"

#include <QFile>
#include <QFileInfo>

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

// Why a file that was read gave no beacon, by what it was read as and, for a file read whole, what
// it holds (data; empty for a file read in pieces).
QString noBeaconsReason(RecordingFormat format, bool forced, const QByteArray& data, qint64 size)
{
    if (size == 0 && data.isEmpty())
        return QStringLiteral("the file is empty");
    if (data.startsWith(QByteArrayView("SQLite format 3\0", 16)))
        return QStringLiteral("it is an SQLite database; a mission archive is read with --archive");
    switch (format) {
    case RecordingFormat::Kiss: return QStringLiteral("read as a KISS recording, it holds no beacon frame");
    case RecordingFormat::SatnogsExport:
        return QStringLiteral("read as a SatNOGS DB export, none of its lines is a beacon");
    case RecordingFormat::GrSatellitesText: break;
    }
    if (data.contains('\r') && !data.contains('\n'))
        return QStringLiteral("its lines end in CR alone, which no gr-satellites log or SatNOGS export has");
    if (isGrSatellitesLog(data))
        return QStringLiteral("read as a gr-satellites log, it holds no 216-byte packet");
    return forced ? QStringLiteral("not a gr-satellites log")
                  : QStringLiteral("not a KISS recording, gr-satellites log or SatNOGS export");
}

// Reads one file into sink: a KISS recording or a SatNOGS export in pieces, anything else whole
// into data, so that a file without a telling name can be told apart by its content.
FileOutcome readFile(const QString& path, Session& session, RecordSink& sink, const LoadOptions& options,
                     const LoadProgress& progress, QByteArray& data)
{
    FileOutcome outcome;
    outcome.path = path;
    const QFileInfo info(path);
    ReadOptions read{options.addTimestamp, info.fileName(), options.hexDump, {}};
    if (progress.reading)
        read.progress = [&progress, size = info.size()](qint64 bytesRead) { progress.reading(bytesRead, size); };
    // Only a KISS name decides before the content is seen: a .txt file may be a SatNOGS export too.
    const std::optional<RecordingFormat> byName = recordingFormatByName(path);
    const std::optional<RecordingFormat> format = options.format                    ? options.format
                                                  : byName == RecordingFormat::Kiss ? byName
                                                                                    : std::nullopt;
    outcome.format = format.value_or(byName.value_or(RecordingFormat::GrSatellitesText));
    if (format == RecordingFormat::Kiss) {
        outcome.result = loadKissFile(path, session, sink, read);
        return outcome;
    }
    // An export of any length streams too; it is known by its first line.
    if (format == RecordingFormat::SatnogsExport || (!format && looksLikeSatnogsExport(fileHead(path)))) {
        outcome.format = RecordingFormat::SatnogsExport;
        outcome.result = loadSatnogsFile(path, session, sink, read);
        return outcome;
    }
    if (std::optional<LoadResult> failure = readRecording(path, data)) {
        outcome.result = *failure;
        return outcome;
    }
    outcome.format = format.value_or(recordingFormat(path, data));
    switch (outcome.format) {
    case RecordingFormat::Kiss: outcome.result = readKiss(data, session, sink, read); break;
    case RecordingFormat::SatnogsExport: outcome.result = readSatnogs(data, session, sink, read); break;
    case RecordingFormat::GrSatellitesText:
        if (options.rewriteLineEnds)
            outcome.lineEnds = normalizeLineEnds(path, data);
        if (options.hexDump)
            sink.textLogRead(data);
        outcome.result = readGrSatellites(data, session, sink, read);
        break;
    }
    return outcome;
}

// readFile, and a file read without a beacon in it made a failure that says why.
FileOutcome loadFile(const QString& path, Session& session, RecordSink& sink, const LoadOptions& options,
                     const LoadProgress& progress)
{
    QByteArray data;
    FileOutcome outcome = readFile(path, session, sink, options, progress, data);
    LoadResult& result = outcome.result;
    if (result.ok && result.beacons == 0 && result.dropped == 0) {
        result.ok = false;
        result.error = QStringLiteral("no beacons in %1: %2")
                           .arg(displayPath(path), noBeaconsReason(outcome.format, options.format.has_value(), data,
                                                                   QFileInfo(path).size()));
        outcome.noBeacons = true;
    }
    return outcome;
}

} // namespace

LoadSummary loadRecordings(const QStringList& paths, Session& session, RecordSink& sink, const LoadOptions& options,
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
