#include "cli/CommandLine.h"

#include "../QtPrinters.h"
#include "../TestFiles.h"
#include "SampleGenerator.h"
#include "decode/BeaconStore.h"
#include "input/LoadRecordings.h"
#include "input/ReaderState.h"
#include "output/CsvExport.h"
#include "output/JsonExport.h"
#include "run/HeadlessRun.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>

#include <gtest/gtest.h>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#include <unistd.h>
#endif

using namespace tavrik;
using tavrik::test::readFile;
using tavrik::test::writeFile;

namespace {

CommandLine parse(const QString& arguments)
{
    return parseCommandLine(QStringList{"tavrik-decoder"} + arguments.split(' ', Qt::SkipEmptyParts));
}

struct HeadlessRun
{
    int exitCode;
    QByteArray out;
    QString err;
};

HeadlessRun run(const QString& arguments)
{
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    QString err;
    QTextStream errStream(&err);
    const CommandLine line = parse(arguments);
    EXPECT_EQ(line.mode, CommandLine::Mode::Headless) << line.message.toStdString();
    const int exitCode = runHeadless(line, out, errStream);
    return {exitCode, out.data(), err};
}

struct Program
{
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

// Runs the program; through the shell when shellPrefix is given ("ulimit -f 4; "), to set limits.
Program runProgram(const QStringList& arguments, const QString& shellPrefix = QString())
{
    QProcess process;
    if (shellPrefix.isEmpty()) {
        process.start(QStringLiteral(TAVRIK_DECODER), arguments);
    } else {
        QString command = shellPrefix + QStringLiteral("exec \"$0\" \"$@\"");
        process.start(QStringLiteral("/bin/sh"),
                      QStringList{"-c", command, QStringLiteral(TAVRIK_DECODER)} + arguments);
    }
    EXPECT_TRUE(process.waitForFinished(30000)) << arguments.join(' ').toStdString();
    return {process.exitCode(), process.readAllStandardOutput(), process.readAllStandardError()};
}

} // namespace

TEST(CommandLine, ParsesModesAndRejectsBadArguments)
{
    const struct
    {
        const char* arguments;
        CommandLine::Mode mode;
    } cases[] = {
        {"", CommandLine::Mode::Window},
        {"a.kss b.txt", CommandLine::Mode::Window},
        {"--tcp-server a.kss", CommandLine::Mode::Window},
        {"--csv - a.kss", CommandLine::Mode::Headless},
        {"--json out.jsonl --hexdump - --add-timestamp --kiss --locale de_DE a b", CommandLine::Mode::Headless},
        {"--help", CommandLine::Mode::Help},
        {"--version", CommandLine::Mode::Version},
        {"--bogus a.kss", CommandLine::Mode::UsageError},
        {"--csv - ", CommandLine::Mode::UsageError}, // an export needs a FILE
        {"--csv", CommandLine::Mode::UsageError},    // and an OUT
        {"--kiss --text --csv - a", CommandLine::Mode::UsageError},
        {"--satnogs --text --csv - a", CommandLine::Mode::UsageError},
        {"--influx - a.log", CommandLine::Mode::Headless},
        {"--influx a.kss a.kss", CommandLine::Mode::UsageError},
        {"--influx - --csv - a.kss", CommandLine::Mode::UsageError},
        {"--csv a.kss a.kss", CommandLine::Mode::UsageError},      // never writes an input file
        {"--csv - --json - a.kss", CommandLine::Mode::UsageError}, // one export on standard output
    };
    for (const auto& c : cases)
        EXPECT_EQ(parse(c.arguments).mode, c.mode) << c.arguments;
    const CommandLine line = parse("--json out.jsonl --hexdump - --add-timestamp --text --locale de_DE a b");
    EXPECT_EQ(line.out(u"json"), "out.jsonl");
    EXPECT_EQ(line.out(u"hexdump"), "-");
    EXPECT_TRUE(line.addTimestamp);
    EXPECT_EQ(line.format, RecordingFormat::GrSatellitesText);
    EXPECT_EQ(line.localeName, "de_DE");
    EXPECT_EQ(line.files, (QStringList{"a", "b"}));
    const CommandLine satnogs = parse("--satnogs --influx out.lp a.csv");
    EXPECT_EQ(satnogs.format, RecordingFormat::SatnogsExport);
    EXPECT_EQ(satnogs.out(u"influx"), "out.lp");
}

// --satnogs-fetch fills an archive and does nothing else in its run.
TEST(CommandLine, SatnogsFetchNeedsAnArchiveAndRunsAlone)
{
    const CommandLine fetch = parse("--archive a.db --satnogs-fetch");
    EXPECT_EQ(fetch.mode, CommandLine::Mode::Headless);
    EXPECT_TRUE(fetch.satnogsFetch);
    EXPECT_FALSE(parse("--archive a.db").satnogsFetch);
    const struct
    {
        const char* arguments;
        const char* message;
    } cases[] = {
        {"--satnogs-fetch", "--satnogs-fetch needs --archive"},
        {"--archive a.db --satnogs-fetch a.kss", "--satnogs-fetch runs on its own"},
        {"--archive a.db --satnogs-fetch --json -", "--satnogs-fetch runs on its own"},
        {"--archive a.db --satnogs-fetch --kiss-tcp localhost", "--satnogs-fetch runs on its own"},
        {"--archive a.db --satnogs-fetch --station QX0ZZ", "--station does not go with --satnogs-fetch"},
    };
    for (const auto& c : cases) {
        const CommandLine line = parse(c.arguments);
        EXPECT_EQ(line.mode, CommandLine::Mode::UsageError) << c.arguments;
        EXPECT_TRUE(line.message.startsWith(QLatin1String(c.message))) << line.message.toStdString();
    }
}

TEST(CommandLine, BundledSamplesDecodeToTheSameValuesInEveryFormat)
{
    const QString samples = QStringLiteral(TAVRIK_SAMPLES);
    const HeadlessRun kiss = run("--json - " + samples + "/pass-2017-12-17.kss");
    const HeadlessRun text = run("--json - " + samples + "/pass-2017-12-17.txt");
    const HeadlessRun satnogs = run("--json - " + samples + "/pass-2017-12-17-satnogs.log");
    ASSERT_EQ(kiss.exitCode, 0);
    ASSERT_EQ(text.exitCode, 0);
    ASSERT_EQ(satnogs.exitCode, 0);
    QByteArray kissOut = kiss.out, textOut = text.out, satnogsOut = satnogs.out;
    kissOut.replace(".kss\"", "\"");
    textOut.replace(".txt\"", "\"");
    satnogsOut.replace("-satnogs.log\"", "\"");
    EXPECT_EQ(kissOut.count('\n'), 60);
    EXPECT_EQ(kissOut, textOut);
    EXPECT_EQ(kissOut, satnogsOut);
    // The bundled export is what the generator writes.
    QFile bundled(samples + "/pass-2017-12-17-satnogs.log");
    ASSERT_TRUE(bundled.open(QIODevice::ReadOnly));
    EXPECT_EQ(bundled.readAll(), samples::satnogsExport(samples::makePass(60)));
}

TEST(CommandLine, ArchivesBeyondTheWindowsCapacityAreWrittenWhole)
{
    QTemporaryDir dir;
    const int count = BeaconStore::Capacity + 2;
    const auto pass = samples::makePass(count);
    writeFile(dir.filePath("a.kss"), samples::kissRecording({pass.begin(), pass.begin() + 10000}));
    writeFile(dir.filePath("b.kss"), samples::kissRecording({pass.begin() + 10000, pass.end()}));
    const HeadlessRun r = run(QStringLiteral("--json - --hexdump %1 %2 %3")
                                  .arg(dir.filePath("out.hex"), dir.filePath("b.kss"), dir.filePath("a.kss")));
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.err, "");
    const QList<QByteArray> lines = r.out.split('\n');
    ASSERT_EQ(lines.size(), count + 1);
    EXPECT_TRUE(lines[count - 1].startsWith(QStringLiteral("{\"record\":%1,\"file\":\"b.kss\",\"time\":%2,")
                                                .arg(count)
                                                .arg(1513485602 + 30 * (count - 1))
                                                .toLatin1()));
    QFile hex(dir.filePath("out.hex"));
    ASSERT_TRUE(hex.open(QIODevice::ReadOnly));
    EXPECT_EQ(hex.readAll().count("\r\n"), count);
}

