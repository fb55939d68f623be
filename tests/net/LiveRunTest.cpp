#include "../QtPrinters.h"
#include "../TestBeacons.h"
#include "PeerSocket.h"
#include "archive/Archive.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#ifdef Q_OS_UNIX
#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

using namespace tavrik::testing;

namespace {

QByteArray fileText(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// The program itself against a server on a free port: every beacon reaches the export while the
// run goes on, and SIGTERM ends it cleanly.
TEST(LiveRunTest, StreamsBeaconsUntilTerminatedAndTheRecordingReloadsToTheSame)
{
    QTemporaryDir dir;
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress(QHostAddress::LocalHost), 0));
    const QString address = QStringLiteral("127.0.0.1:%1").arg(server.serverPort());
    const QString json = dir.filePath("live.jsonl");
    const QString recording = dir.filePath("live.kss");

    QProcess program;
    program.start(TAVRIK_DECODER, {"--kiss-tcp", address, "--json", json, "--record", recording});
    ASSERT_TRUE(waitFor([&] { return server.hasPendingConnections(); }));
    std::unique_ptr<QTcpSocket> peer(server.nextPendingConnection());

    // Beacons as a TNC server sends them, one at a time: each is in the export before the next.
    const auto pass = tavrik::samples::makePass(5);
    for (int i = 0; i < 5; ++i) {
        peer->write(tavrik::samples::kissBeaconFrame(pass[static_cast<size_t>(i)].bytes));
        ASSERT_TRUE(waitFor([&] { return fileText(json).count('\n') == i + 1; })) << "beacon " << i + 1;
    }
    // Half a frame is still on its way when the run is stopped.
    peer->write(tavrik::samples::kissBeaconFrame(pass[0].bytes).first(100));
    peer->flush();
    program.terminate();
    ASSERT_TRUE(program.waitForFinished(WaitMs));
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0);
    const QString err = QString::fromUtf8(program.readAllStandardError());
    EXPECT_TRUE(err.startsWith("waiting for " + address + "\nconnected to " + address + "\n")) << err.toStdString();

    const QByteArray live = fileText(json);
    EXPECT_EQ(live.count('\n'), 5);
    EXPECT_TRUE(live.endsWith("\n"));
    QProcess reload;
    reload.start(TAVRIK_DECODER, {"--json", "-", recording});
    ASSERT_TRUE(reload.waitForFinished(WaitMs));
    EXPECT_EQ(reload.readAllStandardOutput(), live);
}

// With --archive every live beacon is committed to the archive while the run goes on (by the commit
// timer: nothing else would end the transaction before the run ends), heard by the station of
// conf.ini; exports are written beside it.
TEST(LiveRunTest, StoresLiveBeaconsInTheArchive)
{
    QTemporaryDir dir;
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress(QHostAddress::LocalHost), 0));
    const QString address = QStringLiteral("127.0.0.1:%1").arg(server.serverPort());
    const QString archivePath = dir.filePath("mission.db");
    const QString config = dir.filePath("conf.ini");
    QFile configFile(config);
    ASSERT_TRUE(configFile.open(QIODevice::WriteOnly));
    configFile.write("station = QX0ZZ Home\n");
    configFile.close();

    QProcess program;
    program.start(TAVRIK_DECODER, {"--kiss-tcp", address, "--archive", archivePath, "--config", config, "--json",
                                   dir.filePath("live.jsonl")});
    ASSERT_TRUE(waitFor([&] { return server.hasPendingConnections(); }));
    std::unique_ptr<QTcpSocket> peer(server.nextPendingConnection());
    const auto pass = tavrik::samples::makePass(3);
    auto stored = [&] {
        QString error;
        const auto archive = tavrik::Archive::open(archivePath, error);
        return archive ? archive->beaconCount() : -1;
    };
    for (int i = 0; i < 3; ++i) {
        peer->write(tavrik::samples::kissBeaconFrame(pass[static_cast<size_t>(i)].bytes));
        peer->flush();
        ASSERT_TRUE(waitFor([&] { return stored() == i + 1; })) << "beacon " << i + 1;
    }
    // The same beacon again, once the clock has passed the second the first was stored in: a
    // second reception of one beacon.
    const qint64 storedSecond = QDateTime::currentSecsSinceEpoch();
    ASSERT_TRUE(waitFor([&] { return QDateTime::currentSecsSinceEpoch() > storedSecond; }));
    peer->write(tavrik::samples::kissBeaconFrame(pass[0].bytes));
    peer->flush();
    QString error;
    const auto archive = tavrik::Archive::open(archivePath, error);
    ASSERT_TRUE(archive) << error.toStdString();
    ASSERT_TRUE(waitFor([&] { return archive->receptionCount() == 4; }));
    program.terminate();
    ASSERT_TRUE(program.waitForFinished(WaitMs));
    EXPECT_EQ(program.exitCode(), 0) << program.readAllStandardError().toStdString();
    EXPECT_EQ(fileText(dir.filePath("live.jsonl")).count('\n'), 4);

    std::vector<QString> stations, sources;
    archive->forEachBeacon(INT32_MIN, INT32_MAX,
                           [&](const quint8*, std::span<const tavrik::Archive::Reception> receptions) {
                               for (const auto& r : receptions) {
                                   stations.push_back(archive->stationName(r.station));
                                   sources.push_back(archive->sourceName(r.source));
                                   EXPECT_LE(qAbs(r.time - QDateTime::currentSecsSinceEpoch()), 60);
                               }
                               return true;
                           });
    EXPECT_EQ(stations, std::vector<QString>(4, "QX0ZZ Home"));
    EXPECT_EQ(sources, std::vector<QString>(4, address));
}

