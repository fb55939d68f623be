/*
 * Tests the SatNOGS DB fetch from start to end. Each fixture test queues answers on a local
 * StandInHttp server and writes a config naming it. It then runs runSatnogsFetch through the
 * parsed command line, with waits scaled to milliseconds, and checks three things: the messages,
 * the requests the server recorded, and what landed in the archive. pages() and expected() cut a
 * pass into pages from the newest end in the same way, so their station names agree. The fixture
 * puts the token in the environment for each test and removes it afterwards, and every fetch
 * checks that no message shows it. Other tests cover the settings check, the token file's
 * permissions, Link header parsing and the built program run as a process.
 */
#include "net/SatnogsFetch.h"

#include "../QtPrinters.h"
#include "../input/Unprivileged.h"
#include "PeerSocket.h"
#include "SampleGenerator.h"
#include "StandInHttp.h"
#include "archive/Archive.h"
#include "cli/CommandLine.h"
#include "decode/UtcTime.h"
#include "settings/Config.h"

#include <QDateTime>
#include <QFile>
#include <QLocale>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>
#include <QUrlQuery>

#include <gtest/gtest.h>

#include <set>

using namespace tavrik;
using namespace tavrik::testing;

namespace {

// Every fetch and settings check asserts that its messages never contain this text, so it must not
// turn up in a message by chance.
constexpr char Token[] = "t0ken-S3CRET-4f2a";
// Waits of seconds take milliseconds.
constexpr double WaitScale = 0.001;

// What one fetch gives back: its exit code and everything it wrote to its error stream.
struct FetchRun
{
    int exitCode;
    QString err;
};

// ASSERT_TRUE in a void helper returns only from this helper on failure; the calling test carries
// on.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Lower-case hex of the beacon's bytes, the same form receptions() builds from the archive, so the
// two sets compare as plain strings.
QByteArray hexOf(const samples::Beacon& beacon)
{
    return QByteArray(reinterpret_cast<const char*>(beacon.data()), qsizetype(beacon.size())).toHex();
}

// A pass of beacons as SatNOGS DB serves it: newest first, pages of `perPage`.
std::vector<QByteArray> pages(const std::vector<samples::PassBeacon>& pass, size_t perPage, samples::PageShape shape,
                              const QStringList& nextUrls)
{
    std::vector<QByteArray> result;
    // end walks down from pass.size(), and each step takes up to perPage items before it. With 7
    // items and perPage 3 the pages are [4,7), [1,4) and [0,1), numbered 0, 1 and 2.
    for (size_t end = pass.size(), n = 0; end > 0; ++n) {
        const size_t begin = end > perPage ? end - perPage : 0;
        const std::vector<samples::PassBeacon> part(pass.begin() + qsizetype(begin), pass.begin() + qsizetype(end));
        // Only the Results shape carries its next cursor in the body; for the array shape the
        // caller adds a Link header. value() gives an empty string past the list's end, so the
        // last page names no next page.
        const QString next = shape == samples::PageShape::Results ? nextUrls.value(qsizetype(n)) : QString();
        // Each page's frames are heard by their own station, Station_n, so a check can tell which
        // page a reception came from.
        result.push_back(samples::satnogsApiPage(part, QStringLiteral("Station_%1").arg(n), shape, next));
        end = begin;
    }
    return result;
}

// A 200 answer. Any extra headers are raw header lines, each ending in CRLF.
StandInHttp::Answer ok(const QByteArray& body, const QByteArray& headers = {})
{
    return {200, "OK", body, headers};
}

// The HTTP date seconds from now.
QByteArray httpDate(qint64 seconds)
{
    // QLocale::c() keeps the day and month names in English whatever the system locale is, as an
    // HTTP date needs.
    return QLocale::c()
        .toString(QDateTime::currentDateTimeUtc().addSecs(seconds), QStringLiteral("ddd, dd MMM yyyy HH:mm:ss 'GMT'"))
        .toLatin1();
}

// Each test gets its own temporary directory for the config and the archive, and both are removed
// with the fixture.
class SatnogsFetchTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // The fetch under test takes its token from this variable. TearDown removes it so it does
        // not reach later tests.
        qputenv("SATNOGS_DB_TOKEN", Token);
    }
    void TearDown() override { qunsetenv("SATNOGS_DB_TOKEN"); }

    QString archivePath() const { return dir.filePath("mission.db"); }

    // The fetch of the archive from url, as the command line runs it.
    FetchRun fetch(const QString& url, const QByteArray& moreConfig = {})
    {
        // Every fetch asks for NORAD number 99999 from url. moreConfig is appended as further
        // config lines.
        const QString conf = dir.filePath("conf.ini");
        writeFile(conf, "SATNOGS_NORAD=99999\nSATNOGS_URL=" + url.toUtf8() + "\n" + moreConfig);
        const CommandLine line =
            parseCommandLine({"tavrik-decoder", "--config", conf, "--archive", archivePath(), "--satnogs-fetch"});
        // The arguments must parse as a headless run, or the fetch below runs on a command line
        // the program would not take.
        EXPECT_EQ(line.mode, CommandLine::Mode::Headless) << line.message.toStdString();
        QString text;
        QTextStream err(&text);
        // With WaitScale a wait the code counts as 600 s takes 0.6 s, so the retry cases finish
        // quickly.
        const int exitCode = runSatnogsFetch(line, err, WaitScale);
        err.flush();
        // Checked on every run, whatever the outcome, so no error path can print the token
        // unnoticed.
        EXPECT_FALSE(text.contains(QLatin1String(Token))) << text.toStdString();
        return {exitCode, text};
    }

    std::unique_ptr<Archive> openArchive()
    {
        QString problem;
        auto archive = Archive::open(archivePath(), problem);
        EXPECT_TRUE(archive) << problem.toStdString();
        return archive;
    }

    // Every reception in the archive as "station|time|hex".
    std::set<QString> receptions()
    {
        std::set<QString> all;
        auto archive = openArchive();
        // The full int32 range takes in every reception time. The callback gets each beacon's
        // bytes with all of its receptions and returns true each time.
        archive->forEachBeacon(INT32_MIN, INT32_MAX, [&](const quint8* bytes, std::span<const Archive::Reception> rs) {
            const QByteArray hex = QByteArray(reinterpret_cast<const char*>(bytes), Archive::BeaconBytes).toHex();
            for (const Archive::Reception& r : rs)
                all.insert(archive->stationName(r.station) + '|' + QString::number(r.time) + '|' +
                           QString::fromLatin1(hex));
            return true;
        });
        return all;
    }

    static std::set<QString> expected(const std::vector<samples::PassBeacon>& pass, size_t perPage)
    {
        // Pages are cut from the newest end: page n holds the n-th group of perPage from there.
        std::set<QString> all;
        // Item i is on page (size-1-i)/perPage. With 7 items and 3 per page, item 6 is on page 0
        // and item 0 on page 2, as pages() serves them.
        for (size_t i = 0; i < pass.size(); ++i)
            all.insert(QStringLiteral("Station_%1|%2|%3")
                           .arg((pass.size() - 1 - i) / perPage)
                           .arg(pass[i].receptionSeconds)
                           .arg(QString::fromLatin1(hexOf(pass[i].bytes))));
        return all;
    }

    QTemporaryDir dir;
};

} // namespace

