#include "../QtPrinters.h"
#include "PeerSocket.h"
#include "SampleGenerator.h"
#include "StandInHttp.h"
#include "archive/Archive.h"
#include "net/SidsForwarder.h"

#include <QDateTime>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QUrlQuery>

#include <gtest/gtest.h>

#include <TavrikVersion.h>
#include <set>

using namespace tavrik::testing;
namespace samples = tavrik::samples;

namespace {

// 2022-02-10 10:56:02.800 UTC
constexpr qint64 ReceivedMs = 1644490562800;

// Views the beacon's bytes without copying them, so the beacon must outlive every use of the view.
QByteArrayView frameOf(const samples::PassBeacon& beacon)
{
    return QByteArrayView(beacon.bytes.data(), qsizetype(beacon.bytes.size()));
}

// Points the forwarder at the loopback server on the given port. Retry waits of 20 to 80 ms let a
// failed request be sent again well within one waitFor, and the position here is what the first
// test expects as 45.678N and 12.345E.
tavrik::SidsSettings settingsFor(quint16 port)
{
    tavrik::SidsSettings settings;
    settings.url = QUrl(QStringLiteral("http://127.0.0.1:%1/api/telemetry/").arg(port));
    settings.noradId = "99999";
    settings.callsign = "QX0ZZ/P";
    settings.latitude = 45.678;
    settings.longitude = 12.345;
    settings.firstRetryMs = 20;
    settings.maxRetryMs = 80;
    settings.timeoutMs = 2000;
    return settings;
}

// The form's fields in their order, decoded.
std::vector<std::pair<QString, QString>> formFields(const QByteArray& body)
{
    std::vector<std::pair<QString, QString>> fields;
    // Splits on '&' and then at the first '='. fromPercentEncoding does not turn '+' into a space,
    // so the values compared are the bytes as sent. A pair with no '=' gets the whole pair as both
    // name and value, because indexOf gives -1 and left(-1) and mid(0) both return the whole
    // array.
    for (const QByteArray& pair : body.split('&')) {
        const qsizetype equals = pair.indexOf('=');
        fields.emplace_back(QString::fromUtf8(QByteArray::fromPercentEncoding(pair.left(equals))),
                            QString::fromUtf8(QByteArray::fromPercentEncoding(pair.mid(equals + 1))));
    }
    return fields;
}

// A forwarder with its messages kept.
struct Forwarder
{
    // The third argument receives what a dry run prints, and it is collected in printed. The
    // message signal is collected in messages, so each test can check every line the forwarder
    // reported, in order.
    Forwarder(const tavrik::SidsSettings& settings, tavrik::Archive* archive = nullptr)
        : forwarder(settings, archive, [this](const QByteArray& text) { printed += text; })
    {
        QObject::connect(&forwarder, &tavrik::SidsForwarder::message,
                         [this](const QString& text) { messages.push_back(text); });
    }
    tavrik::SidsForwarder forwarder;
    std::vector<QString> messages;
    QByteArray printed;
};

// Takes the first 216 bytes of the beacon as uppercase hex, the form the frame field carries, so a
// request body can be searched for one particular beacon.
QByteArray frameHex(const samples::PassBeacon& beacon)
{
    return QByteArray(reinterpret_cast<const char*>(beacon.bytes.data()), 216).toHex().toUpper();
}

} // namespace

