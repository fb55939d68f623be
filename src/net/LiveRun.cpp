#include "LiveRun.h"

#include "InfluxRun.h"
#include "KissTcpSource.h"
#include "LiveExportSink.h"
#include "SidsForwarder.h"
#include "archive/ArchiveSink.h"
#include "cli/CommandLine.h"
#include "decode/FrameBuffer.h"
#include "input/Session.h"
#include "output/Destination.h"
#include "settings/Config.h"
#include "settings/ProgramFiles.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QEventLoop>
#include <QFile>
#include <QFileDevice>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTextStream>
#include <QTimer>

#include <atomic>
#include <csignal>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace tavrik {

namespace {

// Set by the signal handler, read by a timer of the event loop: the handler does nothing else,
// which is all a handler may portably do.
std::atomic<bool> stopRequested{false};

extern "C" void requestStop(int signalNumber)
{
    stopRequested.store(true);
    std::signal(signalNumber, SIG_DFL);
}

constexpr int StopPollMs = 50;
// How long a stopped run goes on writing what is queued for InfluxDB.
constexpr int InfluxGraceMs = 5000;

// Writes what is still queued for InfluxDB, for a few seconds at most. False when the server
// refused lines or not every line could be written.
bool finishInflux(InfluxWriter& writer, const std::function<void(const QString&)>& report)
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

// Live beacons stored in the archive are committed this often, and when the run ends.
constexpr int ArchiveCommitMs = 250;

// Hands every beacon to each of several sinks: the live exports, the archive, SiDS.
class EverySink : public RecordSink
{
public:
    explicit EverySink(std::vector<RecordSink*> sinks) : m_sinks(std::move(sinks)) {}
    bool takeBeacon(const FrameBuffer& buffer, int base, const LocaleFormat& format, const QString& fileName,
                    QByteArrayView hexLine) override
    {
        bool all = true;
        for (RecordSink* sink : m_sinks)
            all = sink->takeBeacon(buffer, base, format, fileName, hexLine) && all;
        return all;
    }

private:
    std::vector<RecordSink*> m_sinks;
};

// Forwards each beacon's 216 bytes, as the satellite sent them, with the moment it arrived.
class SidsSink : public RecordSink
{
public:
    explicit SidsSink(SidsForwarder& forwarder) : m_forwarder(forwarder) {}
    bool takeBeacon(const FrameBuffer& buffer, int base, const LocaleFormat&, const QString&, QByteArrayView) override
    {
        if (base < 0 || base + Archive::BeaconBytes > FrameBuffer::Size + 1)
            return false;
        m_forwarder.forward(QByteArrayView(buffer.data() + base, Archive::BeaconBytes),
                            QDateTime::currentMSecsSinceEpoch());
        return m_forwarder.ok();
    }

private:
    SidsForwarder& m_forwarder;
};

// How long a stopped run goes on forwarding what is queued for SiDS.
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

} // namespace

void catchStopSignals()
{
    stopRequested.store(false);
    handleEndSignals(requestStop);
}

bool stopWasRequested()
{
    return stopRequested.load();
}