// Both ways SatNOGS DB has served its pages: a bare array with a Link header, and an object with a
// "next" cursor. Every page is asked for with the token, the first without a start the first time,
// and every frame lands in the archive as heard by its observer.
TEST_F(SatnogsFetchTest, FollowsPagesOfBothShapes)
{
    // Both shapes run in one test, each against a fresh server and a fresh archive.
    for (const samples::PageShape shape : {samples::PageShape::Array, samples::PageShape::Results}) {
        SCOPED_TRACE(shape == samples::PageShape::Array ? "array" : "results");
        // Removes the archive from the previous shape, so each run starts with nothing stored and
        // the counts below hold.
        QFile::remove(archivePath());
        StandInHttp http;
        // The first next URL is absolute and the second relative, so both forms of a next link
        // must be followed.
        const QStringList next = {http.url() + "/api/telemetry/?satellite=99999&cursor=cD0yMDI0",
                                  "/api/telemetry/?satellite=99999&cursor=cD0yMDIz"};
        const auto pass = samples::makePass(7);
        const std::vector<QByteArray> bodies = pages(pass, 3, shape, next);
        // 7 frames at 3 per page make pages of 3, 3 and 1.
        ASSERT_EQ(bodies.size(), 3u);
        for (size_t n = 0; n < bodies.size(); ++n) {
            QByteArray link;
            // Array pages 0 and 1 get a Link header that names a prev page before the next one.
            // The last page has none, which ends the fetch.
            if (shape == samples::PageShape::Array && n < 2)
                link = "Link: <" + http.url().toUtf8() +
                       "/api/telemetry/?satellite=99999&cursor=prev>; rel=\"prev\", <" + next[qsizetype(n)].toUtf8() +
                       ">; rel=\"next\"\r\n";
            http.answer(ok(bodies[n], link));
        }

        const FetchRun run = fetch(http.url());
        EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
        // 7 frames over 3 pages, all new, since the archive started empty.
        EXPECT_TRUE(run.err.endsWith(": 7 frames read in 3 pages; 7 new beacons, 7 new receptions\n"))
            << run.err.toStdString();
        ASSERT_EQ(http.requests().size(), 3u);
        const QUrlQuery first(http.requests()[0].url);
        EXPECT_EQ(http.requests()[0].url.path(), "/api/telemetry/");
        EXPECT_EQ(first.queryItemValue("satellite"), "99999");
        // An empty archive gives no start, so the whole history is asked for.
        EXPECT_FALSE(first.hasQueryItem("start"));
        // The later requests follow the cursors named by the next links.
        EXPECT_EQ(QUrlQuery(http.requests()[1].url).queryItemValue("cursor"), "cD0yMDI0");
        EXPECT_EQ(QUrlQuery(http.requests()[2].url).queryItemValue("cursor"), "cD0yMDIz");
        for (const StandInHttp::Request& request : http.requests()) {
            EXPECT_EQ(request.method, "GET");
            // Header names are looked up in lower case; each request, the followed ones too, must
            // carry the token.
            EXPECT_EQ(request.headers.at("authorization"), QByteArray("Token ") + Token);
        }
        EXPECT_EQ(receptions(), expected(pass, 3));
    }
}