// Every field of the form, hemisphere letters included, and one POST per beacon however often it
// arrives.
TEST(SidsTest, PostsEveryFormFieldOncePerBeacon)
{
    // Two distinct beacons; the first one is forwarded twice, 900 ms apart, to show the repeat
    // produces no second POST.
    const auto pass = samples::makePass(2);
    const struct
    {
        double latitude, longitude;
        const char* latitudeText;
        const char* longitudeText;
    } positions[] = {{45.678, 12.345, "45.678N", "12.345E"}, {-33.45, -70.6667, "33.45S", "70.6667W"}};
    for (const auto& position : positions) {
        SCOPED_TRACE(position.latitudeText);
        StandInHttp server;
        // One answer is queued per request expected, since the repeated frame must not use one up.
        server.answer({201, "Created", {}});
        server.answer({201, "Created", {}});
        tavrik::SidsSettings settings = settingsFor(server.port());
        settings.latitude = position.latitude;
        settings.longitude = position.longitude;
        Forwarder f(settings);
        ASSERT_TRUE(f.forwarder.start());
        f.forwarder.forward(frameOf(pass[0]), ReceivedMs);
        f.forwarder.forward(frameOf(pass[0]), ReceivedMs + 900);
        f.forwarder.forward(frameOf(pass[1]), ReceivedMs + 30000);
        // One request at a time, oldest first: the frame heard twice would have been the second.
        ASSERT_TRUE(waitFor([&] { return f.forwarder.sent() == 2; }));
        ASSERT_EQ(server.requests().size(), 2u);

        const StandInHttp::Request& request = server.requests()[0];
        EXPECT_EQ(request.method, "POST");
        EXPECT_EQ(request.url.path(), "/api/telemetry/");
        EXPECT_EQ(request.headers.at("content-type"), "application/x-www-form-urlencoded");
        // The whole form, field by field and in order; the timestamp is ReceivedMs printed in UTC
        // with milliseconds.
        const std::vector<std::pair<QString, QString>> expected = {
            {"noradID", "99999"},
            {"source", "QX0ZZ/P"},
            {"timestamp", "2022-02-10T10:56:02.800Z"},
            {"frame", QByteArray(reinterpret_cast<const char*>(pass[0].bytes.data()), 216).toHex().toUpper()},
            {"locator", "longLat"},
            {"longitude", position.longitudeText},
            {"latitude", position.latitudeText},
            {"version", tavrik::ProgramVersion},
        };
        EXPECT_EQ(formFields(request.body), expected);
        // Values are percent-encoded: the callsign's slash is no separator.
        EXPECT_TRUE(request.body.contains("source=QX0ZZ%2FP&")) << request.body.constData();
        // Field 2 is the timestamp; the second beacon arrived 30000 ms after the first, and it
        // reads 30 seconds later.
        EXPECT_EQ(formFields(server.requests()[1].body)[2].second, "2022-02-10T10:56:32.800Z");
        EXPECT_TRUE(f.messages.empty());
        // Once both are accepted nothing is queued and the forwarder has nothing to report at its
        // end.
        EXPECT_EQ(f.forwarder.waiting(), 0);
        EXPECT_EQ(f.forwarder.endText(), "");
    }
}

// A server error, or no server at all, keeps the frame and sends it again after a wait; once it is
// accepted it is not sent again.
TEST(SidsTest, AFailedPostIsSentAgainUntilAccepted)
{
    const auto pass = samples::makePass(2);
    // Nothing listens on this port yet, so the first POST fails with a refused connection and
    // never reaches any server.
    HeldPort heldPort;
    const quint16 port = heldPort.port();
    Forwarder f(settingsFor(port));
    ASSERT_TRUE(f.forwarder.start());
    f.forwarder.forward(frameOf(pass[0]), ReceivedMs);
    ASSERT_TRUE(waitFor([&] { return !f.messages.empty(); }));
    EXPECT_EQ(f.messages[0], QStringLiteral("SiDS to http://127.0.0.1:%1/api/telemetry/: connection refused; trying "
                                            "again")
                                 .arg(port));
    // The refused frame stays queued.
    EXPECT_EQ(f.forwarder.waiting(), 1);

    // The server now listens on the held port; the pending retry reaches it, gets the 500, waits
    // again and then gets the 201.
    StandInHttp server(heldPort);
    server.answer({500, "Internal Server Error", "<html>oops</html>"});
    server.answer({201, "Created", {}});
    ASSERT_TRUE(waitFor([&] { return f.forwarder.sent() == 1; }));
    // The next frame goes out next: the one accepted is not sent again before it.
    f.forwarder.forward(frameOf(pass[1]), ReceivedMs + 30000);
    ASSERT_TRUE(waitFor([&] { return f.forwarder.sent() == 2; }));
    ASSERT_EQ(server.requests().size(), 3u);
    // Requests 0 and 1 are the same frame sent twice, the second being the retry after the 500.
    EXPECT_EQ(server.requests()[0].body, server.requests()[1].body);
    EXPECT_TRUE(server.requests()[2].body.contains(frameHex(pass[1])));
    // Three messages: the refused connection, the 500, and the report that forwarding works again
    // once a request is accepted.
    EXPECT_EQ(f.messages.size(), 3u);
    EXPECT_TRUE(f.messages[1].endsWith(": 500 Internal Server Error; trying again")) << f.messages[1].toStdString();
    EXPECT_TRUE(f.messages[2].endsWith(": forwarding again")) << f.messages[2].toStdString();
    EXPECT_EQ(f.forwarder.waiting(), 0);
}