// The command line decodes and formats on worker threads and writes in pieces; the window's
// exports do it all on one thread from the store. Both must give the same bytes, here over several
// pieces and the rest of one, in each format, to a file and to standard output.
TEST(CommandLine, ThreadedExportsEqualTheStoresExports)
{
    QTemporaryDir dir;
    const QString recording = dir.filePath("pass.kss");
    writeFile(recording, samples::kissRecording(samples::makePass(2500)));
    ReaderState session(QLocale(QLocale::German, QLocale::Germany));
    StoreSink sink(session.store, session.hexDumpText);
    ASSERT_TRUE(loadRecordings({recording}, session, sink, LoadOptions{}, LoadProgress{}).errors.isEmpty());
    const HeadlessRun json = run("--locale de_DE --json - --csv " + dir.filePath("out.csv") + " " + recording);
    ASSERT_EQ(json.exitCode, 0);
    EXPECT_GT(json.out.size(), 4 << 18); // eight pieces of 128 KiB and more
    EXPECT_EQ(json.out, jsonLinesText(session.store));
    EXPECT_EQ(readFile(dir.filePath("out.csv")), csvText(session.store, session.format));
}

TEST(CommandLine, SatnogsExportsTellHowManyLinesWereNotBeacons)
{
    QTemporaryDir dir;
    const auto pass = samples::makePass(2);
    const QByteArray text = samples::satnogsExport(pass) + "2017-12-17 04:40:02|00FF\nno frame\r\n\n" +
                            "2017-12-17 04:40:02|0" + QByteArray(430, 'A') + "\n";
    writeFile(dir.filePath("frames.csv"), text);
    const HeadlessRun r = run(QStringLiteral("--hexdump - --add-timestamp %1").arg(dir.filePath("frames.csv")));
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.err, dir.filePath("frames.csv") + ": 3 lines were not beacons\n");
    const QList<QByteArray> lines = r.out.split('\n');
    ASSERT_EQ(lines.size(), 3);
    EXPECT_TRUE(lines[1].startsWith("2017-12-17 04:40:33 | 54 56 52 31 ")) << lines[1].left(60).constData();
    EXPECT_EQ(lines[1].size(), 19 + 3 + 216 * 3 + 1);
}