// A second run asks from six hours before the newest reception fetched; what it finds again adds
// nothing, a new observer of a known beacon is a new reception.
TEST_F(SatnogsFetchTest, ASecondRunStartsSixHoursBeforeTheNewestReception)
{
    StandInHttp http;
    const auto pass = samples::makePass(4);
    // The first run stores the 4 beacons, each with one reception by Station_0.
    http.answer(ok(samples::satnogsApiPage(pass, "Station_0")));
    ASSERT_EQ(fetch(http.url()).exitCode, 0);

    QByteArray again = samples::satnogsApiPage(pass, "Station_0");
    // Renames only the last "Station_0" (9 characters), so exactly one frame comes back from a new
    // observer.
    again.replace(again.lastIndexOf("Station_0"), 9, "Station_9");
    http.answer(ok(again));
    const FetchRun second = fetch(http.url());
    EXPECT_EQ(second.exitCode, 0) << second.err.toStdString();
    ASSERT_EQ(http.requests().size(), 2u);
    // The start is 21600 s before the newest reception stored, so frames arriving late for the
    // last six hours are seen again.
    EXPECT_EQ(QUrlQuery(http.requests()[1].url).queryItemValue("start"),
              isoUtcText(pass.back().receptionSeconds - 6 * 3600));
    EXPECT_TRUE(second.err.contains("from " + isoUtcText(pass.back().receptionSeconds - 6 * 3600) + " on\n"))
        << second.err.toStdString();
    // The same 4 frames add no beacon; only the renamed observer adds a reception.
    EXPECT_TRUE(second.err.endsWith(": 4 frames read in 1 page; 0 new beacons, 1 new reception\n"))
        << second.err.toStdString();
    auto archive = openArchive();
    EXPECT_EQ(archive->beaconCount(), 4);
    // 4 receptions from the first run plus 1 from the second.
    EXPECT_EQ(archive->receptionCount(), 5);
}

