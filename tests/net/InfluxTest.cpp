#include "../QtPrinters.h"
#include "InfluxServer.h"
#include "PeerSocket.h"
#include "SampleGenerator.h"
#include "StandInHttp.h"
#include "net/InfluxWriter.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QUrlQuery>

#include <gtest/gtest.h>

#include <functional>

using namespace tavrik::testing;
namespace samples = tavrik::samples;

namespace {

// Bounds how long runProgram waits for the program to end; the 15000-beacon run against a real
// server is the longest user.
constexpr int LongWaitMs = 60000;

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    // An ASSERT in a helper leaves only this function on failure; the calling test carries on and
    // meets the missing or short file later.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

QByteArray fileText(const QString& path)
{
    QFile file(path);
    // An unreadable file gives an empty array, so the record counts that follow fail as checks
    // rather than crash.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The program with only the given INFLUX_ variables in its environment.
void startProgram(QProcess& program, const QStringList& arguments, const std::map<QString, QString>& influxEnv = {})
{
    // The host's own credentials are removed first, so a case sees only the INFLUX_ variables it
    // passes; all other variables are kept.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"INFLUX_USERNAME", "INFLUX_PASSWORD", "INFLUX_TOKEN"})
        env.remove(QLatin1String(name));
    for (const auto& [name, value] : influxEnv)
        env.insert(name, value);
    program.setProcessEnvironment(env);
    program.start(QStringLiteral(TAVRIK_DECODER), arguments);
}

// Runs the program to its end while this thread's event loop serves the stand-in servers.
struct Finished
{
    int exitCode = -1;
    QByteArray out;
    QString err;
};
// EXPECT rather than ASSERT on the wait, so a time-out still names the arguments and the caller
// still gets whatever exit code and output there are.
Finished runProgram(const QStringList& arguments, const std::map<QString, QString>& influxEnv = {})
{
    QProcess program;
    startProgram(program, arguments, influxEnv);
    EXPECT_TRUE(waitFor([&] { return program.state() == QProcess::NotRunning; }, LongWaitMs))
        << arguments.join(' ').toStdString();
    // Standard output stays bytes, as with "--influx -" it is the line protocol that the tests
    // compare with request bodies.
    return {program.exitCode(), program.readAllStandardOutput(), QString::fromUtf8(program.readAllStandardError())};
}

// The JSON export's line of each beacon.
std::vector<QJsonObject> jsonRecords(const QByteArray& text)
{
    std::vector<QJsonObject> records;
    // The newline after the last record leaves an empty last piece, which is skipped; each other
    // line is one JSON object.
    for (const QByteArray& line : text.split('\n'))
        if (!line.isEmpty())
            records.push_back(QJsonDocument::fromJson(line).object());
    return records;
}

// A few values of the point at the record's time equal the record's values in the JSON export.
void expectPointEqualsRecord(InfluxServer& server, const QJsonObject& record)
{
    const qint64 time = record["time"].toInteger();
    // The server is queried with epoch=s, so time matches the export's seconds exactly and column
    // 0 of the row is that same second.
    const QJsonArray rows = server.query(
        QStringLiteral("SELECT batt_voltage, board_temp_1, last_latitude, output_status, last_icao FROM tavrik1 "
                       "WHERE time = %1s")
            .arg(time));
    ASSERT_EQ(rows.size(), 1) << "no point at " << time;
    const QJsonArray row = rows[0].toArray();
    const QJsonArray values = record["values"].toArray();
    // Columns after time follow the SELECT list; each is matched to a fixed position in the
    // export's values array: batt_voltage to 24, board_temp_1 to 2, last_latitude to 61,
    // output_status to 42.
    EXPECT_EQ(row[0].toInteger(), time);
    EXPECT_EQ(row[1].toDouble(), values[24].toDouble());
    EXPECT_EQ(row[2].toDouble(), values[2].toDouble());
    EXPECT_EQ(row[3].toDouble(), values[61].toDouble());
    EXPECT_EQ(row[4].toInteger(), values[42].toInteger());
    EXPECT_EQ(row[5].toString(), record["icao"].toString());
}

// Each test gets a fresh influxd with the database already created; dir holds the test's
// recordings and exports, apart from the server's data folder.
class RealInflux : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const QString problem = server.start();
        // An empty text means the server is up; otherwise the reason, such as influxd not being
        // installed, fails the setup.
        ASSERT_TRUE(problem.isEmpty()) << problem.toStdString();
    }

    InfluxServer server;
    QTemporaryDir dir;
};

} // namespace