// Standard error says why the program waits, and what it drops: a frame far longer than a beacon's.
TEST(LiveRunTest, SaysWhyItWaitsAndWhatItDrops)
{
    QTemporaryDir dir;
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress(QHostAddress::LocalHost), 0));
    const quint16 port = server.serverPort();
    server.close();
    const QString address = QStringLiteral("127.0.0.1:%1").arg(port);
    const QString json = dir.filePath("live.jsonl");

    QProcess program;
    program.start(TAVRIK_DECODER, {"--kiss-tcp", address, "--json", json});
    QByteArray err;
    const auto errSays = [&](const QString& text) {
        return waitFor([&] {
            err += program.readAllStandardError();
            return err.contains(text.toUtf8());
        });
    };
    EXPECT_TRUE(errSays("waiting for " + address + " (connection refused)\n")) << err.constData();

    // The server comes up; its noise after a lone FEND is dropped and the beacon after it kept.
    ASSERT_TRUE(server.listen(QHostAddress(QHostAddress::LocalHost), port));
    ASSERT_TRUE(waitFor([&] { return server.hasPendingConnections(); }, 3 * WaitMs));
    std::unique_ptr<QTcpSocket> peer(server.nextPendingConnection());
    const qsizetype noise = 200 * 1024;
    peer->write(QByteArray(1, char(0xC0)) + QByteArray(noise, 'a') +
                tavrik::samples::kissBeaconFrame(tavrik::samples::makePass(1)[0].bytes));
    ASSERT_TRUE(waitFor([&] { return fileText(json).count('\n') == 1; }));
    EXPECT_TRUE(errSays("1 frame over 64 KiB dropped (")) << err.constData();
    // Stopping tells the last count.
    program.terminate();
    ASSERT_TRUE(program.waitForFinished(WaitMs));
    err += program.readAllStandardError();
    EXPECT_TRUE(
        err.endsWith(QStringLiteral("1 frame over 64 KiB dropped (%1 bytes)\ndisconnected\n").arg(noise).toUtf8()))
        << err.constData();
    EXPECT_EQ(program.exitCode(), 0);
}

TEST(LiveRunTest, RecordNeedsKissTcpAndAServerTakesThePlaceOfFiles)
{
    for (const QStringList& arguments : {QStringList{"--record", "x.kss", "--json", "-", "a.kss"},
                                         QStringList{"--kiss-tcp", "localhost", "--json", "-", "a.kss"},
                                         QStringList{"--kiss-tcp", "localhost:99999", "--json", "-"}}) {
        QProcess program;
        program.start(TAVRIK_DECODER, arguments);
        ASSERT_TRUE(program.waitForFinished(WaitMs));
        EXPECT_EQ(program.exitCode(), 2) << arguments.join(' ').toStdString();
    }
}

