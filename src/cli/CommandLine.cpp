/*
 * Turns the program's arguments into a CommandLine that says how the program runs and with what.
 * QCommandLineParser reads the options declared in Options, takeOptions copies them, and the take…
 * and …Problem checks test them; a later check reads fields an earlier one stored, such as
 * kissHost and files. The first problem found becomes a UsageError carrying its message, and help
 * and version skip every other check. A line with no export, no archive and no SatNOGS forwarding
 * goes back without being made Headless, so the window opens; any other valid line is Headless.
 */
#include "CommandLine.h"

#include "archive/Archive.h"
#include "input/FileSafety.h"
#include "input/SatnogsReader.h"
#include "output/Destination.h"
#include "output/InfluxExport.h"
#include "output/InfluxTarget.h"
#include "output/LineExports.h"
#include "settings/Config.h"

#include <QCommandLineParser>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>

#include <algorithm>
#include <optional>

namespace tavrik {

namespace {

// The options of the line exports, from their list.
std::vector<QCommandLineOption> exportOptions()
{
    // One option for each entry of lineExports(), in that order: takeOptions finds an option's
    // export kind by the same index, so the two lists must keep one order.
    std::vector<QCommandLineOption> options;
    for (const LineExport& kind : lineExports())
        options.emplace_back(QString(kind.option), QString(kind.help), QString(kind.valueName));
    return options;
}

// Every option the parser knows, built once per parse; parseCommandLine hands them to the parser,
// and the later steps ask the parser about these same objects.
struct Options
{
    // Built at construction from lineExports(), so an export added there gets its option without a
    // change to this struct.
    std::vector<QCommandLineOption> exports = exportOptions();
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
    QCommandLineOption archive{"archive",
                               "Import FILEs into the mission archive FILE (made when missing), export the archive "
                               "with the export options, or store what --kiss-tcp receives there.",
                               "FILE"};
    QCommandLineOption station{"station",
                               "The station that heard what is imported or received (default: the STATION key of "
                               "conf.ini for live reception, else the file's name or the server's HOST:PORT).",
                               "NAME"};
    QCommandLineOption from{"from",
                            "Export the archive's beacons from TIME on (UTC: YYYY-MM-DD, YYYY-MM-DD HH:MM[:SS] or "
                            "2017-12-17T04:40:00Z).",
                            "TIME"};
    QCommandLineOption to{"to", "Export the archive's beacons up to TIME, included (a date: the whole day).", "TIME"};
    QCommandLineOption influxUrl{"influx-url",
                                 "Write the beacons to InfluxDB over HTTP: http://HOST:8086/write?db=NAME "
                                 "(InfluxDB 1; INFLUX_USERNAME, INFLUX_PASSWORD) or "
                                 "http://HOST:8086/api/v2/write?org=ORG&bucket=BUCKET (InfluxDB 2; INFLUX_TOKEN).",
                                 "URL"};
    QCommandLineOption influxTag{"influx-tag", "Add the tag KEY=VALUE to every InfluxDB line (repeatable).",
                                 "KEY=VALUE"};
    QCommandLineOption sids{"sids",
                            "Forward every beacon received with --kiss-tcp to SatNOGS DB (SIDS_URL, SIDS_CALLSIGN, "
                            "SIDS_LATITUDE, SIDS_LONGITUDE and SATNOGS_NORAD of conf.ini); with --archive, frames not "
                            "yet accepted wait there for the next run."};
    QCommandLineOption sidsDryRun{"sids-dry-run",
                                  "As --sids, but print each request (URL and form body) to standard output instead "
                                  "of sending it."};
    QCommandLineOption satnogsFetch{"satnogs-fetch",
                                    "Fetch the frames of the satellite SATNOGS_NORAD of conf.ini from SatNOGS DB "
                                    "into the --archive: all of them the first time, then those uploaded since. "
                                    "The API token comes from the environment variable SATNOGS_DB_TOKEN or the "
                                    "file SATNOGS_TOKEN_FILE of conf.ini."};
    QCommandLineOption help{QStringList{"h", "help"}, "Show this help."};
    QCommandLineOption version{QStringList{"v", "version"}, "Show the program's version."};
};

// The options that take a value.
QStringList valueOptions()
{
    // Must name every option that takes a value: unknownOptionText builds its long names from this
    // list, so an option left out would be reported as unknown, and its value would not be
    // skipped.
    QStringList names;
    for (const LineExport& kind : lineExports())
        names << QString(kind.option);
    return names + QStringList{"locale",  "config", "limits",     "kiss-tcp",   "record", "archive",
                               "station", "from",   "influx-url", "influx-tag", "to"};
}

// A CommandLine carrying only the usage error's mode and message; every other field keeps its
// default.
CommandLine usageError(const QString& message)
{
    CommandLine line;
    line.mode = CommandLine::Mode::UsageError;
    line.message = message;
    return line;
}

// The argument that the parser found no option in, named whole: "-leading.kss" rather than the
// letters l, e, a, d, … that the parser reports.
QString unknownOptionText(const QStringList& arguments)
{
    const QStringList ValueOptions = valueOptions();
    const QStringList longNames =
        ValueOptions + QStringList{"add-timestamp", "kiss",         "text",          "satnogs", "tcp-server",
                                   "sids",          "sids-dry-run", "satnogs-fetch", "help",    "version"};
    // Index 0 is the program's name, as QCommandLineParser::parse expects it, so scanning starts
    // at 1.
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        // A lone "--" ends the options; everything after it is a file name, however it starts.
        if (argument == QLatin1String("--"))
            break;
        // Plain arguments and a lone "-" are not options and are passed over.
        if (!argument.startsWith(QLatin1Char('-')) || argument.size() == 1)
            continue;
        bool known = false;
        if (argument.startsWith(QLatin1String("--"))) {
            // The name before any '=': "--locale=de_DE" gives locale.
            const QString name = argument.mid(2).section(QLatin1Char('='), 0, 0);
            known = longNames.contains(name);
            // A value option written without '=' takes the next argument as its value, so
            // "--archive -a.db" does not report "-a.db" as unknown.
            if (known && ValueOptions.contains(name) && !argument.contains(QLatin1Char('=')))
                ++i; // its value, whatever it looks like
        } else {
            // Short options may be run together: -hv.
            known = std::all_of(argument.begin() + 1, argument.end(),
                                [](QChar c) { return c == QLatin1Char('h') || c == QLatin1Char('v'); });
        }
        // Only the first unknown argument is reported. When none is found, the empty result makes
        // parseCommandLine fall back on the parser's own error text.
        if (!known)
            return QStringLiteral("Unknown option '%1'. To read a file whose name starts with '-', write ./%1 or put "
                                  "-- before the file names.")
                .arg(displayPath(argument));
    }
    return {};
}

// The help text under the program's own name: the parser names the running executable, or
// "<executable_name>" when there is no application object.
QString helpText(const QCommandLineParser& parser)
{
    QString text = parser.helpText();
    const QLatin1String usage("Usage: ");
    // Example: "Usage: /opt/bin/decoder [options] [FILE...]" keeps "Usage: " and " [options]" and
    // puts tavrik-decoder between them. Text without that shape, or with nothing between the two,
    // is returned unchanged.
    const qsizetype nameEnd = text.indexOf(QLatin1String(" [options]"));
    if (text.startsWith(usage) && nameEnd > usage.size())
        text.replace(usage.size(), nameEnd - usage.size(), QLatin1String("tavrik-decoder"));
    return text;
}

// Copies the parsed options into line.
void takeOptions(const QCommandLineParser& parser, const Options& o, CommandLine& line)
{
    // The positional arguments include those after "--", so names starting with '-' arrive here as
    // files.
    line.files = parser.positionalArguments();
    // o.exports[i] belongs to lineExports()[i], because exportOptions built o.exports in that
    // order; each chosen export keeps its OUT as the parser gives it.
    for (size_t i = 0; i < o.exports.size(); ++i)
        if (parser.isSet(o.exports[i]))
            line.exports.push_back({&lineExports()[i], parser.value(o.exports[i])});
    line.addTimestamp = parser.isSet(o.addTimestamp);
    // parseCommandLine has already refused more than one of these three flags; with none set,
    // format keeps its default.
    if (parser.isSet(o.kiss))
        line.format = RecordingFormat::Kiss;
    if (parser.isSet(o.text))
        line.format = RecordingFormat::GrSatellitesText;
    if (parser.isSet(o.satnogs))
        line.format = RecordingFormat::SatnogsExport;
    // Options that were not given come back as empty texts, which the later checks read as "not
    // given".
    line.localeName = parser.value(o.locale);
    line.configFile = parser.value(o.config);
    line.limitsFile = parser.value(o.limits);
    line.tcpServer = parser.isSet(o.tcp);
    line.recordFile = parser.value(o.record);
    line.archiveFile = parser.value(o.archive);
    line.station = parser.value(o.station);
    line.satnogsFetch = parser.isSet(o.satnogsFetch);
}

// The archive options, or what is wrong with them.
std::optional<QString> takeArchiveOptions(const QCommandLineParser& parser, const Options& o, CommandLine& line,
                                          bool exports)
{
    // Options that only make sense with --archive are refused first, before the archive's own
    // checks.
    const bool archive = parser.isSet(o.archive);
    if (line.satnogsFetch && !archive)
        return QStringLiteral("--satnogs-fetch needs --archive, the archive the frames are stored in.");
    if (parser.isSet(o.station) && !archive)
        return QStringLiteral("--station needs --archive.");
    if ((parser.isSet(o.from) || parser.isSet(o.to)) && !archive)
        return QStringLiteral("--from and --to need --archive.");
    if (!archive)
        return std::nullopt;
    // The archive must be a file name; "-" is not accepted for it.
    if (line.archiveFile.isEmpty() || line.archiveFile == QLatin1String("-"))
        return QStringLiteral("--archive needs a FILE.");
    if (parser.isSet(o.station) && line.station.trimmed().isEmpty())
        return QStringLiteral("--station needs a NAME.");
    // fromTime takes the first second of the parsed span and toTime its last, so a bare date in
    // --to covers that whole day, and --from and --to naming the same date pass the order check
    // below.
    for (const auto& [option, target] : {std::pair{&o.from, &line.fromTime}, std::pair{&o.to, &line.toTime}}) {
        if (!parser.isSet(*option))
            continue;
        const QString text = parser.value(*option);
        const std::optional<UtcSpan> span = parseUtcTime(text);
        if (!span)
            return QStringLiteral("%1 is not a TIME: write YYYY-MM-DD, YYYY-MM-DD HH:MM[:SS] or "
                                  "YYYY-MM-DDTHH:MM:SSZ, in UTC.")
                .arg(text);
        *target = option == &o.from ? span->first : span->last;
    }
    // These checks read kissHost, which takeLiveSource has already set, since parseCommandLine
    // calls it first.
    if ((line.fromTime || line.toTime) && !exports)
        return QStringLiteral("--from and --to choose what an export of the archive takes: give an export option.");
    if ((line.fromTime || line.toTime) && !line.kissHost.isEmpty())
        return QStringLiteral("--from and --to choose what an export of the archive takes, not what live reception "
                              "stores.");
    if (line.fromTime && line.toTime && *line.fromTime > *line.toTime)
        return QStringLiteral("--from is after --to.");
    // --satnogs-fetch must be the run's only task, and every frame it stores keeps the station
    // that uploaded it.
    if (line.satnogsFetch) {
        if (!line.files.isEmpty() || exports || !line.kissHost.isEmpty())
            return QStringLiteral("--satnogs-fetch runs on its own: import FILEs, receive with --kiss-tcp or export "
                                  "the archive in another run.");
        if (parser.isSet(o.station))
            return QStringLiteral("--station does not go with --satnogs-fetch: each frame is stored as heard by the "
                                  "SatNOGS observer that uploaded it.");
    }
    // An archive with nothing to import, export, receive or fetch is refused.
    if (!exports && line.files.isEmpty() && line.kissHost.isEmpty() && !line.satnogsFetch)
        return QStringLiteral("--archive needs FILEs to import, an export option, --kiss-tcp or --satnogs-fetch.");
    // The archive is never read as a recording.
    for (const QString& file : line.files)
        if (sameFile(file, line.archiveFile))
            return QStringLiteral("%1 is the archive and is never read as a recording.").arg(displayPath(file));
    // sameFile compares the files themselves, so a second path to the archive is caught as well.
    if (!line.recordFile.isEmpty() && sameFile(line.recordFile, line.archiveFile))
        return QStringLiteral("%1 is the archive and is never written as a recording.")
            .arg(displayPath(line.recordFile));
    return std::nullopt;
}

// The live source of --kiss-tcp and --record, or what is wrong with them.
std::optional<QString> takeLiveSource(const QCommandLineParser& parser, const Options& o, CommandLine& line)
{
    if (parser.isSet(o.kissTcp)) {
        // When the text gives no port, DefaultKissPort is used.
        const auto server = parseServerAddress(parser.value(o.kissTcp), DefaultKissPort);
        if (!server)
            return QStringLiteral("%1 is not a HOST[:PORT].").arg(parser.value(o.kissTcp));
        // One mission archive beside it opens the window live on that archive.
        if (!line.files.isEmpty() && !(line.files.size() == 1 && Archive::looksLikeDatabase(line.files.first())))
            return QStringLiteral("--kiss-tcp takes the place of FILEs.");
        line.kissHost = server->host;
        line.kissPort = server->port;
    }
    // This comes after the --kiss-tcp block, so kissHost is already known here.
    if (!line.recordFile.isEmpty() && line.kissHost.isEmpty())
        return QStringLiteral("--record needs --kiss-tcp.");
    line.sidsDryRun = parser.isSet(o.sidsDryRun);
    // A dry run counts as --sids for every later check, so it too needs --kiss-tcp.
    line.sids = parser.isSet(o.sids) || line.sidsDryRun;
    if (line.sids && line.kissHost.isEmpty())
        return QStringLiteral("%1 needs --kiss-tcp: only live beacons are forwarded.")
            .arg(line.sidsDryRun ? QLatin1String("--sids-dry-run") : QLatin1String("--sids"));
    return std::nullopt;
}

// The InfluxDB endpoint and tags, or what is wrong with them.
std::optional<QString> takeInfluxOptions(const QCommandLineParser& parser, const Options& o, CommandLine& line)
{
    // The URL is only checked here; the line keeps the text as given, not the parsed target.
    if (parser.isSet(o.influxUrl)) {
        const InfluxTarget target = parseInfluxTarget(parser.value(o.influxUrl));
        if (!target.problem.isEmpty())
            return target.problem;
        line.influxUrl = parser.value(o.influxUrl);
    }
    // Tags are parsed even when no --influx-tag is given, and their text is what the line keeps.
    const InfluxTags tags = influxTags(parser.values(o.influxTag));
    if (!tags.problem.isEmpty())
        return tags.problem;
    line.influxTags = tags.text;
    return std::nullopt;
}

// What is wrong with the mission summaries asked for (--stations), or nothing: they sum up the
// archive, and only one that is read whole.
std::optional<QString> summaryProblem(const CommandLine& line)
{
    // Only export kinds that report themselves as summaries are checked; the first one that breaks
    // a rule gives the message.
    for (const CommandLine::Export& chosen : line.exports) {
        if (!chosen.kind->isSummary())
            continue;
        if (line.archiveFile.isEmpty())
            return QStringLiteral("--%1 needs --archive: it sums up the mission archive.").arg(chosen.kind->option);
        if (!line.kissHost.isEmpty())
            return QStringLiteral("--%1 sums up the archive as it is and does not go with --kiss-tcp.")
                .arg(chosen.kind->option);
    }
    return std::nullopt;
}

// What is wrong with the exports' destinations, or nothing. An input is never written, under no
// name (a symbolic or hard link counts as the same file), and no two exports share one OUT.
std::optional<QString> outputProblem(const CommandLine& line)
{
    const std::vector<CommandLine::Export>& outs = line.exports;
    qsizetype toStandardOutput = 0;
    // Each OUT is compared only with those after it, so every pair is checked once. "-" and empty
    // OUTs name no file: "-" is counted, and both are skipped.
    for (size_t i = 0; i < outs.size(); ++i) {
        const QString& out = outs[i].out;
        if (out == QLatin1String("-"))
            ++toStandardOutput;
        if (out.isEmpty() || out == QLatin1String("-"))
            continue;
        // An OUT that is one of the inputs (the FILEs, the recording or the archive) is refused
        // with readFileProblem's message and a full stop.
        if (const std::optional<QString> problem =
                readFileProblem(out, {line.files, line.recordFile, line.archiveFile}))
            return *problem + QLatin1Char('.');
        for (size_t j = i + 1; j < outs.size(); ++j)
            if (!outs[j].out.isEmpty() && outs[j].out != QLatin1String("-") && sameFile(out, outs[j].out))
                return QStringLiteral("--%1 and --%2 cannot both write %3.")
                    .arg(outs[i].kind->option, outs[j].kind->option, displayPath(out));
    }
    if (toStandardOutput > 1)
        return QStringLiteral("Only one export can go to standard output.");
    // A dry run prints its requests to standard output, so no export may go there as well.
    if (toStandardOutput > 0 && line.sidsDryRun)
        return QStringLiteral("--sids-dry-run prints to standard output: write the export to a file.");
    return std::nullopt;
}

} // namespace