// 15000 beacons make about 28 MB of lines, more than InfluxDB takes in one request (25 MB): they go
// in batches, with a tag that needs escaping, and read back equal to the JSON export.
TEST_F(RealInflux, AFileGoesInBatchesAndReadsBackEqualToTheJsonExport)
{
    const QString recording = dir.filePath("pass.kss");
    writeFile(recording, samples::kissRecording(samples::makePass(15000)));
    // The tag value holds a space and a comma, both of which must be escaped in line protocol for
    // the tag to read back whole.
    const Finished run = runProgram({"--influx-url", server.writeUrl(), "--influx-tag", "site=Hill 2, north", "--json",
                                     dir.filePath("pass.jsonl"), "--influx", dir.filePath("pass.lp"), recording});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(run.err, "");
    // The export alone is over the 25 MB limit of one request, so all 15000 points arriving proves
    // the lines were split into batches.
    EXPECT_GT(QFileInfo(dir.filePath("pass.lp")).size(), 25000000);

    // Counting under a WHERE on the tag checks that every point carries the unescaped value.
    EXPECT_EQ(server.count(QStringLiteral("site = 'Hill 2, north'")), 15000);
    const std::vector<QJsonObject> records = jsonRecords(fileText(dir.filePath("pass.jsonl")));
    ASSERT_EQ(records.size(), 15000u);
    // The first, a middle and the last record, so more than one batch is compared.
    for (size_t n : {0u, 7776u, 14999u})
        expectPointEqualsRecord(server, records[n]);
}

// Beacons from a KISS server go on arriving while InfluxDB is stopped and started again: the lines
// wait and are written when it is back.
TEST_F(RealInflux, ALiveStreamLosesNothingWhileTheServerRestarts)
{
    QTcpServer kissServer;
    ASSERT_TRUE(kissServer.listen(QHostAddress(QHostAddress::LocalHost), 0));
    QProcess program;
    // The program is the TCP client here; the test plays the KISS server and feeds it frames
    // through peer.
    startProgram(program, {"--kiss-tcp", QStringLiteral("127.0.0.1:%1").arg(kissServer.serverPort()), "--influx-url",
                           server.writeUrl(), "--json", dir.filePath("live.jsonl")});
    ASSERT_TRUE(waitFor([&] { return kissServer.hasPendingConnections(); }));
    std::unique_ptr<QTcpSocket> peer(kissServer.nextPendingConnection());
    QByteArray err;
    // err keeps all standard error read so far, so text read during an earlier wait is still found
    // by a later one.
    const auto errSays = [&](const char* text) {
        return waitFor(
            [&] {
                err += program.readAllStandardError();
                return err.contains(text);
            },
            3 * WaitMs);
    };

    const auto pass = samples::makePass(150);
    const auto send = [&](int from, int to) {
        for (int i = from; i < to; ++i)
            peer->write(samples::kissBeaconFrame(pass[static_cast<size_t>(i)].bytes));
        peer->flush();
    };
    send(0, 50);
    // count() gives -1 while a query fails, so only an exact 50 ends the wait.
    EXPECT_TRUE(waitFor([&] { return server.count() == 50; }, 2 * WaitMs)) << server.count();

    // Beacons 50 to 99 arrive while the server is down; the program must hold their lines and
    // report that it is retrying.
    server.stop();
    send(50, 100);
    EXPECT_TRUE(errSays("; trying again\n")) << err.constData();
    // A restart reuses the same port and data folder and skips CREATE DATABASE, so the program's
    // write URL and the first 50 points stay valid.
    const QString problem = server.start();
    ASSERT_TRUE(problem.isEmpty()) << problem.toStdString();
    send(100, 150);
    // 150 means the 50 lines held during the outage were written as well as the 50 sent
    // afterwards.
    EXPECT_TRUE(waitFor([&] { return server.count() == 150; }, 6 * WaitMs)) << server.count();
    EXPECT_TRUE(errSays(": writing again\n")) << err.constData();

    // The program must treat terminate as a normal end: exit code 0 and a complete JSON export of
    // all 150 records.
    program.terminate();
    ASSERT_TRUE(program.waitForFinished(2 * WaitMs));
    EXPECT_EQ(program.exitCode(), 0) << err.constData();
    const std::vector<QJsonObject> records = jsonRecords(fileText(dir.filePath("live.jsonl")));
    ASSERT_EQ(records.size(), 150u);
    for (size_t n : {0u, 75u, 149u})
        expectPointEqualsRecord(server, records[n]);
}

