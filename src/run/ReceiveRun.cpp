#include "ReceiveRun.h"

#include "LiveReception.h"
#include "RunOutputs.h"
#include "cli/CommandLine.h"
#include "input/ReaderState.h"
#include "net/KissTcpSource.h"
#include "net/SidsForwarder.h"
#include "net/StopSignals.h"
#include "settings/Config.h"
#include "settings/ProgramFiles.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTextStream>
#include <QTimer>

namespace tavrik {

namespace {

using Report = RunOutputs::Report;

constexpr int StopPollMs = 50;
// How long a stopped run goes on writing what is queued for InfluxDB, and forwarding to SiDS.
constexpr int InfluxGraceMs = 5000;
constexpr int SidsGraceMs = 5000;

// The station live beacons are heard by: --station, else STATION of conf.ini, else the server.
QString liveStation(const CommandLine& commandLine, const Config& config, const QString& server)
{
    if (!commandLine.station.isEmpty())
        return commandLine.station;
    return config.station.isEmpty() ? server : config.station;
}

// Writes what is still queued for InfluxDB, for a few seconds at most. False when the server
// refused lines or not every line could be written.
bool finishInflux(InfluxWriter& writer, const Report& report)
{
    QEventLoop loop;
    QObject::connect(&writer, &InfluxWriter::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(InfluxGraceMs, &loop, &QEventLoop::quit);
    writer.endInput();
    if (!writer.refused())
        loop.exec();
    writer.stop();
    if (const QString text = writer.endText(); !text.isEmpty())
        report(text);
    return !writer.refused() && writer.linesWaiting() == 0;
}

// Forwards what is still queued for SiDS, for a few seconds at most. False when forwarding failed.
bool finishSids(SidsForwarder& forwarder, const Report& report)
{
    forwarder.finish(SidsGraceMs);
    if (!forwarder.ok()) {
        report(forwarder.error());
        return false;
    }
    if (const QString text = forwarder.endText(); !text.isEmpty())
        report(text);
    return true;
}

// The SiDS settings of conf.ini for --sids, into choices. Forwarding is checked first: a run that
// would forward frames without the station's callsign or position starts nothing. False when they
// are missing, which report is told.
bool addSids(const CommandLine& commandLine, const Config& config, OutputChoices& choices, const Report& report)
{
    if (!commandLine.sids)
        return true;
    QString problem;
    choices.sids = sidsSettings(config, problem);
    if (!choices.sids) {
        report(problem);
        return false;
    }
    choices.sids->dryRun = commandLine.sidsDryRun;
    return true;
}

// Opens the outputs and the recording in the order that lets a refused start change nothing:
// every file before any is emptied, then InfluxDB, the archive and SiDS. Returns the exit code of a
// run that cannot start, or 0.
int openOutputs(const CommandLine& commandLine, RunOutputs& outputs, Destination& recording, const Report& report)
{
    std::vector<Destination*> extra;
    if (!commandLine.recordFile.isEmpty())
        extra.push_back(&recording);
    QString problem;
    if (const std::optional<QString> files =
            outputs.openFiles({{}, commandLine.recordFile, commandLine.archiveFile}, extra))
        problem = *files;
    else if (outputs.startInflux(false, problem) && outputs.openArchive(problem)) {
        if (outputs.influxWriter())
            QObject::connect(outputs.influxWriter(), &InfluxWriter::message, report);
        return 0;
    }
    report(problem);
    return 1;
}

// Tells report what the source says: its state, the frames it drops, what becomes of the recording
// (a failed recording makes the exit code 1).
void tellSource(KissTcpSource& source, const Report& report, int& exitCode)
{
    QObject::connect(&source, &KissTcpSource::stateChanged, report);
    QObject::connect(&source, &KissTcpSource::framesDropped, [&source, report] { report(source.droppedText()); });
    QObject::connect(&source, &KissTcpSource::recordingFailed, [report, &exitCode](const QString& message) {
        report(message);
        exitCode = 1;
    });
    QObject::connect(&source, &KissTcpSource::recordingMoved, report);
}

// How the beacons of a live run are read: records carry the recording's name, as when it is
// loaded later, else the server's address.
ReadOptions liveReadOptions(const CommandLine& commandLine, const RunOutputs& outputs, const QString& server)
{
    ReadOptions options;
    options.addTimestamp = commandLine.addTimestamp;
    options.hexDump = outputs.hexDump() != nullptr;
    options.fileName = commandLine.recordFile.isEmpty() ? server : QFileInfo(commandLine.recordFile).fileName();
    return options;
}

// Stops the reception and finishes every output: the archive committed, what is queued for InfluxDB
// and SiDS sent for a few seconds, the files closed after their last whole record. False when any
// of it failed.
bool finishRun(LiveReception& reception, RunOutputs& outputs, const Report& report)
{
    bool ok = true;
    if (QString problem; !reception.stop(problem)) {
        report(problem);
        ok = false;
    }
    if (outputs.influxWriter() && !finishInflux(*outputs.influxWriter(), report))
        ok = false;
    if (outputs.forwarder() && !finishSids(*outputs.forwarder(), report))
        ok = false;
    return outputs.finishFiles(true, QString(), report) && ok;
}

} // namespace

int runLive(const CommandLine& commandLine, QIODevice& standardOutput, QTextStream& err)
{
    ReaderState session(commandLine.localeName.isEmpty() ? QLocale() : QLocale(commandLine.localeName));
    const Report report = [&err](const QString& text) {
        err << text << '\n';
        err.flush();
    };
    // conf.ini is read only for what a live run takes from it: the station, the SIDS_ keys.
    const Config config = commandLine.sids || !commandLine.archiveFile.isEmpty()
                              ? runConfig(commandLine, [&err](const QString& problem) { err << problem << '\n'; })
                              : Config();
    OutputChoices choices = commandLineOutputs(commandLine, WriteMode::Grow, standardOutput);
    if (!addSids(commandLine, config, choices, report))
        return 2;
    if (!addWatchSettings(commandLine, choices, report))
        return 1;
    RunOutputs outputs(std::move(choices));
    Destination recording(commandLine.recordFile, WriteMode::Append);
    if (const int exitCode = openOutputs(commandLine, outputs, recording, report))
        return exitCode;

    // The archive stores what arrives as heard by the station, from the server.
    const QString server = serverAddressText(commandLine.kissHost, commandLine.kissPort);
    LiveReception reception(session);
    QString problem;
    if (!reception.setOutputs(&outputs, liveStation(commandLine, config, server), server, problem) ||
        !outputs.startSids(report, problem)) {
        report(problem);
        return 1;
    }
    int exitCode = 0;
    tellSource(reception.source(), report, exitCode);
    QObject::connect(&reception, &LiveReception::notice, report);
    if (recording.isOpen())
        reception.source().startRecording(recording);
    QTimer stopPoll;
    QObject::connect(&stopPoll, &QTimer::timeout, [&] {
        if (stopWasRequested() || !reception.ok())
            QCoreApplication::exit(0);
    });
    catchStopSignals();
    stopPoll.start(StopPollMs);
    reception.start(commandLine.kissHost, commandLine.kissPort, liveReadOptions(commandLine, outputs, server));
    QCoreApplication::exec();
    stopPoll.stop();
    reception.source().stopRecording();
    return finishRun(reception, outputs, report) ? exitCode : 1;
}

} // namespace tavrik