// A 400 is the server refusing the frame: its text is said, on one bounded line, and the frame is
// not sent again; the next frame goes out as usual.
TEST(SidsTest, ARefusalIsReportedWithTheServersTextAndNotRetried)
{
    const auto pass = samples::makePass(2);
    StandInHttp server;
    // The refusal body holds a CR LF, an escape byte and 2000 filler bytes, to check that the
    // reported text is cleaned and cut short.
    server.answer(
        {400, "Bad Request", "{\"frame\": [\"This field is required.\"]}\r\n\x1b[2J" + QByteArray(2000, 'x')});
    server.answer({201, "Created", {}});
    Forwarder f(settingsFor(server.port()));
    ASSERT_TRUE(f.forwarder.start());
    f.forwarder.forward(frameOf(pass[0]), ReceivedMs);
    f.forwarder.forward(frameOf(pass[1]), ReceivedMs + 30000);
    // The refused frame is not sent again before the next one.
    ASSERT_TRUE(waitFor([&] { return f.forwarder.sent() == 1; }));
    ASSERT_EQ(server.requests().size(), 2u);
    EXPECT_TRUE(server.requests()[1].body.contains(frameHex(pass[1])));
    EXPECT_EQ(f.forwarder.refused(), 1);
    ASSERT_EQ(f.messages.size(), 1u);
    const QString& message = f.messages[0];
    // The line break shows as a space and the escape byte as '?', so the server's text cannot
    // break or clear the terminal.
    EXPECT_TRUE(message.contains(": 400 Bad Request: {\"frame\": [\"This field is required.\"]} ?[2Jxxx"))
        << message.toStdString();
    // Even with 2000 bytes of body the message stays under 400 characters, and every character is
    // printable.
    EXPECT_LT(message.size(), 400);
    EXPECT_TRUE(std::all_of(message.begin(), message.end(), [](QChar c) { return c.isPrint(); }))
        << message.toStdString();
    EXPECT_EQ(f.forwarder.waiting(), 0);
}

// With an archive, a frame not yet accepted waits in it: the next forwarder sends it first thing.
TEST(SidsTest, TheArchivesQueueSurvivesARestart)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("mission.db");
    const auto pass = samples::makePass(1);
    QByteArray body;
    {
        StandInHttp server;
        server.answer({503, "Service Unavailable", {}});
        QString error;
        auto archive = tavrik::Archive::open(path, error);
        ASSERT_TRUE(archive) << error.toStdString();
        tavrik::SidsSettings settings = settingsFor(server.port());
        // A one-minute first wait keeps the 503 frame queued, unsent again, until finish is
        // called.
        settings.firstRetryMs = 60000;
        Forwarder f(settings, archive.get());
        ASSERT_TRUE(f.forwarder.start());
        f.forwarder.forward(frameOf(pass[0]), ReceivedMs);
        ASSERT_TRUE(waitFor([&] { return !f.messages.empty(); }));
        // finish reports through endText how many frames remain and where they are kept.
        f.forwarder.finish(1000);
        EXPECT_EQ(f.forwarder.endText(),
                  QStringLiteral("SiDS to http://127.0.0.1:%1/api/telemetry/: 1 frame not forwarded yet, kept in %2 "
                                 "for the next run")
                      .arg(server.port())
                      .arg(QDir::toNativeSeparators(path)));
        ASSERT_EQ(server.requests().size(), 1u);
        // The failed body is kept so the next run's first request can be compared with it byte for
        // byte.
        body = server.requests()[0].body;
    }
    StandInHttp server;
    server.answer({201, "Created", {}});
    QString error;
    auto archive = tavrik::Archive::open(path, error);
    ASSERT_TRUE(archive) << error.toStdString();
    // The queue is read back from the file on reopening, before any forwarder starts.
    EXPECT_EQ(archive->queuedRequestCount(), 1);
    Forwarder f(settingsFor(server.port()), archive.get());
    ASSERT_TRUE(f.forwarder.start());
    // The second run sends the kept frame without any call to forward; starting is enough.
    ASSERT_TRUE(waitFor([&] { return f.forwarder.sent() == 1; }));
    ASSERT_EQ(server.requests().size(), 1u);
    EXPECT_EQ(server.requests()[0].body, body);
    // The archive's queue is emptied once the server accepts the frame.
    EXPECT_EQ(archive->queuedRequestCount(), 0);
}