// The endpoints of InfluxDB 2 and 1 with their credentials, which go in the Authorization header
// only and are never printed; the body is the line protocol export.
TEST(InfluxStandIn, EachFormPostsTheLinesWithItsCredentials)
{
    QTemporaryDir dir;
    const QString recording = dir.filePath("pass.kss");
    writeFile(recording, samples::kissRecording(samples::makePass(3)));
    const struct
    {
        const char* pathAndQuery;
        std::map<QString, QString> env;
        // An empty value means the request must have no Authorization header at all.
        QByteArray authorization; // empty: none
        // Null where there is no secret to look for in the output.
        const char* secret;
    } cases[] = {
        {"/api/v2/write?org=ground&bucket=tavrik",
         {{"INFLUX_TOKEN", "t0ken-s3cret"}},
         "Token t0ken-s3cret",
         "t0ken-s3cret"},
        {"/write?db=tavrik",
         {{"INFLUX_USERNAME", "ops"}, {"INFLUX_PASSWORD", "pa55-s3cret"}},
         "Basic " + QByteArray("ops:pa55-s3cret").toBase64(),
         "pa55-s3cret"},
        {"/write?db=tavrik&rp=week", {}, {}, nullptr},
    };
    for (const auto& c : cases) {
        StandInHttp http;
        const QString url = QStringLiteral("http://127.0.0.1:%1%2").arg(http.port()).arg(c.pathAndQuery);
        // "--influx -" also prints the lines to standard output, which gives the body the program
        // should have posted.
        const Finished run = runProgram({"--influx-url", url, "--influx", "-", recording}, c.env);
        EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
        ASSERT_EQ(http.requests().size(), 1u) << c.pathAndQuery;
        const StandInHttp::Request& request = http.requests()[0];
        EXPECT_EQ(request.method, "POST");
        const QUrl sent(url);
        EXPECT_EQ(request.url.path(), sent.path());
        QUrlQuery expected(sent);
        // The program must add precision=s after the query items of the given URL and keep those
        // items in their order, as queryItems() compares in order.
        expected.addQueryItem("precision", "s");
        EXPECT_EQ(QUrlQuery(request.url).queryItems(), expected.queryItems());
        // A missing header reads as an empty array, which matches the cases that expect none.
        EXPECT_EQ(request.headers.count("authorization") ? request.headers.at("authorization") : QByteArray(),
                  c.authorization);
        EXPECT_EQ(request.body, run.out);
        // Three beacons give three lines.
        EXPECT_EQ(run.out.count('\n'), 3);
        if (c.secret) {
            EXPECT_FALSE(run.err.contains(c.secret));
            EXPECT_FALSE(run.out.contains(c.secret));
        }
    }
    // InfluxDB 2 takes nothing without its token.
    const Finished noToken = runProgram({"--influx-url", "http://127.0.0.1:9/api/v2/write?org=o&bucket=b", recording});
    EXPECT_EQ(noToken.exitCode, 1);
    EXPECT_EQ(noToken.err, "InfluxDB 2 needs a token: put it in INFLUX_TOKEN.\n");
}

// The beacons of a mission archive go to InfluxDB like those of FILEs.
TEST(InfluxStandIn, AnArchiveIsWrittenLikeFiles)
{
    QTemporaryDir dir;
    const QString recording = dir.filePath("pass.kss");
    const QString archive = dir.filePath("mission.db");
    writeFile(recording, samples::kissRecording(samples::makePass(3)));
    // The first run only fills the archive from the recording; the second reads beacons from the
    // archive alone, with no FILE argument.
    ASSERT_EQ(runProgram({"--archive", archive, recording}).exitCode, 0);
    StandInHttp http;
    const Finished run = runProgram({"--archive", archive, "--influx-url",
                                     QStringLiteral("http://127.0.0.1:%1/write?db=t").arg(http.port()), "--influx-tag",
                                     "station=home", "--influx", "-"});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    ASSERT_EQ(http.requests().size(), 1u);
    EXPECT_EQ(http.requests()[0].body, run.out);
    EXPECT_EQ(run.out.count("tavrik1,station=home "), 3);
}

