#include "LiveRun.h"

#include "KissTcpSource.h"
#include "LiveExportSink.h"
#include "input/Session.h"
#include "output/CommandLine.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>
#include <QTimer>

#include <atomic>
#include <csignal>
#include <memory>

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

// One export's destination: standard output, or the file OUT, replaced and then written as
// beacons arrive.
struct LiveOutput
{
    LiveOutput(const QString& path, QIODevice& standardOutput) : path(path)
    {
        if (path.isEmpty())
            return;
        if (path == QLatin1String("-")) {
            device = &standardOutput;
            return;
        }
        file = std::make_unique<QFile>(path);
        if (file->open(QIODevice::WriteOnly | QIODevice::Truncate))
            device = file.get();
    }
    bool failed() const { return !path.isEmpty() && !device; }

    QString path;
    std::unique_ptr<QFile> file;
    QIODevice* device = nullptr;
};

} // namespace

void catchStopSignals()
{
    stopRequested.store(false);
    std::signal(SIGINT, requestStop);
    std::signal(SIGTERM, requestStop);
}

int runLive(const CommandLine& commandLine, QIODevice& standardOutput, QTextStream& err)
{
    Session session(commandLine.localeName.isEmpty() ? QLocale() : QLocale(commandLine.localeName));
    LiveOutput csv(commandLine.csvOut, standardOutput);
    LiveOutput json(commandLine.jsonOut, standardOutput);
    LiveOutput hexDump(commandLine.hexdumpOut, standardOutput);
    for (const LiveOutput* out : {&csv, &json, &hexDump})
        if (out->failed()) {
            err << out->path << " cannot be written\n";
            err.flush();
            return 1;
        }

    LiveExportSink sink(csv.device, json.device, hexDump.device, session.format);
    ReadOptions options;
    options.addTimestamp = commandLine.addTimestamp;
    options.hexDump = hexDump.device != nullptr;
    // Records carry the recording's name, as when it is loaded later, else the server's address.
    options.fileName = commandLine.recordFile.isEmpty()
                           ? QStringLiteral("%1:%2").arg(commandLine.kissHost).arg(commandLine.kissPort)
                           : QFileInfo(commandLine.recordFile).fileName();
    KissTcpSource source(session, sink, options);
    if (!commandLine.recordFile.isEmpty() && !source.startRecording(commandLine.recordFile)) {
        err << source.recordingError() << '\n';
        err.flush();
        return 1;
    }

    int exitCode = 0;
    auto report = [&err](const QString& text) {
        err << text << '\n';
        err.flush();
    };
    QObject::connect(&source, &KissTcpSource::stateChanged, report);
    QObject::connect(&source, &KissTcpSource::framesDropped, [&] { report(source.droppedText()); });
    QObject::connect(&source, &KissTcpSource::recordingFailed, [&](const QString& message) {
        report(message);
        exitCode = 1;
    });
    QTimer stopPoll;
    QObject::connect(&stopPoll, &QTimer::timeout, [&] {
        if (stopRequested.load() || !sink.ok())
            QCoreApplication::exit(0);
    });
    catchStopSignals();
    stopPoll.start(StopPollMs);
    source.start(commandLine.kissHost, commandLine.kissPort);
    QCoreApplication::exec();

    // Beacons are written whole as they come: stopping between two reads ends no line halfway.
    source.stop();
    source.stopRecording();
    if (!sink.ok()) {
        report(QStringLiteral("An export cannot be written"));
        exitCode = 1;
    }
    for (LiveOutput* out : {&csv, &json, &hexDump})
        if (out->file && out->device) {
            out->file->close();
            if (out->file->error() != QFileDevice::NoError) {
                report(QStringLiteral("%1 cannot be written").arg(out->path));
                exitCode = 1;
            }
        }
    return exitCode;
}

} // namespace tavrik