// Pages come newest first, so a first fetch that stops halfway holds only the newest frames: the
// next run asks for the whole history again, and only a run that reached the last page moves the
// start on.
TEST_F(SatnogsFetchTest, AStoppedFetchIsAskedForAgain)
{
    StandInHttp http;
    const auto pass = samples::makePass(4);
    // newer is the last two items of the pass and older the first two, since pages come newest
    // first.
    const std::vector<samples::PassBeacon> newer(pass.begin() + 2, pass.end());
    const std::vector<samples::PassBeacon> older(pass.begin(), pass.begin() + 2);
    // A relative next link that sends the fetch on to the older page.
    const QByteArray toOlder = "Link: </api/telemetry/?cursor=2>; rel=\"next\"\r\n";
    http.answer(ok(samples::satnogsApiPage(newer, "Station_0"), toOlder));
    // The second page is refused, so the run fails after storing only the newer page.
    http.answer({401, "Unauthorized", {}});
    ASSERT_EQ(fetch(http.url()).exitCode, 1);
    EXPECT_EQ(openArchive()->beaconCount(), 2);

    http.answer(ok(samples::satnogsApiPage(newer, "Station_0"), toOlder));
    http.answer(ok(samples::satnogsApiPage(older, "Station_1")));
    const FetchRun second = fetch(http.url());
    EXPECT_EQ(second.exitCode, 0) << second.err.toStdString();
    ASSERT_EQ(http.requests().size(), 4u);
    // Request 2 is the second run's first. It has no start, because the first run never reached
    // the last page.
    EXPECT_FALSE(QUrlQuery(http.requests()[2].url).hasQueryItem("start"));
    // The newer page adds nothing; the older page adds its 2 beacons and 2 receptions.
    EXPECT_TRUE(second.err.endsWith(": 4 frames read in 2 pages; 2 new beacons, 2 new receptions\n"))
        << second.err.toStdString();

    // A third run gets an empty page. Since the second run reached the end, this run asks from six
    // hours before the newest reception.
    http.answer(ok("[]"));
    ASSERT_EQ(fetch(http.url()).exitCode, 0);
    ASSERT_EQ(http.requests().size(), 5u);
    EXPECT_EQ(QUrlQuery(http.requests()[4].url).queryItemValue("start"),
              isoUtcText(pass.back().receptionSeconds - 6 * 3600));
}