// A refusal stops the run with the server's own words; a server error is tried again with the
// same lines.
TEST(InfluxStandIn, RefusalsStopTheRunAndServerErrorsAreTriedAgain)
{
    QTemporaryDir dir;
    const QString recording = dir.filePath("pass.kss");
    writeFile(recording, samples::kissRecording(samples::makePass(3)));
    const struct
    {
        StandInHttp::Answer answer;
        int exitCode;
        size_t requests;
        const char* said;
    } cases[] = {
        {{400, "Bad Request", R"({"error":"partial write: field type conflict: input field \"flags\" dropped=3"})"},
         1,
         1,
         "refused the lines: 400 Bad Request: partial write: field type conflict: input field \"flags\" dropped=3\n"},
        {{413, "Request Entity Too Large", R"({"error":"Request Entity Too Large"})"},
         1,
         1,
         "refused the lines: 413 Request Entity Too Large: Request Entity Too Large\n"},
        {{401, "Unauthorized", R"({"code":"unauthorized","message":"unauthorized access"})"},
         1,
         1,
         "refused the lines: 401 Unauthorized: unauthorized access\n"},
        {{500, "Internal Server Error", R"({"error":"timeout"})"},
         0,
         2,
         ": 500 Internal Server Error: timeout; trying again\n"},
    };
    for (const auto& c : cases) {
        StandInHttp http;
        // The case's answer is for the first request; the 500 case expects a second request and
        // exit 0, so that retry has to be accepted.
        http.answer(c.answer);
        const QString url = QStringLiteral("http://127.0.0.1:%1/write?db=tavrik").arg(http.port());
        const Finished run = runProgram({"--influx-url", url, recording});
        EXPECT_EQ(run.exitCode, c.exitCode) << run.err.toStdString();
        // Each message starts with the target's name, which is "InfluxDB at " followed by the URL
        // as given.
        EXPECT_TRUE(run.err.startsWith("InfluxDB at " + url)) << run.err.toStdString();
        EXPECT_TRUE(run.err.contains(c.said)) << run.err.toStdString();
        ASSERT_EQ(http.requests().size(), c.requests) << c.answer.status;
        // A retry must send the very lines of the first attempt; in the one-request cases this
        // compares the request with itself.
        EXPECT_EQ(http.requests().back().body, http.requests().front().body);
        if (c.exitCode == 0) {
            EXPECT_TRUE(run.err.endsWith(": writing again\n")) << run.err.toStdString();
        }
    }
}

// A live run that is stopped while its lines wait for a server error to pass goes on trying for a
// few seconds before it ends.
TEST(InfluxStandIn, AStoppedLiveRunWritesWhatItHolds)
{
    StandInHttp http;
    http.answer({503, "Service Unavailable", {}});
    QTcpServer kissServer;
    ASSERT_TRUE(kissServer.listen(QHostAddress(QHostAddress::LocalHost), 0));
    QProcess program;
    startProgram(program, {"--kiss-tcp", QStringLiteral("127.0.0.1:%1").arg(kissServer.serverPort()), "--influx-url",
                           QStringLiteral("http://127.0.0.1:%1/write?db=tavrik").arg(http.port())});
    ASSERT_TRUE(waitFor([&] { return kissServer.hasPendingConnections(); }));
    std::unique_ptr<QTcpSocket> peer(kissServer.nextPendingConnection());
    for (const samples::PassBeacon& beacon : samples::makePass(3))
        peer->write(samples::kissBeaconFrame(beacon.bytes));
    ASSERT_TRUE(waitFor([&] { return !http.requests().empty(); }));

    // Stopped while the retry is pending, the program must still send the held lines: request 2
    // carries all three, and it exits 0.
    program.terminate();
    ASSERT_TRUE(waitFor([&] { return program.state() == QProcess::NotRunning; }, 2 * WaitMs));
    const QString err = QString::fromUtf8(program.readAllStandardError());
    EXPECT_EQ(program.exitCode(), 0) << err.toStdString();
    ASSERT_EQ(http.requests().size(), 2u) << err.toStdString();
    EXPECT_EQ(http.requests()[1].body.count('\n'), 3);
    EXPECT_TRUE(err.endsWith(": writing again\n")) << err.toStdString();
}

namespace {

// A writer to the stand-in server, given lines "m v=1 1" to "m v=10 10" and the end of its input,
// with its messages kept.
struct TenLines
{
    TenLines(const StandInHttp& http, const std::function<void(tavrik::InfluxWriter::Settings&)>& adjust)
        : writer(settingsFor(http, adjust))
    {
        // Signals are connected before the first add, so no message or finished signal is missed.
        QObject::connect(&writer, &tavrik::InfluxWriter::message, [this](const QString& text) { messages << text; });
        QObject::connect(&writer, &tavrik::InfluxWriter::finished, [this] { finished = true; });
        for (int i = 1; i <= 10; ++i)
            EXPECT_TRUE(writer.add(QStringLiteral("m v=%1 %1\n").arg(i).toUtf8()));
        // The writer learns it has all its input; finished must fire once everything is sent,
        // refused or dropped.
        writer.endInput();
    }
    static tavrik::InfluxWriter::Settings
    settingsFor(const StandInHttp& http, const std::function<void(tavrik::InfluxWriter::Settings&)>& adjust)
    {
        tavrik::InfluxWriter::Settings settings;
        // name() minus its first 12 characters, "InfluxDB at ", is the URL, so the messages the
        // writer builds from the target start with name().
        settings.target = tavrik::parseInfluxTarget(name(http).mid(12));
        // Retries begin after 20 ms, which keeps the retry tests short.
        settings.firstRetryMs = 20;
        // adjust runs last, so a test's settings override these defaults.
        adjust(settings);
        return settings;
    }
    static QString name(const StandInHttp& http)
    {
        return QStringLiteral("InfluxDB at http://127.0.0.1:%1/write?db=t").arg(http.port());
    }

