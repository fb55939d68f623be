#include "HeadlessRun.h"

#include "FileRuns.h"
#include "ReceiveRun.h"
#include "RunOutputs.h"
#include "cli/CommandLine.h"
#include "net/SatnogsFetch.h"
#include "output/LineExports.h"

#include <QCoreApplication>
#include <QTextStream>

#include <algorithm>
#include <optional>
#include <thread>

namespace tavrik {

namespace {

RunOutputs::Report reportTo(QTextStream& err)
{
    return [&err](const QString& text) {
        err << text << '\n';
        err.flush();
    };
}

// Whether an export of the command line has a watch (--alarms), which reads the settings files.
bool hasWatch(const CommandLine& commandLine)
{
    return std::any_of(commandLine.exports.begin(), commandLine.exports.end(),
                       [](const CommandLine::Export& chosen) { return chosen.kind->watch != nullptr; });
}

// The files run or the archive run, whichever the command line asks for.
int runFilesOrArchive(const CommandLine& commandLine, RunOutputs& outputs, QTextStream& err)
{
    return commandLine.archiveFile.isEmpty() ? runFiles(commandLine, outputs, err)
                                             : runArchive(commandLine, outputs, err);
}

// FILEs with --influx-url: the files run reads the files and writes the other exports on a thread
// of its own while this one posts the InfluxDB lines. The reading waits while two batches are
// queued, so a server that is down holds the run up rather than losing lines; it is tried again
// until it answers or the run is interrupted. Returns the exit code of the files run, or 1 when the
// server refused lines.
int runFilesToInflux(const CommandLine& commandLine, QIODevice& standardOutput, QTextStream& err)
{
    OutputChoices choices = commandLineOutputs(commandLine, WriteMode::Replace, standardOutput);
    if (!addWatchSettings(commandLine, choices, reportTo(err)))
        return 1;
    RunOutputs outputs(std::move(choices));
    QString problem;
    if (!outputs.startInflux(true, problem)) {
        err << problem << '\n';
        err.flush();
        return 1;
    }
    InfluxWriter& writer = *outputs.influxWriter();
    QObject::connect(&writer, &InfluxWriter::message, [&err](const QString& text) {
        err << text << '\n';
        err.flush();
    });
    QObject::connect(
        &writer, &InfluxWriter::finished, &writer, [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);

    // What the files run says goes out when it is done, so that only this thread writes to err.
    QString fileMessages;
    int exitCode = 0;
    std::thread reader([&] {
        QTextStream fileErr(&fileMessages);
        exitCode = runFilesOrArchive(commandLine, outputs, fileErr);
        fileErr.flush();
        writer.endInput();
    });
    QCoreApplication::exec();
    reader.join();
    err << fileMessages;
    if (const QString text = writer.endText(); !text.isEmpty())
        err << text << '\n';
    err.flush();
    return writer.refused() || writer.linesWaiting() > 0 ? 1 : exitCode;
}

} // namespace

Run chooseRun(const CommandLine& commandLine)
{
    if (!commandLine.kissHost.isEmpty())
        return Run::Live;
    if (commandLine.satnogsFetch)
        return Run::SatnogsFetch;
    if (!commandLine.influxUrl.isEmpty())
        return Run::FilesToInflux;
    return commandLine.archiveFile.isEmpty() ? Run::Files : Run::Archive;
}

int runHeadless(const CommandLine& commandLine, QIODevice& standardOutput, QTextStream& err)
{
    const Run run = chooseRun(commandLine);
    // Reading files and writing exports needs no application object; waiting on the network does,
    // and so does finding conf.ini beside the program for a mission summary.
    const bool summaries = std::any_of(commandLine.exports.begin(), commandLine.exports.end(),
                                       [](const CommandLine::Export& chosen) { return chosen.kind->isSummary(); });
    static int argc = 1;
    static char name[] = "tavrik-decoder";
    static char* argv[] = {name, nullptr};
    std::optional<QCoreApplication> application;
    // The settings files are found beside the program, which the application object knows.
    if ((hasWatch(commandLine) || summaries || (run != Run::Files && run != Run::Archive)) &&
        !QCoreApplication::instance())
        application.emplace(argc, argv);
    switch (run) {
    case Run::Files:
    case Run::Archive: {
        OutputChoices choices = commandLineOutputs(commandLine, WriteMode::Replace, standardOutput);
        if (!addWatchSettings(commandLine, choices, reportTo(err)))
            return 1;
        RunOutputs outputs(std::move(choices));
        return runFilesOrArchive(commandLine, outputs, err);
    }
    case Run::FilesToInflux: return runFilesToInflux(commandLine, standardOutput, err);
    case Run::Live: return runLive(commandLine, standardOutput, err);
    case Run::SatnogsFetch: return runSatnogsFetch(commandLine, err);
    }
    return 1;
}

} // namespace tavrik