// Two runs forwarding into one archive: one at a time sends what both queued, each frame once, and
// the other takes over when it ends.
TEST(SidsTest, OneForwarderAtATimeSendsAnArchivesQueue)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("mission.db");
    const auto pass = samples::makePass(5);
    StandInHttp server;
    QString error;
    auto firstArchive = tavrik::Archive::open(path, error);
    // Two handles on the same file, one per forwarder, as two runs would have.
    auto secondArchive = tavrik::Archive::open(path, error);
    ASSERT_TRUE(firstArchive && secondArchive) << error.toStdString();
    tavrik::SidsSettings settings = settingsFor(server.port());
    // A short hold renewal lets the second forwarder see soon after the first finishes that the
    // queue is free.
    settings.holdRenewMs = 20;
    Forwarder first(settings, firstArchive.get());
    Forwarder second(settings, secondArchive.get());
    ASSERT_TRUE(first.forwarder.start());
    ASSERT_TRUE(second.forwarder.start());
    // Only the second forwarder reports at start: the first already sends the queue.
    ASSERT_EQ(second.messages.size(), 1u);
    EXPECT_TRUE(second.messages[0].endsWith(": another run sends the frames queued in " +
                                            QDir::toNativeSeparators(path) +
                                            "; the frames of this run wait there for it"))
        << second.messages[0].toStdString();

    // Even beacons go to the first forwarder and odd ones to the second: 0 and 2 to first, 1 and 3
    // to second.
    for (int i = 0; i < 4; ++i)
        (i % 2 ? second : first).forwarder.forward(frameOf(pass[size_t(i)]), ReceivedMs + 30000 * i);
    // The first forwarder sends all four, the two the second queued included, and the second sends
    // none while the first holds the queue.
    ASSERT_TRUE(waitFor([&] { return first.forwarder.sent() == 4; }));
    EXPECT_EQ(second.forwarder.sent(), 0);
    first.forwarder.finish(1000);
    // After the first finishes, the second takes over the queue and sends its own new frame.
    second.forwarder.forward(frameOf(pass[4]), ReceivedMs + 30000 * 4);
    ASSERT_TRUE(waitFor([&] { return second.forwarder.sent() == 1; }));
    second.forwarder.finish(1000);

    ASSERT_EQ(server.requests().size(), 5u);
    std::set<QByteArray> frames;
    for (const StandInHttp::Request& request : server.requests())
        frames.insert(QByteArray::fromPercentEncoding(formFields(request.body)[3].second.toLatin1()));
    EXPECT_EQ(frames.size(), 5u);
    EXPECT_EQ(firstArchive->queuedRequestCount(), 0);
}

// A frame whose request had no answer when its run stopped may be at the server: it is not sent
// again, and both runs say so. One the server answered with an error is sent again.
TEST(SidsTest, AFrameWithoutAnAnswerAtTheStopIsNotSentAgain)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("mission.db");
    const auto pass = samples::makePass(2);
    QString error;
    {
        StandInHttp server;
        StandInHttp::Answer silent;
        // A silent answer leaves the POST without any response, so the request is still open when
        // the run stops.
        silent.silent = true;
        server.answer(silent);
        auto archive = tavrik::Archive::open(path, error);
        ASSERT_TRUE(archive) << error.toStdString();
        Forwarder f(settingsFor(server.port()), archive.get());
        ASSERT_TRUE(f.forwarder.start());
        f.forwarder.forward(frameOf(pass[0]), ReceivedMs);
        ASSERT_TRUE(waitFor([&] { return server.requests().size() == 1; }));
        // finish(100) stops the run with the request still unanswered.
        f.forwarder.finish(100);
        EXPECT_EQ(f.forwarder.endText(),
                  QStringLiteral("SiDS to http://127.0.0.1:%1/api/telemetry/: 1 frame was sent and had no answer when "
                                 "the run stopped: the server may have it, so it is not sent again")
                      .arg(server.port()));
    }
    StandInHttp server;
    auto archive = tavrik::Archive::open(path, error);
    ASSERT_TRUE(archive) << error.toStdString();
    Forwarder f(settingsFor(server.port()), archive.get());
    ASSERT_TRUE(f.forwarder.start());
    // At start the next run reports the unanswered frame from the earlier run as not sent again.
    ASSERT_EQ(f.messages.size(), 1u);
    EXPECT_TRUE(f.messages[0].endsWith(": 1 frame that an earlier run sent without getting an answer is not sent "
                                       "again: the server may have it"))
        << f.messages[0].toStdString();
    f.forwarder.forward(frameOf(pass[1]), ReceivedMs + 30000);
    ASSERT_TRUE(waitFor([&] { return f.forwarder.sent() == 1; }));
    // One request only, for the new frame, so the frame with no answer was dropped from the queue
    // rather than sent again.
    ASSERT_EQ(server.requests().size(), 1u);
    EXPECT_TRUE(server.requests()[0].body.contains(frameHex(pass[1])));
}

