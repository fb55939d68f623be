/*
 * Builds the InfluxDB writer's settings from the URL and the environment, and runs the headless
 * file export with a reader thread feeding the writer while the main thread runs the event loop.
 */
#include "InfluxRun.h"

#include "cli/CommandLine.h"

#include <QCoreApplication>
#include <QTextStream>

#include <thread>

namespace tavrik {

std::optional<InfluxWriter::Settings> influxSettings(const QString& url, QString& problem)
{
    InfluxWriter::Settings settings;
    // A problem with the URL is reported before the credentials are looked at.
    settings.target = parseInfluxTarget(url);
    if (!settings.target.problem.isEmpty()) {
        problem = settings.target.problem;
        return std::nullopt;
    }
    const InfluxCredentials credentials =
        influxCredentials(settings.target, qEnvironmentVariable("INFLUX_USERNAME"),
                          qEnvironmentVariable("INFLUX_PASSWORD"), qEnvironmentVariable("INFLUX_TOKEN"));
    if (!credentials.problem.isEmpty()) {
        problem = credentials.problem;
        return std::nullopt;
    }
    settings.authorization = credentials.authorization;
    return settings;
}

int runFilesToInflux(const CommandLine& commandLine, QIODevice& standardOutput, QTextStream& err)
{
    QString problem;
    std::optional<InfluxWriter::Settings> settings = influxSettings(commandLine.influxUrl, problem);
    if (!settings) {
        err << problem << '\n';
        err.flush();
        return 1;
    }
    // A full queue makes add() wait, and a limit of two batches holds the reading back when the
    // server falls behind.
    settings->whenFull = InfluxWriter::WhenFull::Wait;
    settings->maxLines = 2 * settings->batchLines;
    InfluxWriter writer(*settings);
    QObject::connect(&writer, &InfluxWriter::message, [&err](const QString& text) {
        err << text << '\n';
        err.flush();
    });
    QObject::connect(
        &writer, &InfluxWriter::finished, &writer, [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);

    // What runHeadless() says goes out when it is done, so that only this thread writes to err.
    QString fileMessages;
    int exitCode = 0;
    std::thread reader([&] {
        QTextStream fileErr(&fileMessages);
        exitCode = runHeadless(commandLine, standardOutput, fileErr,
                               [&writer](const QByteArray& lines) { writer.add(lines); });
        fileErr.flush();
        // Tells the writer no more lines come, which lets it finish and end the loop.
        writer.endInput();
    });
    QCoreApplication::exec();
    // Joined after the loop ends, so fileMessages and exitCode are read only once the thread is
    // done.
    reader.join();
    err << fileMessages;
    if (const QString text = writer.endText(); !text.isEmpty())
        err << text << '\n';
    err.flush();
    // Lines refused or never posted make the run fail even when the reading succeeded.
    return writer.refused() || writer.linesWaiting() > 0 ? 1 : exitCode;
}

} // namespace tavrik