// Throttling and faults on the way: a 429 waits as long as Retry-After asks, up to ten minutes;
// a 5xx or a dropped connection is tried again, up to three times.
TEST_F(SatnogsFetchTest, WaitsAndTriesAgain)
{
    const auto pass = samples::makePass(2);
    const QByteArray page = samples::satnogsApiPage(pass, "Station_0");
    // An answer that drops the connection instead of replying.
    StandInHttp::Answer drop;
    drop.drop = true;
    const StandInHttp::Answer serverError{500, "Internal Server Error", "oops"};
    // Each case lists the answers in order, the exit code expected and pieces of text the error
    // stream must contain. Waits and try counts appear in the messages.
    const struct
    {
        const char* name;
        std::vector<StandInHttp::Answer> answers;
        int exitCode;
        std::vector<const char*> said;
    } cases[] = {
        {"429",
         {{429, "Too Many Requests", {}, "Retry-After: 2\r\n"},
          {429, "Too Many Requests", {}, "Retry-After: 3600\r\n"},
          ok(page)},
         0,
         {"too many requests (HTTP 429 Too Many Requests); waiting 2 s as asked\n",
          "asked to wait 3600 s, waiting 600 s, the longest wait\n"}},
        {"500 then 200",
         {serverError, ok(page)},
         0,
         {"HTTP 500 Internal Server Error; trying again in 2 s (try 2 of 4)\n"}},
        {"dropped, 502, dropped, then 200",
         {drop, drop, {502, "Bad Gateway", {}}, drop, drop, ok(page)},
         0,
         {"(try 2 of 4)\n", "HTTP 502 Bad Gateway; trying again in 4 s (try 3 of 4)\n", "(try 4 of 4)\n"}},
        {"500 four times", {serverError, serverError, serverError, serverError}, 1, {"gave up after 4 tries.\n"}},
        // A Retry-After of 0 or less gets the doubling wait at least; a date is honoured (up to ten
        // minutes); 429s without end give up.
        {"429 asking for no wait",
         {{429, "Too Many Requests", {}, "Retry-After: 0\r\n"},
          {429, "Too Many Requests", {}, "Retry-After: -5\r\n"},
          ok(page)},
         0,
         {"asked to wait 0 s, waiting 2 s, the shortest wait\n",
          "asked to wait 0 s, waiting 4 s, the shortest wait\n"}},
        {"429 with an HTTP date",
         {{429, "Too Many Requests", {}, "Retry-After: " + httpDate(3 * 3600) + "\r\n"}, ok(page)},
         0,
         {"s, waiting 600 s, the longest wait\n"}},
        {"429 without end",
         std::vector<StandInHttp::Answer>(10, {429, "Too Many Requests", {}, "Retry-After: 0\r\n"}),
         1,
         {"too many requests (HTTP 429 Too Many Requests); gave up after 10 tries.\n"}},
    };
    // Each case gets a fresh server and a fresh archive.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(archivePath());
        StandInHttp http;
        for (const StandInHttp::Answer& answer : c.answers)
            http.answer(answer);
        const FetchRun run = fetch(http.url());
        EXPECT_EQ(run.exitCode, c.exitCode) << run.err.toStdString();
        for (const char* text : c.said)
            EXPECT_TRUE(run.err.contains(QLatin1String(text))) << run.err.toStdString();
        EXPECT_GE(http.requests().size(), c.answers.size());
        // A run that ends well stores the page's 2 beacons; a run that gives up stores none.
        EXPECT_EQ(openArchive()->beaconCount(), c.exitCode == 0 ? 2 : 0);
    }
}