CommandLine parseCommandLine(const QStringList& arguments)
{
    Options o;
    QCommandLineParser parser;
    parser.setApplicationDescription(
        "Decodes TAVRIK-1 beacons from KISS recordings (*.kss), gr-satellites text logs "
        "(*.txt) and SatNOGS DB frame exports. Without an export option the window opens with FILEs loaded.");
    parser.addOptions(QList<QCommandLineOption>(o.exports.begin(), o.exports.end()));
    parser.addOptions({o.addTimestamp, o.kiss,      o.text,   o.satnogs,    o.locale,       o.config, o.limits,
                       o.tcp,          o.kissTcp,   o.record, o.archive,    o.station,      o.from,   o.to,
                       o.influxUrl,    o.influxTag, o.sids,   o.sidsDryRun, o.satnogsFetch, o.help,   o.version});
    parser.addPositionalArgument("FILE", "Recordings to load.", "[FILE...]");

    // On a parse failure with an unknown option, the program's own message names the whole
    // argument. For any other failure, or when unknownOptionText places nothing, the parser's
    // error text is used.
    if (!parser.parse(arguments)) {
        const QString unknown = parser.unknownOptionNames().isEmpty() ? QString() : unknownOptionText(arguments);
        return usageError(unknown.isEmpty() ? parser.errorText() : unknown);
    }
    CommandLine line;
    // Help is checked before version, so help wins when both are given; neither mode looks at any
    // other option.
    if (parser.isSet(o.help)) {
        line.mode = CommandLine::Mode::Help;
        line.message = helpText(parser);
        return line;
    }
    if (parser.isSet(o.version)) {
        line.mode = CommandLine::Mode::Version;
        return line;
    }
    // Counting the flags that are set catches any two of the three formats, or all three.
    if (int(parser.isSet(o.kiss)) + int(parser.isSet(o.text)) + int(parser.isSet(o.satnogs)) > 1)
        return usageError("Only one of --kiss, --text and --satnogs can be given.");

    // The order of the steps below matters: takeLiveSource sets kissHost before
    // takeArchiveOptions, summaryProblem and the checks further down test it.
    takeOptions(parser, o, line);
    if (const std::optional<QString> problem = takeLiveSource(parser, o, line))
        return usageError(*problem);
    if (const std::optional<QString> problem = takeInfluxOptions(parser, o, line))
        return usageError(*problem);
    // An InfluxDB URL counts as an export even when no line export option is given.
    const bool exports = !line.exports.empty() || parser.isSet(o.influxUrl);
    if (const std::optional<QString> problem = takeArchiveOptions(parser, o, line, exports))
        return usageError(*problem);
    if (const std::optional<QString> problem = summaryProblem(line))
        return usageError(*problem);
    // Nothing to run without the window: the line goes back without being made Headless. This
    // includes --kiss-tcp alone, or with the one archive beside it.
    if (!exports && line.archiveFile.isEmpty() && !line.sids)
        return line;
    // takeLiveSource allows one archive file beside --kiss-tcp; a headless run allows no FILE at
    // all.
    if (!line.kissHost.isEmpty() && !line.files.isEmpty())
        return usageError("--kiss-tcp takes the place of FILEs.");
    // A headless run needs an input: FILEs, a live server or the archive.
    if (line.files.isEmpty() && line.kissHost.isEmpty() && line.archiveFile.isEmpty())
        return usageError("An export option needs at least one FILE.");
    if (const std::optional<QString> problem = outputProblem(line))
        return usageError(*problem);
    line.mode = CommandLine::Mode::Headless;
    return line;
}

// The OUT of the first chosen export with this option, or empty when the option was not given;
// that cannot be told apart from an empty OUT.
QString CommandLine::out(QStringView option) const
{
    for (const Export& chosen : exports)
        if (chosen.kind->option == option)
            return chosen.out;
    return {};
}

} // namespace tavrik