// The dry run sends nothing and queues nothing: it prints each request.
TEST(SidsTest, ADryRunPrintsEachRequest)
{
    const auto pass = samples::makePass(1);
    StandInHttp server;
    tavrik::SidsSettings settings = settingsFor(server.port());
    // In a dry run the forwarder prints instead of sending, through the callback kept in
    // Forwarder::printed.
    settings.dryRun = true;
    Forwarder f(settings);
    ASSERT_TRUE(f.forwarder.start());
    f.forwarder.forward(frameOf(pass[0]), ReceivedMs);
    // A request made after it is the only one the server gets.
    QNetworkAccessManager network;
    // The probe is made after forward; once it has finished, any POST from the forwarder would
    // have reached the server before it.
    std::unique_ptr<QNetworkReply> probe(network.get(QNetworkRequest(QUrl(server.url() + "/probe"))));
    ASSERT_TRUE(waitFor([&] { return probe->isFinished(); }));
    ASSERT_EQ(server.requests().size(), 1u);
    EXPECT_EQ(server.requests()[0].url.path(), "/probe");
    EXPECT_EQ(f.forwarder.waiting(), 0);
    const QList<QByteArray> lines = f.printed.split('\n');
    // Two printed lines, each ending in '\n', so splitting gives a third, empty element.
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines[0], QStringLiteral("POST http://127.0.0.1:%1/api/telemetry/").arg(server.port()).toUtf8());
    // The second line is exactly the form that sidsForm builds for these settings, frame and time.
    EXPECT_EQ(lines[1], tavrik::sidsForm(settings, frameOf(pass[0]), ReceivedMs));
    EXPECT_EQ(lines[2], "");
}

namespace {

// ASSERT_TRUE in a void helper only returns from the helper; the calling test goes on, with the
// failure recorded.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// The latitude is negative, so the forms from these runs carry 45.678S; no SIDS_URL is set, so the
// dry run uses the default server.
const QByteArray GoodConfig = "SATNOGS_NORAD = 99999\nSIDS_CALLSIGN = QX0ZZ\nSIDS_LATITUDE = -45.678\n"
                              "SIDS_LONGITUDE = 12.345\n";

// The program reading from a KISS server of its own with the given conf.ini.
struct LiveSids
{
    // Writes conf.ini into the run's own directory and starts the program against a KISS server on
    // a free loopback port.
    LiveSids(const QTemporaryDir& dir, const QByteArray& config, const QStringList& options)
    {
        writeFile(dir.filePath("conf.ini"), config);
        // Port 0 lets the system pick a free port, which the program is then given through
        // --kiss-tcp.
        EXPECT_TRUE(kiss.listen(QHostAddress(QHostAddress::LocalHost), 0));
        program.start(TAVRIK_DECODER, QStringList{"--kiss-tcp", QStringLiteral("127.0.0.1:%1").arg(kiss.serverPort()),
                                                  "--config", dir.filePath("conf.ini")} +
                                          options);
        // Waits until the program connects, so peer is its connection and send can write beacons
        // to it.
        EXPECT_TRUE(waitFor([&] { return kiss.hasPendingConnections(); }));
        peer.reset(kiss.nextPendingConnection());
    }
    // Writes one beacon as a KISS frame and flushes it so the program receives it now.
    void send(const samples::PassBeacon& beacon)
    {
        peer->write(samples::kissBeaconFrame(beacon.bytes));
        peer->flush();
    }
    // Ends the run as Ctrl+C would, while this thread serves the stand-in servers; its exit code.
    int stop()
    {
        // terminate asks the program to end and does not kill it, so it can still print its end
        // report before exiting.
        program.terminate();
        EXPECT_TRUE(waitFor([&] { return program.state() == QProcess::NotRunning; }));
        // Standard error is read only after the program has exited, so err holds everything it
        // wrote, the end report included.
        err += QString::fromUtf8(program.readAllStandardError());
        return program.exitCode();
    }

