/*
 * Reads the program's arguments into a CommandLine and runs the headless export. parseCommandLine
 * stops at the first problem with a usage error. Help and version are answered before any other
 * check, and the mode becomes Headless only when an export option is set and every check passes;
 * otherwise the window mode is returned. runHeadless opens each export's Output, builds a writer
 * on every Output that opened, and loads all files through a RecordPipeline that feeds the writers
 * on a second thread. It then finishes the pipeline, the writers and the outputs in that order and
 * returns 1 after any load error or unwritten export.
 */
#include "CommandLine.h"

#include "Config.h"
#include "CsvExport.h"
#include "ExportSink.h"
#include "InfluxExport.h"
#include "JsonExport.h"
#include "RecordPipeline.h"
#include "input/LoadRecordings.h"
#include "input/SatnogsReader.h"
#include "input/Session.h"

#include <QCommandLineParser>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>

#include <memory>
#include <optional>

namespace tavrik {

namespace {

// Port used for --kiss-tcp when HOST carries no :PORT.
constexpr quint16 KissDefaultPort = 8100;

// The options the parser knows: name, help text, and for those that take a value, the value's
// name.
struct Options
{
    QCommandLineOption csv{"csv", "Write the CSV export of all beacons to OUT (- for standard output).", "OUT"};
    QCommandLineOption json{"json", "Write one JSON object per beacon to OUT (- for standard output).", "OUT"};
    QCommandLineOption hexdump{
        "hexdump", "Write the hex line of every KISS or SatNOGS beacon to OUT (- for standard output).", "OUT"};
    QCommandLineOption influx{"influx",
                              "Write InfluxDB line protocol, one line per beacon, to OUT (- for standard "
                              "output); timestamps in seconds.",
                              "OUT"};
    QCommandLineOption addTimestamp{"add-timestamp", "Put the reception time in front of each hex line."};
    QCommandLineOption kiss{"kiss", "Read every FILE as a KISS recording."};
    QCommandLineOption text{"text", "Read every FILE as a gr-satellites text log."};
    QCommandLineOption satnogs{"satnogs", "Read every FILE as a SatNOGS DB frame export."};
    QCommandLineOption locale{"locale", "Locale of time and number texts, e.g. de_DE (default: the system's).", "NAME"};
    QCommandLineOption config{"config", "Read the configuration from FILE instead of conf.ini beside the program.",
                              "FILE"};
    QCommandLineOption limits{
        "limits", "Read the window's value limits from FILE instead of limits.ini beside conf.ini.", "FILE"};
    QCommandLineOption tcp{"tcp-server", "Start with the TCP listener switched on."};
    QCommandLineOption kissTcp{"kiss-tcp",
                               "Read beacons live from the KISS TCP server at HOST[:PORT] (port 8100 unless given) "
                               "instead of FILEs; with an export option, run until interrupted.",
                               "HOST[:PORT]"};
    QCommandLineOption record{"record", "Append every frame received with --kiss-tcp to the KISS recording FILE.",
                              "FILE"};
    QCommandLineOption help{QStringList{"h", "help"}, "Show this help."};
    QCommandLineOption version{QStringList{"v", "version"}, "Show the program's version."};
};

// One export's destination: standard output, or the file OUT, written as it comes, as a shell
// redirection would. (The window's exports, which replace files beside a recording, go through a
// temporary file instead.)
class Output
{
public:
    // "-" selects standard output; any other path is opened and truncated. When opening fails the
    // device stays null, and finish() reports the path.
    Output(const QString& path, QIODevice& standardOutput) : m_path(path)
    {
        if (path == QLatin1String("-")) {
            m_device = &standardOutput;
        } else {
            m_file = std::make_unique<QFile>(path);
            if (m_file->open(QIODevice::WriteOnly | QIODevice::Truncate))
                m_device = m_file.get();
        }
    }
    QIODevice* device() const { return m_device; }
    // Closes the file; reports OUT on err unless everything was written.
    bool finish(bool written, QTextStream& err)
    {
        // For a file, a failed flush or an error left after closing counts as unwritten. Standard
        // output is neither flushed nor closed here.
        if (m_file && m_device) {
            written = m_file->flush() && written;
            m_file->close();
            written = written && m_file->error() == QFileDevice::NoError;
        }
        // A null device, from a file that did not open, always ends in false and an error line.
        if (written && m_device)
            return true;
        err << (m_file ? m_path : QStringLiteral("standard output")) << " cannot be written\n";
        return false;
    }

private:
    QString m_path;
    std::unique_ptr<QFile> m_file;
    QIODevice* m_device = nullptr;
};

} // namespace

CommandLine parseCommandLine(const QStringList& arguments)
{
    Options o;
    QCommandLineParser parser;
    parser.setApplicationDescription(
        "Decodes TAVRIK-1 beacons from KISS recordings (*.kss), gr-satellites text logs "
        "(*.txt) and SatNOGS DB frame exports. Without an export option the window opens with FILEs loaded.");
    parser.addOptions({o.csv, o.json, o.hexdump, o.influx, o.addTimestamp, o.kiss, o.text, o.satnogs, o.locale,
                       o.config, o.limits, o.tcp, o.kissTcp, o.record, o.help, o.version});
    parser.addPositionalArgument("FILE", "Recordings to load.", "[FILE...]");

    CommandLine line;
    // Sets the mode and message and returns a copy of line, so each check can end parsing in one
    // statement.
    auto usageError = [&line](const QString& message) {
        line.mode = CommandLine::Mode::UsageError;
        line.message = message;
        return line;
    };
    // An unknown option or a missing option value ends here with the parser's own text.
    if (!parser.parse(arguments))
        return usageError(parser.errorText());
    // Help is checked before version and before every other rule, so "-h --kiss --text" still
    // shows the help.
    if (parser.isSet(o.help)) {
        line.mode = CommandLine::Mode::Help;
        line.message = parser.helpText();
        return line;
    }
    if (parser.isSet(o.version)) {
        line.mode = CommandLine::Mode::Version;
        return line;
    }
    // Counts the format options given; "--kiss --text" is refused. With none of them, line.format
    // keeps its default.
    if (int(parser.isSet(o.kiss)) + int(parser.isSet(o.text)) + int(parser.isSet(o.satnogs)) > 1)
        return usageError("Only one of --kiss, --text and --satnogs can be given.");

    line.files = parser.positionalArguments();
    line.csvOut = parser.value(o.csv);
    line.jsonOut = parser.value(o.json);
    line.hexdumpOut = parser.value(o.hexdump);
    line.influxOut = parser.value(o.influx);
    line.addTimestamp = parser.isSet(o.addTimestamp);
    if (parser.isSet(o.kiss))
        line.format = RecordingFormat::Kiss;
    if (parser.isSet(o.text))
        line.format = RecordingFormat::GrSatellitesText;
    if (parser.isSet(o.satnogs))
        line.format = RecordingFormat::SatnogsExport;
    line.localeName = parser.value(o.locale);
    line.configFile = parser.value(o.config);
    line.limitsFile = parser.value(o.limits);
    line.tcpServer = parser.isSet(o.tcp);
    if (parser.isSet(o.kissTcp)) {
        // A HOST alone gets port 8100; text that is not a HOST[:PORT] is a usage error.
        const auto server = parseServerAddress(parser.value(o.kissTcp), KissDefaultPort);
        if (!server)
            return usageError(QStringLiteral("%1 is not a HOST[:PORT].").arg(parser.value(o.kissTcp)));
        if (!line.files.isEmpty())
            return usageError("--kiss-tcp takes the place of FILEs.");
        line.kissHost = server->host;
        line.kissPort = server->port;
    }
    line.recordFile = parser.value(o.record);
    // A recording file only makes sense with a live server, so --record alone is refused.
    if (!line.recordFile.isEmpty() && line.kissHost.isEmpty())
        return usageError("--record needs --kiss-tcp.");

    // Unset export options give empty strings here, which the checks below skip.
    const QStringList outs = {line.csvOut, line.jsonOut, line.hexdumpOut, line.influxOut};
    const bool headless =
        parser.isSet(o.csv) || parser.isSet(o.json) || parser.isSet(o.hexdump) || parser.isSet(o.influx);
    // Without an export option the window opens; its files are not checked against any output.
    if (!headless)
        return line;
    if (line.files.isEmpty() && line.kissHost.isEmpty())
        return usageError("An export option needs at least one FILE.");
    // Each file export is checked against the recording and every input, so no run overwrites what
    // it reads.
    for (const QString& out : outs) {
        if (out.isEmpty() || out == QLatin1String("-"))
            continue;
        const QFileInfo outInfo(out);
        if (!line.recordFile.isEmpty() && QFileInfo(line.recordFile).absoluteFilePath() == outInfo.absoluteFilePath())
            return usageError(QStringLiteral("%1 is the recording and is never written as an export.").arg(out));
        // Absolute paths catch the same spelling; canonical paths catch links and other spellings,
        // but only once the output exists, since a missing file has no canonical path.
        for (const QString& file : line.files)
            if (QFileInfo(file).absoluteFilePath() == outInfo.absoluteFilePath() ||
                (outInfo.exists() && QFileInfo(file).canonicalFilePath() == outInfo.canonicalFilePath()))
                return usageError(QStringLiteral("%1 is an input file and is never written.").arg(out));
    }
    // Two exports to "-" would interleave on one stream: "--csv - --json -" is refused.
    if (outs.count(QStringLiteral("-")) > 1)
        return usageError("Only one export can go to standard output.");
    line.mode = CommandLine::Mode::Headless;
    return line;
}

int runHeadless(const CommandLine& commandLine, QIODevice& standardOutput, QTextStream& err)
{
    // An empty locale name selects the system's locale.
    Session session(commandLine.localeName.isEmpty() ? QLocale() : QLocale(commandLine.localeName));

    // The exports are written as the beacons are decoded; no record needs keeping.
    std::optional<Output> csvOut, jsonOut, hexdumpOut, influxOut;
    // A writer is created only on an Output whose device opened; a missing writer makes that
    // Output's finish() report a failure.
    std::optional<CsvWriter> csv;
    std::optional<JsonLinesWriter> json;
    std::optional<InfluxWriter> influx;
    if (!commandLine.csvOut.isEmpty()) {
        csvOut.emplace(commandLine.csvOut, standardOutput);
        if (csvOut->device())
            csv.emplace(*csvOut->device(), session.format);
    }
    if (!commandLine.jsonOut.isEmpty()) {
        jsonOut.emplace(commandLine.jsonOut, standardOutput);
        if (jsonOut->device())
            json.emplace(*jsonOut->device());
    }
    if (!commandLine.influxOut.isEmpty()) {
        influxOut.emplace(commandLine.influxOut, standardOutput);
        if (influxOut->device())
            influx.emplace(*influxOut->device());
    }
    // The hex dump has no writer of its own: its device goes straight to the ExportSink.
    if (!commandLine.hexdumpOut.isEmpty())
        hexdumpOut.emplace(commandLine.hexdumpOut, standardOutput);
    // Formatting the exports runs beside the decoding, on a second thread.
    RecordPipeline pipeline([&csv, &json, &influx](int n, const BeaconRecord& record) {
        if (csv)
            csv->add(record);
        if (json)
            json->add(n, record);
        if (influx)
            influx->add(record);
    });
    // Every beacon of every file is written, however many there are.
    ExportSink sink(pipeline, hexdumpOut ? hexdumpOut->device() : nullptr);
    LoadOptions options;
    options.format = commandLine.format;
    options.addTimestamp = commandLine.addTimestamp;
    // Hex lines are made only when the hex dump's destination opened.
    options.hexDump = hexdumpOut && hexdumpOut->device();
    LoadProgress progress;
    // Each file whose lines were not all beacons gets one line on err with their count.
    progress.done = [&err](const FileOutcome& outcome) {
        if (outcome.result.notBeacons > 0)
            err << outcome.path << ": " << notBeaconsText(outcome.result.notBeacons) << '\n';
    };
    const LoadSummary summary = loadRecordings(commandLine.files, session, sink, options, progress);
    // The pipeline is finished first, so every record has reached the writers before they finish.
    pipeline.finish();
    int exitCode = 0;
    // Every load error is printed, not only the first, and each sets the exit code to 1.
    for (const QString& error : summary.errors) {
        err << error << '\n';
        exitCode = 1;
    }

    // Every Output is finished even after an earlier one failed, so each failing destination is
    // reported.
    if (csvOut && !csvOut->finish(csv && csv->finish(), err))
        exitCode = 1;
    if (jsonOut && !jsonOut->finish(json && json->finish(), err))
        exitCode = 1;
    if (influxOut && !influxOut->finish(influx && influx->finish(), err))
        exitCode = 1;
    if (hexdumpOut && !hexdumpOut->finish(sink.finishHexDump(), err))
        exitCode = 1;
    // The error stream is flushed so its lines appear before the exit code is returned.
    err.flush();
    return exitCode;
}

} // namespace tavrik