TEST(CommandLine, AFileWithoutBeaconsIsNamedWithWhatItIsAndFails)
{
    QTemporaryDir dir;
    writeFile(dir.filePath("pass.kss"), samples::kissRecording(samples::makePass(2)));
    writeFile(dir.filePath("photo.csv"), QByteArray("\x89PNG\r\n\x1a\n\x00\x00", 10));
    const HeadlessRun r =
        run(QStringLiteral("--json - %1 %2").arg(dir.filePath("pass.kss"), dir.filePath("photo.csv")));
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, "no beacons in " + dir.filePath("photo.csv") +
                         ": not a KISS recording, gr-satellites log or SatNOGS export\n");
    EXPECT_EQ(r.out.count('\n'), 2); // the other file's beacons are still written
}

TEST(CommandLine, InfluxLinesGoToTheirFile)
{
    QTemporaryDir dir;
    writeFile(dir.filePath("pass.kss"), samples::kissRecording(samples::makePass(3)));
    const HeadlessRun r = run(QStringLiteral("--influx %1 %2").arg(dir.filePath("out.lp"), dir.filePath("pass.kss")));
    EXPECT_EQ(r.exitCode, 0);
    QFile out(dir.filePath("out.lp"));
    ASSERT_TRUE(out.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = out.readAll().split('\n');
    ASSERT_EQ(lines.size(), 4);
    EXPECT_TRUE(lines[0].startsWith("tavrik1 flags="));
    EXPECT_TRUE(lines[2].endsWith(" 1513485662"));
}

TEST(CommandLine, FilesLoadInCaseInsensitiveOrderAndUnreadableOnesAreReported)
{
    QTemporaryDir dir;
    const auto pass = samples::makePass(4);
    // b.kss holds beacons 1-2, A.kss beacons 3-4 of the pass: A.kss must come first.
    writeFile(dir.filePath("b.kss"), samples::kissRecording({pass[0], pass[1]}));
    writeFile(dir.filePath("A.kss"), samples::kissRecording({pass[2], pass[3]}));
    // A text log under another name is recognised by its content.
    writeFile(dir.filePath("c.log"), samples::grSatellitesLog({pass[0]}));
    const HeadlessRun r =
        run(QStringLiteral("--json - %1 %2 %3 %4")
                .arg(dir.filePath("b.kss"), dir.filePath("missing.kss"), dir.filePath("c.log"), dir.filePath("A.kss")));
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, dir.filePath("missing.kss") + " cannot be read: no such file or directory\n");
    const QList<QByteArray> lines = r.out.split('\n');
    ASSERT_EQ(lines.size(), 6);
    EXPECT_TRUE(lines[0].contains("\"file\":\"A.kss\",\"time\":1513485662"));
    EXPECT_TRUE(lines[2].contains("\"file\":\"b.kss\",\"time\":1513485602"));
    EXPECT_TRUE(lines[4].contains("\"file\":\"c.log\",\"time\":1513485602"));
}