    QTcpServer kiss;
    QProcess program;
    std::unique_ptr<QTcpSocket> peer;
    QString err;
};

// Adds SIDS_URL pointing at the test's local server on the given port.
QByteArray configWithUrl(quint16 port)
{
    return GoodConfig + QStringLiteral("SIDS_URL = http://127.0.0.1:%1/api/telemetry/\n").arg(port).toUtf8();
}

} // namespace

// The program forwards live beacons with the keys of conf.ini; a frame the server could not take
// waits in the archive, and the next run sends it before anything else.
TEST(SidsTest, TheProgramForwardsLiveBeaconsAndKeepsWhatFailedInTheArchive)
{
    QTemporaryDir dir;
    const QString archive = dir.filePath("mission.db");
    const auto pass = samples::makePass(2);
    QByteArray failedBody;
    {
        StandInHttp server;
        server.answer({201, "Created", {}});
        // The first beacon is accepted and the second gets 502, so one frame is left queued when
        // the run stops.
        server.answer({502, "Bad Gateway", {}});
        LiveSids live(dir, configWithUrl(server.port()), {"--sids", "--archive", archive});
        live.send(pass[0]);
        ASSERT_TRUE(waitFor([&] { return server.requests().size() == 1; }));
        live.send(pass[1]);
        ASSERT_TRUE(waitFor([&] { return server.requests().size() == 2; }));
        // Stopping with a frame queued still ends with exit code 0.
        EXPECT_EQ(live.stop(), 0);
        EXPECT_TRUE(live.err.contains(QStringLiteral("SiDS to http://127.0.0.1:%1/api/telemetry/: 502 Bad Gateway; "
                                                     "trying again\n")
                                          .arg(server.port())))
            << live.err.toStdString();
        EXPECT_TRUE(live.err.contains("1 frame not forwarded yet, kept in " + QDir::toNativeSeparators(archive) +
                                      " for the next run\n"))
            << live.err.toStdString();
        const auto fields = formFields(server.requests()[0].body);
        // Indexes follow the form's order: 0 noradID, 1 source, 2 timestamp, 5 longitude, 6
        // latitude.
        EXPECT_EQ(fields[0].second, "99999");
        EXPECT_EQ(fields[1].second, "QX0ZZ");
        EXPECT_EQ(fields[5].second, "12.345E");
        EXPECT_EQ(fields[6].second, "45.678S");
        // The reception time is the arrival, to the millisecond.
        const QDateTime received = QDateTime::fromString(fields[2].second, Qt::ISODateWithMs);
        // 24 characters is a UTC time with milliseconds ending in Z; it must be within a minute of
        // now, since it is taken when the beacon arrives.
        EXPECT_TRUE(fields[2].second.endsWith('Z') && fields[2].second.size() == 24) << fields[2].second.toStdString();
        EXPECT_LE(qAbs(received.msecsTo(QDateTime::currentDateTimeUtc())), 60000);
        failedBody = server.requests()[1].body;
    }
    StandInHttp server;
    server.answer({201, "Created", {}});
    LiveSids live(dir, configWithUrl(server.port()), {"--sids", "--archive", archive});
    // The second run receives no beacon, so its first request can only be the frame kept from the
    // first run.
    ASSERT_TRUE(waitFor([&] { return server.requests().size() == 1; }));
    EXPECT_EQ(server.requests()[0].body, failedBody);
    EXPECT_EQ(live.stop(), 0);
    // Nothing is left queued, so the end report says nothing about frames not forwarded.
    EXPECT_FALSE(live.err.contains("not forwarded")) << live.err.toStdString();
}