// What ends a fetch: a refused token, a page that is not the API's JSON (nothing of it stored, the
// pages before it kept), a next page at another server (which is never asked, so never gets the
// token).
TEST_F(SatnogsFetchTest, StopsOnARefusedTokenAGarblePageOrAForeignNextPage)
{
    const auto pass = samples::makePass(4);
    const std::vector<samples::PassBeacon> newer(pass.begin() + 2, pass.end());
    const std::vector<samples::PassBeacon> older(pass.begin(), pass.begin() + 2);
    // This server is given no answers; the final check shows it is never asked.
    StandInHttp elsewhere;
    // Half a page: a good frame, then an item without its frame.
    QByteArray half = samples::satnogsApiPage(older, "Station_1");
    // Renames the last item's "frame" key (7 characters), so the page starts with a good frame but
    // holds one item without its frame.
    half.replace(half.lastIndexOf("\"frame\""), 7, "\"frames\"");
    // Each case gives the answers, text the error stream must contain and the beacons left stored.
    const struct
    {
        const char* name;
        std::vector<StandInHttp::Answer> answers;
        const char* said;
        qint64 beacons;
    } cases[] = {
        {"401",
         {{401, "Unauthorized", R"({"detail":"Invalid token."})"}},
         "refused the token (HTTP 401 Unauthorized)",
         0},
        {"403", {{403, "Forbidden", {}}}, "refused the token (HTTP 403 Forbidden)", 0},
        {"garbage", {{200, "OK", "<html><body>Maintenance</body></html>"}}, "is not the API's telemetry JSON", 0},
        {"half a page",
         {ok(samples::satnogsApiPage(newer, "Station_0"), "Link: </api/telemetry/?cursor=2>; rel=\"next\"\r\n"),
          ok(half)},
         "nothing of it was stored.",
         2},
        {"next page elsewhere",
         {ok(samples::satnogsApiPage(newer, "Station_0"),
             "Link: <" + elsewhere.url().toUtf8() + "/api/telemetry/?cursor=2>; rel=\"next\"\r\n")},
         "names a next page at another server",
         2},
        {"404", {{404, "Not Found", {}}}, "answered HTTP 404 Not Found for", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(archivePath());
        StandInHttp http;
        for (const StandInHttp::Answer& answer : c.answers)
            http.answer(answer);
        const FetchRun run = fetch(http.url());
        // Every case here ends the run with exit code 1.
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_TRUE(run.err.contains(QLatin1String(c.said))) << run.err.toStdString();
        // As many requests as answers: none of these outcomes is tried again.
        EXPECT_EQ(http.requests().size(), c.answers.size());
        EXPECT_EQ(openArchive()->beaconCount(), c.beacons);
    }
    // The other server never got a request, and so never saw the token.
    EXPECT_TRUE(elsewhere.requests().empty());
}

// What a hostile or broken server cannot do: make the fetch read a page without end, or go round
// pages for ever. The pages before are kept.
TEST_F(SatnogsFetchTest, EndsOnAPageTooLongOrAskedBefore)
{
    const auto pass = samples::makePass(4);
    const std::vector<samples::PassBeacon> newer(pass.begin() + 2, pass.end());
    const std::vector<samples::PassBeacon> older(pass.begin(), pass.begin() + 2);
    // An answer whose body never ends; a fetch that read it all would never finish.
    StandInHttp::Answer endless{200, "OK"};
    endless.endless = true;
    // The path and query of the first request, used as a next link to make a loop.
    const QByteArray toFirst = "/api/telemetry/?satellite=99999";
    const QByteArray toSecond = "/api/telemetry/?satellite=99999&cursor=2";
    const auto linkTo = [](const QByteArray& target) { return "Link: <" + target + ">; rel=\"next\"\r\n"; };
    const struct
    {
        const char* name;
        std::vector<StandInHttp::Answer> answers;
        const char* said;
        qint64 beacons;
    } cases[] = {
        {"a page of 5 MB", {ok(QByteArray(5 << 20, ' ') + "[]")}, "is longer than 4 MB; it is not read.", 0},
        {"an endless page", {endless}, "is longer than 4 MB; it is not read.", 0},
        {"next is the page itself (absolute)",
         {ok(samples::satnogsApiPage(newer, "Station_0"), linkTo("http://127.0.0.1:PORT" + toFirst))},
         "names a next page it has given already",
         2},
        {"next leads back (relative)",
         {ok(samples::satnogsApiPage(newer, "Station_0"), linkTo(toSecond)),
          ok(samples::satnogsApiPage(older, "Station_1"), linkTo(toFirst))},
         "names a next page it has given already",
         4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(archivePath());
        StandInHttp http;
        // Each answer is copied, so the port replacement does not alter the cases.
        for (StandInHttp::Answer answer : c.answers) {
            answer.headers.replace("PORT", QByteArray::number(http.port()));
            http.answer(answer);
        }
        const FetchRun run = fetch(http.url());
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_TRUE(run.err.contains(QLatin1String(c.said))) << run.err.toStdString();
        EXPECT_EQ(http.requests().size(), c.answers.size());
        EXPECT_EQ(openArchive()->beaconCount(), c.beacons);
    }
}

// The settings of a fetch: what is missing or unsafe is refused before anything is sent, and no
// message shows the token.
TEST(SatnogsFetchSettingsTest, RefusesWhatIsMissingOrUnsafe)
{
    // Cases the settings check must take or refuse. problem is text the refusal must contain, and
    // nullptr marks a case that is accepted.
    const struct
    {
        const char* norad;
        const char* url;
        QByteArray token;
        const char* problem; // nullptr: accepted
    } cases[] = {
        {"99999", "", Token, nullptr},
        {"99999", "https://db.example.org/", Token, nullptr},
        {"99999", "http://localhost:8000", Token, nullptr},
        {"99999", "http://[::1]:8000", Token, nullptr},
        {"99999", "http://127.0.0.2", Token, nullptr},
        {"", "", Token, "needs the satellite's NORAD catalogue number"},
        {"ISS", "", Token, "SATNOGS_NORAD=ISS is not a NORAD catalogue number."},
        {"99999", "http://db.example.org", Token, "the SatNOGS DB token goes over https only"},
        {"99999", "http://192.168.1.5:8000", Token, "the SatNOGS DB token goes over https only"},
        {"99999", "ftp://db.example.org", Token, "is not an https URL"},
        {"99999", "https://db.example.org/?x=1", Token, "is not an https URL"},
        {"99999", "", "", "needs an API token"},
        {"99999", "", QByteArray(Token) + "\r\nX-Injected: 1", "holds blanks or characters outside ASCII"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.norad) + " " + c.url);
        Config config;
        config.satnogsNorad = QString::fromLatin1(c.norad);
        config.satnogsUrl = QString::fromLatin1(c.url);
        QString problem;
        const auto settings = satnogsFetchSettings(config, c.token, problem);
        if (!c.problem) {
            ASSERT_TRUE(settings) << problem.toStdString();
            EXPECT_EQ(settings->token, Token);
            // An empty URL setting falls back to DefaultSatnogsUrl; any other accepted URL is kept
            // as given.
            EXPECT_EQ(settings->url.toString(), *c.url ? QString::fromLatin1(c.url) : QString(DefaultSatnogsUrl));
        } else {
            EXPECT_FALSE(settings);
            EXPECT_TRUE(problem.contains(QLatin1String(c.problem))) << problem.toStdString();
            // A refusal message must not show the token either.
            EXPECT_FALSE(problem.contains(QLatin1String(Token))) << problem.toStdString();
        }
    }
}

// The token file is used only when nobody but its owner may read it; the environment's token
// comes first.
TEST(SatnogsFetchSettingsTest, TakesTheTokenFileOnlyWhenOnlyItsOwnerCanReadIt)
{
    if (rerunAsUnprivilegedUser())
        return;
    QTemporaryDir dir;
    const QString path = dir.filePath("satnogs-token");
    // A token line followed by a comment line; the checks below expect the comment not to become
    // part of the token.
    writeFile(path, QByteArray(Token) + "\n# a note\n");
    Config config;
    config.satnogsNorad = "99999";
    config.satnogsTokenFile = path;
    QString problem;

    // Readable by everyone: refused, with a message that does not show the token.
    ASSERT_TRUE(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                                                QFileDevice::ReadOther));
    EXPECT_FALSE(satnogsFetchSettings(config, {}, problem));
    EXPECT_TRUE(problem.contains("can be read by others than its owner")) << problem.toStdString();
    EXPECT_FALSE(problem.contains(QLatin1String(Token)));
    // Readable by the group alone is refused too.
    ASSERT_TRUE(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup));
    EXPECT_FALSE(satnogsFetchSettings(config, {}, problem));

    // Only when the owner alone can read the file is its token taken.
    ASSERT_TRUE(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    const auto fromFile = satnogsFetchSettings(config, {}, problem);
    ASSERT_TRUE(fromFile) << problem.toStdString();
    EXPECT_EQ(fromFile->token, Token);
    // A token passed in, as from the environment, wins over the file.
    const auto fromEnvironment = satnogsFetchSettings(config, "other-token", problem);
    ASSERT_TRUE(fromEnvironment);
    EXPECT_EQ(fromEnvironment->token, "other-token");

    // A file with only a blank line has no token. A missing file is also refused.
    writeFile(path, "\n");
    EXPECT_FALSE(satnogsFetchSettings(config, {}, problem));
    EXPECT_TRUE(problem.contains("holds no SatNOGS DB token")) << problem.toStdString();
    config.satnogsTokenFile = dir.filePath("missing");
    EXPECT_FALSE(satnogsFetchSettings(config, {}, problem));
}