TEST(CommandLine, CsvAndHexdumpGoToFilesAndTheInputsStayUntouched)
{
    QTemporaryDir dir;
    const QByteArray recording = samples::kissRecording(samples::makePass(3));
    writeFile(dir.filePath("pass.kss"), recording);
    const HeadlessRun r = run(QStringLiteral("--locale de_DE --csv %1 --hexdump %2 --add-timestamp %3")
                                  .arg(dir.filePath("out.csv"), dir.filePath("out.hex"), dir.filePath("pass.kss")));
    EXPECT_EQ(r.exitCode, 0);
    QFile csv(dir.filePath("out.csv")), hex(dir.filePath("out.hex")), input(dir.filePath("pass.kss"));
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly) && hex.open(QIODevice::ReadOnly) && input.open(QIODevice::ReadOnly));
    const QByteArray csvText = csv.readAll();
    EXPECT_EQ(csvText.count("\r\n"), 4);
    EXPECT_TRUE(csvText.contains("\r\n17.12.2017 04:40:02;"));
    const QByteArray hexText = hex.readAll();
    EXPECT_EQ(hexText.count("\r\n"), 3);
    EXPECT_TRUE(hexText.startsWith("2017-12-17 04:40:03 | 00 54 56 52 31 "));
    EXPECT_EQ(input.readAll(), recording);
}

TEST(CommandLine, UnwritableOutputFails)
{
    QTemporaryDir dir;
    writeFile(dir.filePath("pass.kss"), samples::kissRecording(samples::makePass(1)));
    const HeadlessRun r = run("--csv /nonexistent/dir/out.csv " + dir.filePath("pass.kss"));
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, "/nonexistent/dir/out.csv cannot be written: no such file or directory\n");
}

TEST(CommandLine, ProgramExitCodes)
{
    const struct
    {
        QStringList arguments;
        int exitCode;
        const char* output; // expected at the start of stdout, or in stderr for failures
    } cases[] = {
        {{"--version"}, 0, "tavrik-decoder 0.6.1"},
        {{"--bogus"}, 2, "Unknown option '--bogus'."},
        {{"--json", "-"}, 2, "An export option needs at least one FILE."},
        {{"--json", "-", QStringLiteral(TAVRIK_SAMPLES "/pass-2017-12-17.kss")}, 0, "{\"record\":1,"},
    };
    for (const auto& c : cases) {
        const Program process = runProgram(c.arguments);
        EXPECT_EQ(process.exitCode, c.exitCode) << c.arguments.join(' ').toStdString();
        const QByteArray text = c.exitCode == 0 ? process.out : process.err;
        EXPECT_TRUE(text.startsWith(c.output)) << text.left(200).constData();
    }
}

TEST(CommandLine, NoInputIsEverAnOutputAndNoTwoExportsShareOne)
{
    QTemporaryDir dir;
    writeFile(dir.filePath("pass.kss"), samples::kissRecording(samples::makePass(1)));
    ASSERT_TRUE(QFile::link(dir.filePath("pass.kss"), dir.filePath("symlink.csv")));
#ifdef Q_OS_UNIX
    ASSERT_EQ(::link(QFile::encodeName(dir.filePath("pass.kss")).constData(),
                     QFile::encodeName(dir.filePath("hardlink.csv")).constData()),
              0);
#endif
    const struct
    {
        QString arguments;
        QString message;
    } cases[] = {
        {"--csv %1/hardlink.csv %1/pass.kss", "%1/hardlink.csv is an input file and is never written."},
        {"--json %1/symlink.csv %1/pass.kss", "%1/symlink.csv is an input file and is never written."},
        {"--csv %1/o --json %1/o %1/pass.kss", "--csv and --json cannot both write %1/o."},
        {"--json %1/o --hexdump %1/./o %1/pass.kss", "--json and --hexdump cannot both write %1/o."},
    };
    for (const auto& c : cases) {
#ifndef Q_OS_UNIX
        if (c.arguments.contains("hardlink"))
            continue;
#endif
        const CommandLine line = parse(c.arguments.arg(dir.path()));
        EXPECT_EQ(line.mode, CommandLine::Mode::UsageError) << c.arguments.toStdString();
        EXPECT_EQ(line.message, c.message.arg(dir.path()));
    }
    EXPECT_EQ(runProgram({"--csv", dir.filePath("hardlink.csv"), dir.filePath("pass.kss")}).exitCode, 2);
    EXPECT_EQ(readFile(dir.filePath("pass.kss")), samples::kissRecording(samples::makePass(1)));
}