// Two live runs on one archive: the first holds its queue and sends the frames of both, each once,
// the one it waits to send again included.
TEST(SidsTest, TwoProgramsOnOneArchivePostEachFrameOnce)
{
    QTemporaryDir dir;
    QTemporaryDir otherDir;
    const QString archive = dir.filePath("mission.db");
    const auto pass = samples::makePass(2);
    StandInHttp server;
    // Only the first request gets 503, so the first run keeps its frame and waits before sending
    // it again.
    server.answer({503, "Service Unavailable", {}});
    LiveSids first(dir, configWithUrl(server.port()), {"--sids", "--archive", archive});
    first.send(pass[0]);
    ASSERT_TRUE(waitFor([&] { return server.requests().size() == 1; }));
    // The second run opens the same archive while the first holds its queue, so its beacon waits
    // there.
    LiveSids second(otherDir, configWithUrl(server.port()), {"--sids", "--archive", archive});
    second.send(pass[1]);
    // The first run sends its frame again after its wait, and finds the second's in the queue.
    ASSERT_TRUE(waitFor([&] { return server.requests().size() == 3; }, 4 * WaitMs));
    // The second run is stopped first, while the first still holds the queue.
    EXPECT_EQ(second.stop(), 0);
    EXPECT_EQ(first.stop(), 0);
    EXPECT_TRUE(second.err.contains("another run sends the frames queued in")) << second.err.toStdString();
    ASSERT_EQ(server.requests().size(), 3u);
    // Request 1 is the first run's frame sent again, and request 2 the second run's frame taken
    // from the queue.
    EXPECT_EQ(server.requests()[1].body, server.requests()[0].body);
    EXPECT_TRUE(server.requests()[0].body.contains(frameHex(pass[0])));
    EXPECT_TRUE(server.requests()[2].body.contains(frameHex(pass[1])));
}

// Without an archive the queue is in memory: stopping says how many frames were lost.
TEST(SidsTest, StoppingWithoutAnArchiveSaysWhatWasNotForwarded)
{
    QTemporaryDir dir;
    StandInHttp server;
    server.answer({500, "Internal Server Error", {}});
    // Without --archive the queue is kept in memory only, so the frame the 500 refused is lost at
    // stop.
    LiveSids live(dir, configWithUrl(server.port()), {"--sids"});
    live.send(samples::makePass(1)[0]);
    ASSERT_TRUE(waitFor([&] { return server.requests().size() == 1; }));
    EXPECT_EQ(live.stop(), 0);
    EXPECT_TRUE(live.err.endsWith(QStringLiteral("SiDS to http://127.0.0.1:%1/api/telemetry/: 1 frame not forwarded, "
                                                 "lost\n")
                                      .arg(server.port())))
        << live.err.toStdString();
}

// --sids-dry-run prints each request to standard output, to the default server, and sends nothing.
TEST(SidsTest, TheDryRunPrintsEachRequest)
{
    QTemporaryDir dir;
    const auto pass = samples::makePass(1);
    LiveSids live(dir, GoodConfig, {"--sids-dry-run"});
    live.send(pass[0]);
    QByteArray out;
    // Standard output is read inside the wait, adding what has arrived, until the request line and
    // the form line are both in.
    ASSERT_TRUE(waitFor([&] {
        out += live.program.readAllStandardOutput();
        return out.count('\n') == 2;
    }));
    EXPECT_EQ(live.stop(), 0);
    const QList<QByteArray> lines = out.split('\n');
    EXPECT_EQ(lines[0], "POST https://db.satnogs.org/api/telemetry/");
    const auto fields = formFields(lines[1]);
    // A full form of eight fields, the same as a real POST would carry.
    ASSERT_EQ(fields.size(), 8u);
    EXPECT_EQ(fields[3].second, QByteArray(reinterpret_cast<const char*>(pass[0].bytes.data()), 216).toHex().toUpper());
    EXPECT_EQ(fields[6].second, "45.678S");
    // A dry run reports no SiDS messages on standard error.
    EXPECT_FALSE(live.err.contains("SiDS")) << live.err.toStdString();
}