namespace {

// A server on a free loopback port and the program connected to it.
struct LiveProgram
{
    explicit LiveProgram(const QStringList& exports)
    {
        EXPECT_TRUE(server.listen(QHostAddress(QHostAddress::LocalHost), 0));
        program.start(TAVRIK_DECODER, QStringList{"--kiss-tcp", address()} + exports);
        EXPECT_TRUE(waitFor([&] { return server.hasPendingConnections(); }));
        peer.reset(server.nextPendingConnection());
    }
    QString address() const { return QStringLiteral("127.0.0.1:%1").arg(server.serverPort()); }
    void send(const tavrik::samples::PassBeacon& beacon)
    {
        peer->write(tavrik::samples::kissBeaconFrame(beacon.bytes));
        peer->flush();
    }
    // Ends the run as Ctrl+C would; its exit code.
    int stop()
    {
        program.terminate();
        EXPECT_TRUE(program.waitForFinished(WaitMs));
        return program.exitCode();
    }

    QTcpServer server;
    QProcess program;
    std::unique_ptr<QTcpSocket> peer;
};

// The program run on files to its end: exit code, standard output, standard error.
struct Finished
{
    int exitCode;
    QByteArray out;
    QString err;
};
Finished run(const QStringList& arguments)
{
    QProcess program;
    program.start(TAVRIK_DECODER, arguments);
    EXPECT_TRUE(program.waitForFinished(WaitMs));
    return {program.exitCode(), program.readAllStandardOutput(), QString::fromUtf8(program.readAllStandardError())};
}

QStringList hiddenFiles(const QTemporaryDir& dir)
{
    return QDir(dir.path()).entryList({".*.tmp"}, QDir::Files | QDir::Hidden);
}

} // namespace

// Every export streams live, to standard output and to a file, each beacon whole as it comes, and
// equals the export of the recording made on the way.
TEST(LiveRunTest, EveryExportStreamsLiveToStandardOutputAndToAFile)
{
    const auto pass = tavrik::samples::makePass(3);
    for (const char* option : {"--csv", "--json", "--influx", "--hexdump"})
        for (const bool toFile : {false, true}) {
            SCOPED_TRACE(std::string(option) + (toFile ? " FILE" : " -"));
            QTemporaryDir dir;
            const QString out = toFile ? dir.filePath("live.out") : QStringLiteral("-");
            const QString recording = dir.filePath("live.kss");
            LiveProgram live({option, out, "--record", recording});
            QByteArray seen;
            auto lines = [&] {
                seen += live.program.readAllStandardOutput();
                return (toFile ? fileText(out) : seen).count('\n');
            };
            const int heading = QByteArray(option) == "--csv" ? 1 : 0;
            for (int i = 0; i < 3; ++i) {
                live.send(pass[static_cast<size_t>(i)]);
                ASSERT_TRUE(waitFor([&] { return lines() == heading + i + 1; })) << "beacon " << i + 1;
            }
            EXPECT_EQ(live.stop(), 0);
            seen += live.program.readAllStandardOutput();
            const Finished reload = run({option, "-", recording});
            EXPECT_EQ(toFile ? fileText(out) : seen, reload.out);
        }
}

// A live run that cannot open one of its outputs or its recording starts nothing and leaves every
// file as it was, with the reason.
TEST(LiveRunTest, ARunThatCannotStartLeavesEveryFileAsItWas)
{
    QTemporaryDir dir;
    const QString important = dir.filePath("important.json");
    QFile file(important);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("{\"record\":1}\n");
    file.close();
    QFile log(dir.filePath("log.txt"));
    ASSERT_TRUE(log.open(QIODevice::WriteOnly));
    log.write("pdu_length = 216\n");
    log.close();
    const struct
    {
        QStringList arguments;
        const char* message;
    } cases[] = {
        {{"--record", dir.filePath("missing/x.kss")}, "missing/x.kss cannot be written: no such file or directory"},
        {{"--csv", dir.filePath("missing/x.csv")}, "missing/x.csv cannot be written: no such file or directory"},
        {{"--record", dir.filePath("pass.txt")}, "pass.txt is not recorded to: a .txt file"},
        {{"--record", dir.filePath("log.txt")}, "log.txt is not recorded to: a .txt file"},
    };
    for (const auto& c : cases) {
        const Finished live = run(QStringList{"--kiss-tcp", "127.0.0.1:9", "--json", important} + c.arguments);
        EXPECT_EQ(live.exitCode, 1) << c.message;
        EXPECT_TRUE(live.err.contains(c.message)) << live.err.toStdString();
        EXPECT_FALSE(live.err.contains("waiting for")) << live.err.toStdString();
        EXPECT_EQ(fileText(important), "{\"record\":1}\n");
        EXPECT_EQ(fileText(dir.filePath("log.txt")), "pdu_length = 216\n");
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), (QStringList{"important.json", "log.txt"}));
    }
}