    tavrik::InfluxWriter writer;
    QStringList messages;
    bool finished = false;
};

} // namespace

// The live queue is bounded: the oldest lines go first, and are counted.
TEST(InfluxStandIn, AFullQueueDropsTheOldestLines)
{
    StandInHttp http;
    http.answer({503, "Service Unavailable", {}});
    TenLines run(http, [](tavrik::InfluxWriter::Settings& settings) { settings.maxLines = 4; });
    tavrik::InfluxWriter& writer = run.writer;
    const QStringList& messages = run.messages;
    ASSERT_TRUE(waitFor([&] { return run.finished; }));
    ASSERT_EQ(http.requests().size(), 2u);
    EXPECT_EQ(http.requests()[1].body, "m v=7 7\nm v=8 8\nm v=9 9\nm v=10 10\n");
    EXPECT_EQ(writer.linesWritten(), 4);
    EXPECT_EQ(writer.linesDropped(), 6);
    EXPECT_TRUE(
        messages.last().endsWith(": 6 lines dropped, the oldest first, while the queue of 4 was full (6 in all)"))
        << messages.join('\n').toStdString();
}

namespace {

// Qt's own warnings while it lives.
struct QtWarnings
{
    // The handler is a plain function, so kept texts live in a static list, and the handler that
    // was there before is put back on destruction.
    QtWarnings() { previous = qInstallMessageHandler(&QtWarnings::keep); }
    ~QtWarnings() { qInstallMessageHandler(previous); }
    static void keep(QtMsgType type, const QMessageLogContext&, const QString& text)
    {
        // Only warnings and worse are kept; debug and info output passes unrecorded.
        if (type != QtDebugMsg && type != QtInfoMsg)
            kept() << text;
    }
    static QStringList& kept()
    {
        static QStringList texts;
        return texts;
    }
    QtMessageHandler previous;
};

} // namespace

// A refusal mid-run: InfluxDB stores the other points of a batch it answers "partial write" for,
// and the summary counts them as written. A time-out is said in the program's words, and Qt says
// nothing of its own.
TEST(InfluxStandIn, TheSummaryCountsWhatTheServerTookAndRefused)
{
    QtWarnings warnings;
    // The static list outlives any one QtWarnings, so it is cleared at the start of the test.
    QtWarnings::kept().clear();
    StandInHttp http;
    // Answers go out in this order: none at all, then 204, then a partial-write 400.
    StandInHttp::Answer silent;
    silent.silent = true;
    http.answer(silent);
    http.answer({204, "No Content"});
    http.answer({400, "Bad Request",
                 R"({"error":"partial write: field type conflict: input field \"flags\" on measurement \"tavrik1\" is )"
                 R"(type float, already exists as type integer dropped=1"})"});
    TenLines run(http, [](tavrik::InfluxWriter::Settings& settings) {
        settings.batchLines = 4;
        // A 1000 ms time-out appears in the message as "1 s".
        settings.timeoutMs = 1000;
    });
    ASSERT_TRUE(waitFor([&] { return run.finished; }, 3 * WaitMs));
    ASSERT_EQ(http.requests().size(), 3u);
    EXPECT_EQ(run.writer.linesWritten(), 7);
    EXPECT_EQ(run.writer.linesRefused(), 1);
    const QString name = TenLines::name(http);
    ASSERT_GE(run.messages.size(), 1);
    EXPECT_EQ(run.messages[0], name + ": no answer within 1 s; trying again");
    EXPECT_EQ(run.writer.endText(), name + ": 7 lines written, 1 refused, 2 not written");
    // The time-out must reach the user only through the writer's own message, with no warning from
    // Qt's network code.
    EXPECT_EQ(QtWarnings::kept(), QStringList());
}
