#include "ArchiveRun.h"

#include "CommandLine.h"
#include "archive/ArchiveSink.h"
#include "decode/UtcTime.h"
#include "input/FileSafety.h"
#include "input/HexLine.h"
#include "input/LoadRecordings.h"
#include "input/SatnogsReader.h"
#include "input/Session.h"
#include "output/Destination.h"
#include "output/JsonExport.h"
#include "output/LineExports.h"
#include "output/RecordPipeline.h"

#include <QFileInfo>
#include <QHash>
#include <QTextStream>

#include <charconv>
#include <cstring>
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

void ReceptionsJson::append(QByteArray& text, std::span<const Archive::Reception> receptions)
{
    std::vector<QByteArray>& openings = m_openings;
    const Archive& archive = m_archive;
    text += "\"receptions\":[";
    for (size_t i = 0; i < receptions.size(); ++i) {
        const Archive::Reception& r = receptions[i];
        const size_t station = r.station > 0 ? size_t(r.station) : 0;
        if (openings.size() <= station)
            openings.resize(station + 1);
        if (openings[station].isEmpty()) {
            openings[station] = "{\"station\":";
            appendJsonString(openings[station], archive.stationName(r.station));
            openings[station] += ",\"time\":";
        }
        if (i > 0)
            text += ',';
        text += openings[station];
        if (r.time == Archive::UnknownTime) {
            text += "null}";
            continue;
        }
        const CivilTime t = civilTime(r.time);
        char time[32];
        char* p = time;
        *p++ = '"';
        if (t.year < 0 || t.year > 9999) {
            p = std::to_chars(p, time + sizeof time, t.year).ptr;
        } else {
            for (int d : {1000, 100, 10, 1})
                *p++ = char('0' + t.year / d % 10);
        }
        for (auto [separator, value] : {std::pair{'-', t.month}, std::pair{'-', t.day}, std::pair{'T', t.hour},
                                        std::pair{':', t.minute}, std::pair{':', t.second}}) {
            *p++ = separator;
            *p++ = char('0' + value / 10);
            *p++ = char('0' + value % 10);
        }
        *p++ = 'Z';
        *p++ = '"';
        *p++ = '}';
        text.append(time, p - time);
    }
    text += ']';
}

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
    std::vector<RecordPipeline::Output> outputs =
        lineExportOutputs(csvOut ? &*csvOut : nullptr, jsonOut ? &*jsonOut : nullptr, influxOut ? &*influxOut : nullptr,
                          commandLine.influxTags, influxLines);
    RecordPipeline pipeline(std::move(outputs), session.format);
    constexpr int Base = 2; // where a KISS reader places a beacon
    FrameBuffer& buffer = session.frameBuffer;
    QByteArray annex;
    ReceptionsJson receptionsJson(*archive);
    QByteArray hexLine;
    QString timePrefix;
    int number = 0;
    const bool read = archive->forEachBeacon(
        commandLine.fromTime.value_or(INT32_MIN), commandLine.toTime.value_or(INT32_MAX),
        [&](const quint8* bytes, std::span<const Archive::Reception> receptions) {
            std::memcpy(buffer.data() + Base, bytes, Archive::BeaconBytes);
            static const QString none;
            const QString& source = receptions.empty() ? none : archive->sourceName(receptions.front().source);
            annex.resize(0);
            if (jsonOut)
                receptionsJson.append(annex, receptions);
            pipeline.addBeacon(buffer, Base, source, ++number, annex);
            if (hexdumpOut) {
                const bool known = !receptions.empty() && receptions.front().time != Archive::UnknownTime;
                timePrefix = known ? utcMillisecondsText(quint64(receptions.front().time) * 1000) : QString();
                writeHexLine(hexLine, bytes, Archive::BeaconBytes, commandLine.addTimestamp ? &timePrefix : nullptr);
                hexdumpOut->write(hexLine);
            }
            return true;
        });
    pipeline.finish();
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
