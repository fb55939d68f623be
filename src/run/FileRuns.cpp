#include "FileRuns.h"

#include "RunOutputs.h"
#include "archive/ArchiveSink.h"
#include "cli/CommandLine.h"
#include "input/FileSafety.h"
#include "input/LoadRecordings.h"
#include "input/ReaderState.h"
#include "input/SatnogsReader.h"
#include "output/ArchiveExport.h"
#include "output/Destination.h"
#include "output/EndSignals.h"
#include "output/ExportSink.h"
#include "output/RecordPipeline.h"
#include "settings/ProgramFiles.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QHash>
#include <QStandardPaths>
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
bool importFiles(const CommandLine& commandLine, ReaderState& session, Archive& archive, LoadSummary& summary,
                 QTextStream& err)
{
    // A SatNOGS frame was heard by the observer it names: the reception says so.
    ArchiveSink sink(archive, ArchiveSink::Mode::Import);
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
        session.reception.utcMs = Reception::NoTime;
        session.reception.station.clear();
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

// The InfluxDB lines of a run, for its writer; empty without one.
std::function<void(const QByteArray&)> influxLines(const RunOutputs& outputs)
{
    InfluxWriter* writer = outputs.influxWriter();
    if (!writer)
        return {};
    return [writer](const QByteArray& lines) { writer->add(lines); };
}

// Writes the archive's beacons to the line exports and then the summaries. False when the archive
// could not be read.
bool exportArchive(const CommandLine& commandLine, RunOutputs& outputs, Archive& archive, ReaderState& session,
                   QTextStream& err)
{
    const qint64 from = commandLine.fromTime.value_or(INT32_MIN);
    const qint64 to = commandLine.toTime.value_or(INT32_MAX);
    bool lines = outputs.influxWriter() != nullptr, summaries = false;
    for (const ExportTarget& target : outputs.targets())
        (target.kind->isSummary() ? summaries : lines) = true;
    // The archive's beacons, in beacon-time order, through the pipeline of the file exports.
    if (lines) {
        ArchiveExports exports;
        exports.targets.assign(outputs.targets().begin(), outputs.targets().end());
        exports.influxTags = outputs.choices().influxTags;
        exports.influxLines = influxLines(outputs);
        exports.hexTimestamps = commandLine.addTimestamp;
        if (!writeArchiveExports(archive, from, to, session.format, exports)) {
            err << displayPath(commandLine.archiveFile) << " cannot be read: " << archive.error() << '\n';
            return false;
        }
    }
    if (!summaries)
        return true;
    const Config config = runConfig(commandLine, [&err](const QString& problem) { err << problem << '\n'; });
    QString error;
    if (!writeSummaries(outputs.targets(), {archive, from, to, config}, error)) {
        err << displayPath(commandLine.archiveFile) << " cannot be read: " << error << '\n';
        return false;
    }
    return true;
}

// Writes a message line to err.
RunOutputs::Report reportTo(QTextStream& err)
{
    return [&err](const QString& text) { err << text << '\n'; };
}

} // namespace

int runFiles(const CommandLine& commandLine, RunOutputs& outputs, QTextStream& err)
{
    ReaderState session(commandLine.localeName.isEmpty() ? QLocale() : QLocale(commandLine.localeName));
    // The exports are written as the beacons are read; no record needs keeping. Every destination
    // is opened before anything is read, so a run that cannot write one writes none.
    removeTemporaryFilesOnSignals();
    if (const std::optional<QString> problem = outputs.openFiles({commandLine.files, QString(), QString()})) {
        err << *problem << '\n';
        err.flush();
        return 1;
    }

    // Decoding and formatting run on worker threads beside the reading.
    RecordPipeline pipeline(lineExportOutputs(outputs.targets(), outputs.choices().influxTags, influxLines(outputs)),
                            session.format);
    // Every beacon of every file is written, however many there are.
    ExportSink sink(pipeline, outputs.hexDump());
    LoadOptions options;
    options.format = commandLine.format;
    options.addTimestamp = commandLine.addTimestamp;
    options.hexDump = outputs.hexDump() != nullptr;
    LoadProgress progress;
    progress.done = [&err](const FileOutcome& outcome) {
        if (outcome.result.notBeacons > 0)
            err << outcome.path << ": " << notBeaconsText(outcome.result.notBeacons, outcome.result.apiPage) << '\n';
    };
    const LoadSummary summary = loadRecordings(commandLine.files, session, sink, options, progress);
    pipeline.finish();
    int exitCode = 0;
    for (const QString& error : summary.errors) {
        err << error << '\n';
        exitCode = 1;
    }
    // A file OUT replaces an earlier one only when every FILE was read.
    if (!outputs.finishFiles(summary.errors.isEmpty(), QStringLiteral("not every FILE could be read"), reportTo(err)))
        exitCode = 1;
    err.flush();
    return exitCode;
}

int runArchive(const CommandLine& commandLine, RunOutputs& outputs, QTextStream& err)
{
    ReaderState session(commandLine.localeName.isEmpty() ? QLocale() : QLocale(commandLine.localeName));
    const ReadFiles readFiles{commandLine.files, QString(), commandLine.archiveFile};

    // Every export is opened before the archive, and the archive before anything is read.
    removeTemporaryFilesOnSignals();
    QString problem;
    std::optional<QString> filesProblem = outputs.openFiles(readFiles);
    if (filesProblem || !outputs.openArchive(problem)) {
        err << filesProblem.value_or(problem) << '\n';
        err.flush();
        return 1;
    }
    Archive& archive = *outputs.archive();

    int exitCode = 0;
    LoadSummary summary;
    if (!commandLine.files.isEmpty()) {
        if (!importFiles(commandLine, session, archive, summary, err))
            exitCode = 1;
        for (const QString& error : summary.errors) {
            err << error << '\n';
            exitCode = 1;
        }
    }
    if (!outputs.hasFiles() && !outputs.influxWriter()) {
        err.flush();
        return exitCode;
    }

    if (!exportArchive(commandLine, outputs, archive, session, err))
        exitCode = 1;

    // A file OUT replaces an earlier one only when every FILE was imported and the archive read.
    const bool keep = summary.errors.isEmpty() && exitCode == 0;
    if (!outputs.finishFiles(keep, QStringLiteral("not every FILE could be imported"), reportTo(err)))
        exitCode = 1;
    err.flush();
    return exitCode;
}

} // namespace tavrik