TEST(SatnogsFetchLinkTest, FindsTheNextPage)
{
    // Cases: a lone next link, next after prev, an unquoted rel, and REL in capitals with more
    // than one value. One link's title holds a quoted semicolon. Three cases must give nothing:
    // only prev, an empty header and an unclosed angle bracket.
    const struct
    {
        const char* header;
        const char* next;
    } cases[] = {
        {R"(<https://db.example.org/api/telemetry/?cursor=a>; rel="next")",
         "https://db.example.org/api/telemetry/?cursor=a"},
        {R"(<https://x/?cursor=p>; rel="prev", <https://x/?cursor=n>; rel="next")", "https://x/?cursor=n"},
        {R"(<https://x/?cursor=n>; rel=next, <https://x/?cursor=p>; rel=prev)", "https://x/?cursor=n"},
        {R"(<https://x/?n>; title="a; b"; REL="last next")", "https://x/?n"},
        {R"(<https://x/?cursor=p>; rel="prev")", ""},
        {"", ""},
        {"<https://x/?n", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(nextPageLink(c.header), QString::fromLatin1(c.next)) << c.header;
}

// The program itself: --archive A --satnogs-fetch with the token in the environment.
TEST_F(SatnogsFetchTest, TheProgramFetchesIntoTheArchive)
{
    // Runs the built program, named by TAVRIK_DECODER, as a separate process. The token comes only
    // from its environment.
    StandInHttp http;
    http.answer(ok(samples::satnogsApiPage(samples::makePass(3), "Station_0")));
    const QString conf = dir.filePath("conf.ini");
    writeFile(conf, "SATNOGS_NORAD=99999\nSATNOGS_URL=" + http.url().toUtf8() + "\n");
    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("SATNOGS_DB_TOKEN", Token);
    program.setProcessEnvironment(env);
    program.start(TAVRIK_DECODER, {"--config", conf, "--archive", archivePath(), "--satnogs-fetch"});
    // Waits up to WaitMs for the program to exit.
    ASSERT_TRUE(waitFor([&] { return program.state() == QProcess::NotRunning; }));
    const QString err = QString::fromUtf8(program.readAllStandardError());
    EXPECT_EQ(program.exitCode(), 0) << err.toStdString();
    // The error stream holds exactly the start line and the summary line, and nothing goes to
    // standard output.
    EXPECT_EQ(err, QStringLiteral("SatNOGS DB at %1: fetching every frame of 99999\n"
                                  "SatNOGS DB at %1: 3 frames read in 1 page; 3 new beacons, 3 new receptions\n")
                       .arg(http.url()));
    EXPECT_EQ(program.readAllStandardOutput(), "");
    ASSERT_EQ(http.requests().size(), 1u);
    EXPECT_EQ(http.requests()[0].headers.at("authorization"), QByteArray("Token ") + Token);
    EXPECT_EQ(openArchive()->beaconCount(), 3);
}