// Forwarding that lacks what it needs starts nothing: the reason, exit code 2, no connection.
TEST(SidsTest, RefusesToStartWithoutCallsignPositionOrSatelliteOrWithPlainHttpElsewhere)
{
    QTemporaryDir dir;
    const struct
    {
        QByteArray config;
        QStringList options;
        const char* message;
    } cases[] = {
        {"SATNOGS_NORAD=99999\nSIDS_LATITUDE=45.6\nSIDS_LONGITUDE=12.3\n", {"--sids"}, "set SIDS_CALLSIGN in conf.ini"},
        {"SATNOGS_NORAD=99999\nSIDS_CALLSIGN=QX0ZZ\n", {"--sids"}, "set SIDS_LATITUDE and SIDS_LONGITUDE"},
        {"SATNOGS_NORAD=99999\nSIDS_CALLSIGN=QX0ZZ\nSIDS_LATITUDE=0\nSIDS_LONGITUDE=0.0\n",
         {"--sids-dry-run"},
         "set SIDS_LATITUDE and SIDS_LONGITUDE"},
        {"SATNOGS_NORAD=99999\nSIDS_CALLSIGN=QX0ZZ\nSIDS_LATITUDE=95\nSIDS_LONGITUDE=12\n",
         {"--sids"},
         "SIDS_LATITUDE=95 and SIDS_LONGITUDE=12 are not a position"},
        {"SIDS_CALLSIGN=QX0ZZ\nSIDS_LATITUDE=45.6\nSIDS_LONGITUDE=12.3\n", {"--sids"}, "set SATNOGS_NORAD in conf.ini"},
        {GoodConfig + "SIDS_URL=http://db.example.org/api/telemetry/\n",
         {"--sids"},
         "SIDS_URL=http://db.example.org/api/telemetry/ is refused: forwarded frames carry the station's position"},
        {GoodConfig, {"--sids"}, "--sids needs --kiss-tcp"},
        {GoodConfig, {"--sids-dry-run", "--json", "-"}, "--sids-dry-run prints to standard output"},
    };
    // Each case must end with exit code 2, print its reason, make no connection and leave no
    // archive file.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        writeFile(dir.filePath("conf.ini"), c.config);
        QStringList arguments = QStringList{"--config", dir.filePath("conf.ini")} + c.options;
        // Every case except the one about --kiss-tcp gets --kiss-tcp and --archive, so only the
        // setting under test is missing.
        if (!QByteArray(c.message).startsWith("--sids needs"))
            arguments += {"--kiss-tcp", "127.0.0.1:9", "--archive", dir.filePath("mission.db")};
        QProcess program;
        program.start(TAVRIK_DECODER, arguments);
        ASSERT_TRUE(program.waitForFinished(WaitMs));
        const QString err = QString::fromUtf8(program.readAllStandardError());
        EXPECT_EQ(program.exitCode(), 2);
        EXPECT_TRUE(err.contains(c.message)) << err.toStdString();
        EXPECT_FALSE(err.contains("waiting for")) << err.toStdString();
        // No archive is created, so the checks are made before the archive is opened.
        EXPECT_FALSE(QFile::exists(dir.filePath("mission.db")));
    }
}

// Two live runs on one archive hearing the same frames from servers of their own: the frames go
// out once, whichever run heard them first.
TEST(SidsTest, TwoProgramsHearingTheSameFramesPostEachOnce)
{
    QTemporaryDir dir;
    QTemporaryDir otherDir;
    const QString archive = dir.filePath("mission.db");
    const auto pass = samples::makePass(6);
    StandInHttp server;
    LiveSids first(dir, configWithUrl(server.port()), {"--sids", "--archive", archive});
    LiveSids second(otherDir, configWithUrl(server.port()), {"--sids", "--archive", archive});
    // Each beacon goes to both runs, so every frame is heard twice.
    for (const auto& beacon : pass) {
        first.send(beacon);
        second.send(beacon);
    }
    // At least as many requests as beacons are awaited, then exactly as many checked after both
    // stop, so a late duplicate would be seen too.
    ASSERT_TRUE(waitFor([&] { return server.requests().size() >= pass.size(); }, 4 * WaitMs));
    EXPECT_EQ(second.stop(), 0);
    EXPECT_EQ(first.stop(), 0);
    ASSERT_EQ(server.requests().size(), pass.size()) << first.err.toStdString() << second.err.toStdString();
    // Request i carries beacon i, so the frames went out in the order they were heard.
    for (size_t i = 0; i < pass.size(); ++i)
        EXPECT_TRUE(server.requests()[i].body.contains(frameHex(pass[i])));
}