int runLive(const CommandLine& commandLine, QIODevice& standardOutput, QTextStream& err)
{
    Session session(commandLine.localeName.isEmpty() ? QLocale() : QLocale(commandLine.localeName));
    auto report = [&err](const QString& text) {
        err << text << '\n';
        err.flush();
    };
    // conf.ini is read only for what a live run takes from it: the station, the SIDS_ keys.
    const Config config =
        commandLine.sids || !commandLine.archiveFile.isEmpty() ? liveConfig(commandLine, err) : Config();
    // Forwarding is checked first: a run that would forward frames without the station's callsign
    // or position starts nothing.
    std::optional<SidsSettings> sids;
    if (commandLine.sids) {
        QString problem;
        sids = sidsSettings(config, problem);
        if (!sids) {
            report(problem);
            return 2;
        }
        sids->dryRun = commandLine.sidsDryRun;
    }

    // Every output and the recording are opened before any file is emptied or the connection
    // starts: a run that cannot start leaves every file as it was.
    std::optional<Destination> csv, json, influx, hexDump;
    std::vector<Destination*> destinations;
    for (auto [out, path] : {std::pair{&csv, &commandLine.csvOut}, std::pair{&json, &commandLine.jsonOut},
                             std::pair{&influx, &commandLine.influxOut}, std::pair{&hexDump, &commandLine.hexdumpOut}})
        if (!path->isEmpty())
            destinations.push_back(&out->emplace(*path, WriteMode::Grow, &standardOutput));
    Destination recording(commandLine.recordFile, WriteMode::Append);
    if (!commandLine.recordFile.isEmpty())
        destinations.push_back(&recording);
    if (const std::optional<QString> problem =
            openAll(destinations, {{}, commandLine.recordFile, commandLine.archiveFile})) {
        report(*problem);
        return 1;
    }

    std::unique_ptr<InfluxWriter> influxWriter;
    if (!commandLine.influxUrl.isEmpty()) {
        QString problem;
        const std::optional<InfluxWriter::Settings> settings = influxSettings(commandLine.influxUrl, problem);
        if (!settings) {
            report(problem);
            return 1;
        }
        influxWriter = std::make_unique<InfluxWriter>(*settings);
        QObject::connect(influxWriter.get(), &InfluxWriter::message, report);
    }

    // The archive, when asked for, is opened after the outputs: a run refused there changes nothing.
    const QString server = serverAddressText(commandLine.kissHost, commandLine.kissPort);
    std::unique_ptr<Archive> archive;
    std::optional<ArchiveSink> archiveSink;
    if (!commandLine.archiveFile.isEmpty()) {
        QString problem;
        archive = Archive::open(commandLine.archiveFile, problem);
        if (!archive) {
            report(problem);
            return 1;
        }
        archiveSink.emplace(*archive, session.frameTimeText, ArchiveSink::ReceptionTime::Arrival, 1 << 16);
        if (!archiveSink->setOrigin(liveStation(commandLine, config, server), server)) {
            report(archiveSink->error());
            return 1;
        }
    }

    LiveExportSink exportSink(csv ? &*csv : nullptr, json ? &*json : nullptr, influx ? &*influx : nullptr,
                              hexDump ? &*hexDump : nullptr, session.format);
    exportSink.setInflux(influxWriter.get(), commandLine.influxTags);
    std::unique_ptr<SidsForwarder> forwarder;
    std::optional<SidsSink> sidsSink;
    if (sids) {
        forwarder = std::make_unique<SidsForwarder>(*sids, archive.get(), [&standardOutput](const QByteArray& text) {
            standardOutput.write(text);
            if (auto* file = qobject_cast<QFileDevice*>(&standardOutput))
                file->flush();
        });
        QObject::connect(forwarder.get(), &SidsForwarder::message, report);
        if (!forwarder->start()) {
            report(forwarder->error());
            return 1;
        }
        sidsSink.emplace(*forwarder);
    }
    std::vector<RecordSink*> sinks;
    if (!destinations.empty() || influxWriter)
        sinks.push_back(&exportSink);
    if (archiveSink)
        sinks.push_back(&*archiveSink);
    if (sidsSink)
        sinks.push_back(&*sidsSink);
    if (sinks.empty())
        sinks.push_back(&exportSink);
    EverySink everySink(sinks);
    RecordSink& sink = sinks.size() == 1 ? *sinks.front() : static_cast<RecordSink&>(everySink);
    ReadOptions options;
    options.addTimestamp = commandLine.addTimestamp;
    options.hexDump = hexDump.has_value();
    // Records carry the recording's name, as when it is loaded later, else the server's address.
    options.fileName = commandLine.recordFile.isEmpty() ? server : QFileInfo(commandLine.recordFile).fileName();
    KissTcpSource source(session, sink, options);
    if (recording.isOpen())
        source.startRecording(recording);

    int exitCode = 0;
    QObject::connect(&source, &KissTcpSource::stateChanged, report);
    QObject::connect(&source, &KissTcpSource::framesDropped, [&] { report(source.droppedText()); });
    QObject::connect(&source, &KissTcpSource::recordingFailed, [&](const QString& message) {
        report(message);
        exitCode = 1;
    });
    QObject::connect(&source, &KissTcpSource::recordingMoved, report);
    QTimer stopPoll;
    QObject::connect(&stopPoll, &QTimer::timeout, [&] {
        if (stopRequested.load() || !exportSink.ok() || (archiveSink && !archiveSink->ok()) ||
            (influxWriter && influxWriter->refused()) || (forwarder && !forwarder->ok()))
            QCoreApplication::exit(0);
    });
    // What arrived is in the archive within a second, whatever comes after.
    QTimer archiveCommit;
    QObject::connect(&archiveCommit, &QTimer::timeout, [&] {
        archiveSink->commit();
        if (const QString notice = archiveSink->takeNotice(); !notice.isEmpty())
            report(notice);
    });
    if (archiveSink)
        archiveCommit.start(ArchiveCommitMs);
    catchStopSignals();
    stopPoll.start(StopPollMs);
    source.start(commandLine.kissHost, commandLine.kissPort);
    QCoreApplication::exec();
    stopPoll.stop();

    // Beacons are written whole as they come: stopping between two reads ends no line halfway.
    source.stop();
    source.stopRecording();
    if (archiveSink && !archiveSink->finish()) {
        report(archiveSink->error());
        exitCode = 1;
    }
    if (influxWriter && !finishInflux(*influxWriter, report))
        exitCode = 1;
    if (forwarder) {
        forwarder->finish(SidsGraceMs);
        if (!forwarder->ok()) {
            report(forwarder->error());
            exitCode = 1;
        } else if (const QString text = forwarder->endText(); !text.isEmpty()) {
            report(text);
        }
    }
    for (Destination* out : destinations)
        if (!out->finish()) {
            report(out->error());
            exitCode = 1;
        }
    return exitCode;
}

} // namespace tavrik