// An export never replaces the file a live run is recording to; the recording notices when its
// file is removed and goes on in a new one.
TEST(LiveRunTest, AnExportRefusesTheRecordingOfARunningRecorderWhichSurvivesItsRemoval)
{
    QTemporaryDir dir;
    const QString recording = dir.filePath("rec.kss");
    const QString json = dir.filePath("live.jsonl");
    const auto pass = tavrik::samples::makePass(3);
    QFile input(dir.filePath("other.kss"));
    ASSERT_TRUE(input.open(QIODevice::WriteOnly));
    input.write(tavrik::samples::kissRecording(pass));
    input.close();

    LiveProgram live({"--json", json, "--record", recording});
    live.send(pass[0]);
    ASSERT_TRUE(waitFor([&] { return fileText(json).count('\n') == 1; }));
    const QByteArray recorded = fileText(recording);
#ifdef Q_OS_LINUX
    const Finished other = run({"--json", recording, dir.filePath("other.kss")});
    EXPECT_EQ(other.exitCode, 1);
    EXPECT_TRUE(other.err.contains("rec.kss is being written by another program")) << other.err.toStdString();
    EXPECT_EQ(fileText(recording), recorded);
#endif

    ASSERT_TRUE(QFile::remove(recording));
    live.send(pass[1]);
    ASSERT_TRUE(waitFor([&] { return fileText(json).count('\n') == 2; }));
    EXPECT_EQ(live.stop(), 0);
    EXPECT_TRUE(QString::fromUtf8(live.program.readAllStandardError())
                    .contains("rec.kss was removed or replaced; recording goes on in a new"));
    // The new file holds the beacon that came after, and reads back as it.
    const Finished reload = run({"--json", "-", recording});
    EXPECT_EQ(reload.out.count('\n'), 1);
    EXPECT_EQ(reload.out.sliced(reload.out.indexOf(",\"time\"")),
              fileText(json).split('\n')[1].sliced(fileText(json).split('\n')[1].indexOf(",\"time\"")) + '\n');
}

#ifdef Q_OS_UNIX
// A file export stopped by a signal, or by the file size limit, leaves no temporary file behind and
// the old file as it was.
TEST(LiveRunTest, AnInterruptedFileExportLeavesNoTemporaryFile)
{
    QTemporaryDir dir;
    const QString input = dir.filePath("pass.kss");
    QFile file(input);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(tavrik::samples::kissRecording(tavrik::samples::makePass(200)));
    file.close();
    const QString csv = dir.filePath("out.csv");
    QFile old(csv);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old");
    old.close();

    // The JSON goes into a pipe that nobody reads: the run stops there, halfway through.
    const QString fifo = dir.filePath("json.fifo");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    for (const int signalNumber : {SIGINT, SIGTERM, SIGHUP}) {
        const int reader = ::open(QFile::encodeName(fifo).constData(), O_RDONLY | O_NONBLOCK);
        ASSERT_GE(reader, 0);
        QProcess program;
        program.start(TAVRIK_DECODER, {"--csv", csv, "--json", fifo, input});
        ASSERT_TRUE(program.waitForStarted(WaitMs));
        ASSERT_TRUE(waitFor([&] { return !hiddenFiles(dir).isEmpty(); }));
        ::kill(static_cast<pid_t>(program.processId()), signalNumber);
        ASSERT_TRUE(program.waitForFinished(WaitMs));
        ::close(reader);
        EXPECT_EQ(program.exitStatus(), QProcess::CrashExit) << signalNumber;
        EXPECT_EQ(hiddenFiles(dir), QStringList()) << signalNumber;
        EXPECT_EQ(fileText(csv), "old");
    }

    QProcess limited;
    limited.start("sh", {"-c", "ulimit -f 20 && exec \"$0\" \"$@\"", TAVRIK_DECODER, "--json", csv, input});
    ASSERT_TRUE(limited.waitForFinished(WaitMs));
    EXPECT_EQ(limited.exitCode(), 1);
    EXPECT_TRUE(limited.readAllStandardError().contains("out.csv cannot be written: file too large"));
    EXPECT_EQ(hiddenFiles(dir), QStringList());
    EXPECT_EQ(fileText(csv), "old");
}
#endif
