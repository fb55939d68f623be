#include "ArchiveRun.h"

#include "CommandLine.h"
#include "archive/ArchiveSink.h"
#include "input/FileSafety.h"
#include "input/LoadRecordings.h"
#include "input/SatnogsReader.h"
#include "input/Session.h"
#include "output/ArchiveExport.h"
#include "output/Destination.h"

#include <QFileInfo>
#include <QHash>
#include <QTextStream>

#include <optional>
#include <vector>

namespace tavrik {

namespace {

QString countText(int count, const char* one, const char* many)
{
    return QString::number(count) + QLatin1Char(' ') + QLatin1String(count == 1 ? one : many);
}

// Imports the FILEs. Returns false when the archive could not be written.
bool importFiles(const CommandLine& commandLine, Session& session, Archive& archive, LoadSummary& summary,
                 QTextStream& err)
{
    ArchiveSink sink(archive, session.frameTimeText, ArchiveSink::ReceptionTime::Recorded);
    // A SatNOGS frame was heard by the observer it names.
    sink.setReceptionStation(&session.frameStation);
    // Files are named in the report as they were given.
    QHash<QString, QString> given;
    for (const QString& file : commandLine.files)
        given.insert(QFileInfo(file).absoluteFilePath(), file);
    LoadOptions options;
    options.format = commandLine.format;
    options.hexDump = false;
    LoadProgress progress;
    progress.started = [&](const QString& path) {
        // A reception time belongs to its file: a file without any gives its beacons none.
        session.frameTimeText.clear();
        session.frameStation.clear();
        const QString name = QFileInfo(path).fileName();
        sink.setOrigin(commandLine.station.isEmpty() ? name : commandLine.station, name);
        sink.resetCounts();
    };
    progress.done = [&](const FileOutcome& outcome) {
        // What a file added is committed before it is reported.
        sink.commit();
        const QString shown = displayPath(given.value(outcome.path, outcome.path));
        if (outcome.result.notBeacons > 0)
            err << shown << ": " << notBeaconsText(outcome.result.notBeacons, outcome.result.apiPage) << '\n';
        if (sink.ok() && sink.beacons() > 0)
            err << shown << ": " << countText(sink.beacons(), "beacon", "beacons") << ", " << sink.newBeacons()
                << " new\n";
        err.flush();
    };
    summary = loadRecordings(commandLine.files, session, sink, options, progress);
    if (!sink.commit() || !sink.ok()) {
        err << sink.error() << '\n';
        return false;
    }
    return true;
}

} // namespace

int runArchive(const CommandLine& commandLine, QIODevice& standardOutput, QTextStream& err,
               const std::function<void(const QByteArray& lines)>& influxLines)
{
    Session session(commandLine.localeName.isEmpty() ? QLocale() : QLocale(commandLine.localeName));
    const ReadFiles readFiles{commandLine.files, QString(), commandLine.archiveFile};

    // Every export is opened before the archive, and the archive before anything is read.
    std::optional<Destination> csvOut, jsonOut, influxOut, hexdumpOut;
    std::vector<Destination*> destinations;
    for (auto [out, path] :
         {std::pair{&csvOut, &commandLine.csvOut}, std::pair{&jsonOut, &commandLine.jsonOut},
          std::pair{&influxOut, &commandLine.influxOut}, std::pair{&hexdumpOut, &commandLine.hexdumpOut}})
        if (!path->isEmpty())
            destinations.push_back(&out->emplace(*path, WriteMode::Replace, &standardOutput));
    removeTemporaryFilesOnSignals();
    if (const std::optional<QString> problem = openAll(destinations, readFiles)) {
        err << *problem << '\n';
        err.flush();
        return 1;
    }
    QString problem;
    const std::unique_ptr<Archive> archive = Archive::open(commandLine.archiveFile, problem);
    if (!archive) {
        err << problem << '\n';
        err.flush();
        return 1;
    }

    int exitCode = 0;
    LoadSummary summary;
    if (!commandLine.files.isEmpty()) {
        if (!importFiles(commandLine, session, *archive, summary, err))
            exitCode = 1;
        for (const QString& error : summary.errors) {
            err << error << '\n';
            exitCode = 1;
        }
    }
    if (destinations.empty() && !influxLines) {
        err.flush();
        return exitCode;
    }

    // The archive's beacons, in beacon-time order, through the pipeline of the file exports.
    ArchiveExports exports;
    exports.csv = csvOut ? &*csvOut : nullptr;
    exports.json = jsonOut ? &*jsonOut : nullptr;
    exports.influx = influxOut ? &*influxOut : nullptr;
    exports.influxTags = commandLine.influxTags;
    exports.influxLines = influxLines;
    exports.hexdump = hexdumpOut ? &*hexdumpOut : nullptr;
    exports.hexTimestamps = commandLine.addTimestamp;
    const bool read = writeArchiveExports(*archive, commandLine.fromTime.value_or(INT32_MIN),
                                          commandLine.toTime.value_or(INT32_MAX), session.format, exports);
    if (!read) {
        err << displayPath(commandLine.archiveFile) << " cannot be read: " << archive->error() << '\n';
        exitCode = 1;
    }

    // A file OUT replaces an earlier one only when every FILE was imported and the archive read.
    const bool keep = summary.errors.isEmpty() && exitCode == 0;
    for (Destination* out : destinations) {
        if (!out->finish(keep)) {
            err << out->error() << '\n';
            exitCode = 1;
        } else if (!keep && !out->isStream()) {
            err << out->name() << " was not written, since not every FILE could be imported\n";
        }
    }
    err.flush();
    return exitCode;
}

} // namespace tavrik