TEST(CommandLine, FailedExportLeavesTheEarlierOutAsItWas)
{
    QTemporaryDir dir;
    writeFile(dir.filePath("keep.csv"), "good\n");
    writeFile(dir.filePath("pass.kss"), samples::kissRecording(samples::makePass(200)));
    const QStringList onlyKeep{"keep.csv", "pass.kss"};

    // An input that cannot be read: the export is incomplete and replaces nothing.
    const HeadlessRun missing =
        run(QStringLiteral("--csv %1 %2").arg(dir.filePath("keep.csv"), dir.filePath("no.kss")));
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_TRUE(missing.err.contains(dir.filePath("keep.csv") + " was not written")) << missing.err.toStdString();
    EXPECT_EQ(readFile(dir.filePath("keep.csv")), "good\n");
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), onlyKeep);

#ifdef Q_OS_UNIX
    // A write that fails half-way (a file size limit stands in for a full disk).
    const Program tooLarge =
        runProgram({"--csv", dir.filePath("keep.csv"), dir.filePath("pass.kss")}, "ulimit -f 8; trap '' XFSZ; ");
    EXPECT_EQ(tooLarge.exitCode, 1);
    EXPECT_TRUE(tooLarge.err.startsWith((dir.filePath("keep.csv") + " cannot be written: file too large").toUtf8()))
        << tooLarge.err.constData();
    EXPECT_EQ(readFile(dir.filePath("keep.csv")), "good\n");
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), onlyKeep);
#endif

    // A whole export replaces it.
    EXPECT_EQ(run(QStringLiteral("--csv %1 %2").arg(dir.filePath("keep.csv"), dir.filePath("pass.kss"))).exitCode, 0);
    EXPECT_EQ(readFile(dir.filePath("keep.csv")).count("\r\n"), 201);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), onlyKeep);
}

#ifdef Q_OS_UNIX
TEST(CommandLine, DevicesAndFifosAreNoRecordingsAndReasonsAreNamed)
{
    QTemporaryDir dir;
    writeFile(dir.filePath("pass.kss"), samples::kissRecording(samples::makePass(1)));
    const QString fifo = dir.filePath("fifo.kss");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const struct
    {
        QStringList arguments;
        QString error;
    } cases[] = {
        {{"--csv", dir.filePath("o.csv"), "/dev/zero"}, "/dev/zero is not a regular file\n"},
        {{"--kiss", "--json", "-", "/dev/zero"}, "/dev/zero is not a regular file\n"},
        {{"--json", "-", fifo}, fifo + " is not a regular file\n"},
        // A device as OUT is written as it is, like a shell redirection.
        {{"--csv", "/dev/full", dir.filePath("pass.kss")}, "/dev/full cannot be written: no space left on device\n"},
    };
    for (const auto& c : cases) {
        const Program program = runProgram(c.arguments);
        EXPECT_EQ(program.exitCode, 1) << c.arguments.join(' ').toStdString();
        EXPECT_TRUE(program.err.startsWith(c.error.toUtf8())) << program.err.constData();
    }
    EXPECT_FALSE(QFile::exists(dir.filePath("o.csv")));
    EXPECT_EQ(runProgram({"--csv", "/dev/null", dir.filePath("pass.kss")}).exitCode, 0);
}
#endif

TEST(CommandLine, UnknownOptionIsNamedWholeWithTheWayOut)
{
    const CommandLine unknown = parse("--json - -leading.kss");
    EXPECT_EQ(unknown.mode, CommandLine::Mode::UsageError);
    EXPECT_TRUE(unknown.message.startsWith("Unknown option '-leading.kss'.")) << unknown.message.toStdString();
    EXPECT_TRUE(unknown.message.contains("./-leading.kss")) << unknown.message.toStdString();
    EXPECT_TRUE(unknown.message.contains("--")) << unknown.message.toStdString();

    // An option's value may start with "-"; after "--" every argument is a file.
    const CommandLine files = parse("--json -x.jsonl -- -leading.kss --csv");
    EXPECT_EQ(files.mode, CommandLine::Mode::Headless) << files.message.toStdString();
    EXPECT_EQ(files.out(u"json"), "-x.jsonl");
    EXPECT_EQ(files.files, (QStringList{"-leading.kss", "--csv"}));
    EXPECT_EQ(parse("-hv").mode, CommandLine::Mode::Help);

    const CommandLine help = parse("--help");
    EXPECT_TRUE(help.message.startsWith("Usage: tavrik-decoder [options]")) << help.message.toStdString();
}
