#include "ReceiveRun.h"

#include "LiveReception.h"
#include "RunOutputs.h"
#include "cli/CommandLine.h"
#include "input/Session.h"
#include "net/KissTcpSource.h"
#include "net/LiveRun.h"
#include "net/SidsForwarder.h"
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

// conf.ini, or the file of --config; its problems go to err.
Config liveConfig(const CommandLine& commandLine, QTextStream& err)
{
    const QString programFolder = QCoreApplication::applicationDirPath();
    const QStringList files = configFiles(
        programFolder, QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation), commandLine.configFile);
    const LoadedConfig loaded = loadConfigFiles(files, programFolder, !commandLine.configFile.isEmpty());
    for (const QString& problem : loaded.problems)
        err << problem << '\n';
    return loaded.config;
}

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
    else if (outputs.startInflux(false, problem) && outputs.openArchive(problem))
        return 0;
    report(problem);
    return 1;
}

} // namespace

int runLive(const CommandLine& commandLine, QIODevice& standardOutput, QTextStream& err)
{
    Session session(commandLine.localeName.isEmpty() ? QLocale() : QLocale(commandLine.localeName));
    const Report report = [&err](const QString& text) {
        err << text << '\n';
        err.flush();
    };
    // conf.ini is read only for what a live run takes from it: the station, the SIDS_ keys.
    const Config config =
        commandLine.sids || !commandLine.archiveFile.isEmpty() ? liveConfig(commandLine, err) : Config();
    OutputChoices choices = commandLineOutputs(commandLine, WriteMode::Grow, standardOutput);
    if (!addSids(commandLine, config, choices, report))
        return 2;
    RunOutputs outputs(std::move(choices));
    Destination recording(commandLine.recordFile, WriteMode::Append);
    if (const int exitCode = openOutputs(commandLine, outputs, recording, report))
        return exitCode;
    if (outputs.influxWriter())
        QObject::connect(outputs.influxWriter(), &InfluxWriter::message, report);

    // The archive stores what arrives as heard by the station, from the server.
    const QString server = serverAddressText(commandLine.kissHost, commandLine.kissPort);
    LiveReception reception(session, outputs);
    QString problem;
    if (!reception.setOrigin(liveStation(commandLine, config, server), server, problem) ||
        !outputs.startSids(report, problem)) {
        report(problem);
        return 1;
    }
    int exitCode = 0;
    KissTcpSource& source = reception.source();
    if (recording.isOpen())
        source.startRecording(recording);
    QObject::connect(&source, &KissTcpSource::stateChanged, report);
    QObject::connect(&source, &KissTcpSource::framesDropped, [&] { report(source.droppedText()); });
    QObject::connect(&source, &KissTcpSource::recordingFailed, [&](const QString& message) {
        report(message);
        exitCode = 1;
    });
    QObject::connect(&source, &KissTcpSource::recordingMoved, report);
    QTimer stopPoll;
    QObject::connect(&stopPoll, &QTimer::timeout, [&] {
        if (stopWasRequested() || !reception.ok())
            QCoreApplication::exit(0);
    });
    ReadOptions options;
    options.addTimestamp = commandLine.addTimestamp;
    options.hexDump = outputs.hexDump() != nullptr;
    // Records carry the recording's name, as when it is loaded later, else the server's address.
    options.fileName = commandLine.recordFile.isEmpty() ? server : QFileInfo(commandLine.recordFile).fileName();
    catchStopSignals();
    stopPoll.start(StopPollMs);
    reception.start(commandLine.kissHost, commandLine.kissPort, options);
    QCoreApplication::exec();
    stopPoll.stop();

    source.stopRecording();
    if (!reception.stop(problem)) {
        report(problem);
        exitCode = 1;
    }
    if (outputs.influxWriter() && !finishInflux(*outputs.influxWriter(), report))
        exitCode = 1;
    if (outputs.forwarder() && !finishSids(*outputs.forwarder(), report))
        exitCode = 1;
    if (!outputs.finishFiles(true, QString(), report))
        exitCode = 1;
    return exitCode;
}

} // namespace tavrik
