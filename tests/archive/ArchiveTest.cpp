#include "archive/Archive.h"

#include "../QtPrinters.h"
#include "../TestFiles.h"
#include "ArchiveRuns.h"
#include "SampleGenerator.h"
#include "cli/CommandLine.h"
#include "run/HeadlessRun.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThread>

#include <gtest/gtest.h>

#include <set>
#include <sqlite3.h>

using namespace tavrik;
using namespace tavrik::test;

namespace {

QStringList jsonLines(const QByteArray& out)
{
    QStringList lines = QString::fromUtf8(out).split('\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

class ArchiveTest : public ::testing::Test
{
protected:
    QString file(const QString& name) const { return dir.filePath(name); }
    QString archivePath() const { return file(QStringLiteral("mission.db")); }

    QTemporaryDir dir;
};

} // namespace

// The same bytes from a KISS recording, a text log and a SatNOGS export are one beacon heard three
// times; JSON shows every reception, and every other key as a load of the KISS recording does.
TEST_F(ArchiveTest, OneBeaconFromThreeSourcesHasThreeReceptions)
{
    const auto pass = samples::makePass(3);
    writeFile(dir, "a.kss", samples::kissRecording(pass));
    writeFile(dir, "b.txt", samples::grSatellitesLog(pass));
    writeFile(dir, "c.log", samples::satnogsExport(pass));

    const RunResult import = run({"--archive", archivePath(), file("a.kss"), file("b.txt"), file("c.log")});
    EXPECT_EQ(import.exitCode, 0) << import.err.toStdString();
    EXPECT_TRUE(import.err.contains(file("a.kss") + ": 3 beacons, 3 new\n")) << import.err.toStdString();
    EXPECT_TRUE(import.err.contains(file("b.txt") + ": 3 beacons, 0 new\n"));
    EXPECT_TRUE(import.err.contains(file("c.log") + ": 3 beacons, 0 new\n"));
    const Contents held = contents(archivePath());
    EXPECT_EQ(held.beacons, 3);
    EXPECT_EQ(held.receptions, 9);

    const RunResult exported = run({"--archive", archivePath(), "--json", "-"});
    const RunResult loaded = run({"--json", "-", file("a.kss")});
    ASSERT_EQ(exported.exitCode, 0) << exported.err.toStdString();
    const QStringList lines = jsonLines(exported.out);
    const QStringList loadedLines = jsonLines(loaded.out);
    ASSERT_EQ(lines.size(), 3);
    ASSERT_EQ(loadedLines.size(), 3);
    for (int i = 0; i < 3; ++i) {
        const QString time =
            QString::fromLatin1(samples::kissRecording({pass[size_t(i)]}).mid(2, 19)); // the timestamp frame's text
        const QString expected =
            loadedLines[i].chopped(1) + QStringLiteral(",\"receptions\":[") +
            QStringLiteral("{\"station\":\"a.kss\",\"time\":\"%1Z\"},").arg(QString(time).replace(' ', 'T')) +
            QStringLiteral("{\"station\":\"b.txt\",\"time\":\"%1Z\"},").arg(QString(time).replace(' ', 'T')) +
            QStringLiteral("{\"station\":\"c.log\",\"time\":\"%1Z\"}]}").arg(QString(time).replace(' ', 'T'));
        EXPECT_EQ(lines[i], expected);
    }
}

// SatNOGS frames were heard by the observers they name, which become the receptions' stations,
// whether they come from an export with further columns or from a saved API page; a frame
// without an observer is the file's as ever.
TEST_F(ArchiveTest, SatnogsObserversAreTheStations)
{
    const auto pass = samples::makePass(3);
    QByteArray exportText = samples::satnogsExport(pass);
    exportText.replace(exportText.indexOf('\n'), 1, "||Station_22-KO04hr\n");
    writeFile(dir, "frames.csv", exportText);
    writeFile(dir, "page.json", samples::satnogsApiPage({pass[1], pass[2]}, "QX1AA-JO00aa"));

    const RunResult import =
        run({"--archive", archivePath(), "--station", "QX0ZZ", file("frames.csv"), file("page.json")});
    EXPECT_EQ(import.exitCode, 0) << import.err.toStdString();
    EXPECT_TRUE(import.err.contains(file("page.json") + ": 2 beacons, 0 new\n")) << import.err.toStdString();
    const QStringList lines = jsonLines(run({"--archive", archivePath(), "--json", "-"}).out);
    ASSERT_EQ(lines.size(), 3);
    const QString time = isoUtcText(pass[0].receptionSeconds);
    EXPECT_TRUE(lines[0].endsWith(QStringLiteral("[{\"station\":\"Station_22-KO04hr\",\"time\":\"%1\"}]}").arg(time)))
        << lines[0].toStdString();
    for (int i = 1; i < 3; ++i) {
        const QString t = isoUtcText(pass[size_t(i)].receptionSeconds);
        EXPECT_TRUE(lines[i].endsWith(QStringLiteral("[{\"station\":\"QX0ZZ\",\"time\":\"%1\"},"
                                                     "{\"station\":\"QX1AA-JO00aa\",\"time\":\"%1\"}]}")
                                          .arg(t)))
            << lines[i].toStdString();
    }
}

// Importing again adds nothing; one station that heard a beacon at one time heard it once, from
// whichever file; a reception of a known beacon at another time is a new reception only.
TEST_F(ArchiveTest, ImportingAgainAddsNothing)
{
    const auto pass = samples::makePass(50);
    writeFile(dir, "pass.kss", samples::kissRecording(pass));
    writeFile(dir, "pass.txt", samples::grSatellitesLog(pass));
    ASSERT_EQ(run({"--archive", archivePath(), "--station", "QX0ZZ", file("pass.kss")}).exitCode, 0);
    const QByteArray before = run({"--archive", archivePath(), "--json", "-"}).out;

    const RunResult again = run({"--archive", archivePath(), "--station", "QX0ZZ", file("pass.kss"), file("pass.txt")});
    EXPECT_EQ(again.exitCode, 0);
    EXPECT_TRUE(again.err.contains("pass.kss: 50 beacons, 0 new")) << again.err.toStdString();
    EXPECT_TRUE(again.err.contains("pass.txt: 50 beacons, 0 new"));
    EXPECT_EQ(contents(archivePath()).receptions, 50);
    EXPECT_EQ(run({"--archive", archivePath(), "--json", "-"}).out, before);

    // Without reception times (no timestamp frames) the beacons are still the same ones.
    QByteArray bare;
    for (const auto& beacon : pass)
        bare += samples::kissBeaconFrame(beacon.bytes);
    writeFile(dir, "bare.kss", bare);
    const RunResult timeless = run({"--archive", archivePath(), "--station", "QX0ZZ", file("bare.kss")});
    EXPECT_TRUE(timeless.err.contains("bare.kss: 50 beacons, 0 new"));
    EXPECT_EQ(contents(archivePath()).beacons, 50);
    EXPECT_EQ(contents(archivePath()).receptions, 100);
    const QStringList lines = jsonLines(run({"--archive", archivePath(), "--json", "-"}).out);
    ASSERT_EQ(lines.size(), 50);
    EXPECT_TRUE(lines[0].endsWith("{\"station\":\"QX0ZZ\",\"time\":null}]}")) << lines[0].toStdString();
    EXPECT_TRUE(lines[0].contains("\"file\":\"pass.kss\"")) << "the first reception is the earliest known one";
}

TEST(ArchiveTime, ParsesTheCommandLineForms)
{
    const qint64 day = 1513468800; // 2017-12-17T00:00:00Z
    const struct
    {
        const char* text;
        qint64 first;
        qint64 last;
    } good[] = {
        {"2017-12-17", day, day + 86399},
        {"2017-12-17 04:40", day + 16800, day + 16859},
        {"2017-12-17 04:40:02", day + 16802, day + 16802},
        {"2017-12-17T04:40:00Z", day + 16800, day + 16800},
        {"2017-12-17T04:40", day + 16800, day + 16859},
        {"2016-02-29", 1456704000, 1456704000 + 86399},
        {"1969-12-31 23:59:59", -1, -1},
    };
    for (const auto& c : good) {
        const auto span = parseUtcTime(QString::fromLatin1(c.text));
        ASSERT_TRUE(span) << c.text;
        EXPECT_EQ(span->first, c.first) << c.text;
        EXPECT_EQ(span->last, c.last) << c.text;
    }
    for (const char* bad :
         {"", "2017-12-17 4:40", "2017-13-01", "2017-02-29", "2017-12-17 24:00", "2017-12-17Z", "2017-12-17 04:40:60",
          "2017-12-17T04:40:00+01:00", "17-12-17", "2017-12-17 04:40Z", "yesterday"})
        EXPECT_FALSE(parseUtcTime(QString::fromLatin1(bad))) << bad;
    EXPECT_EQ(utcTimeSeconds(u"2017-12-17 04:40:02"), day + 16802);
    EXPECT_EQ(utcTimeSeconds(u"2017-1?-17 04:40:02"), std::nullopt);
    EXPECT_EQ(isoUtcText(day + 16802), "2017-12-17T04:40:02Z");
}

// --from and --to take beacon times, both ends included, at the precision they are written in.
TEST_F(ArchiveTest, FromAndToIncludeBothEnds)
{
    // Beacons 30 s apart from 2017-12-17 04:40:02.
    writeFile(dir, "pass.kss", samples::kissRecording(samples::makePass(10)));
    ASSERT_EQ(run({"--archive", archivePath(), file("pass.kss")}).exitCode, 0);
    const struct
    {
        QStringList range;
        int first; // first beacon exported, 0-based
        int count;
    } cases[] = {
        {{}, 0, 10},
        {{"--from", "2017-12-17 04:40:32"}, 1, 9},
        {{"--from", "2017-12-17 04:40:33"}, 2, 8},
        {{"--to", "2017-12-17 04:40:32"}, 0, 2},
        {{"--to", "2017-12-17 04:40:31"}, 0, 1},
        {{"--to", "2017-12-17 04:41"}, 0, 4}, // the whole minute: 04:41:32 is in it
        {{"--from", "2017-12-17T04:41:02Z", "--to", "2017-12-17T04:41:02Z"}, 2, 1},
        {{"--from", "2017-12-17", "--to", "2017-12-17"}, 0, 10},
        {{"--from", "2017-12-18"}, 0, 0},
    };
    for (const auto& c : cases) {
        const RunResult exported = run(QStringList{"--archive", archivePath(), "--influx", "-"} + c.range);
        const QStringList lines = jsonLines(exported.out);
        ASSERT_EQ(lines.size(), c.count) << c.range.join(' ').toStdString();
        if (c.count > 0) {
            EXPECT_TRUE(lines[0].endsWith(QString::number(1513485602 + 30 * c.first))) << lines[0].toStdString();
        }
    }
}

TEST_F(ArchiveTest, UsageErrors)
{
    const QString a = archivePath();
    const QStringList cases[] = {
        {"--archive", a},                                             // nothing to do
        {"--station", "X", "--json", "-", "x.kss"},                   // --station needs --archive
        {"--from", "2017-12-17", "--json", "-", "x.kss"},             // so do --from and --to
        {"--archive", a, "--from", "2017-12-17", "x.kss"},            // and an export
        {"--archive", a, "--json", "-", "--from", "2017-12-17 4:40"}, // a bad TIME
        {"--archive", a, "--json", "-", "--to", "2017-02-30"},        // another
        {"--archive", a, "--json", "-", "--from", "2017-12-18", "--to", "2017-12-17"},
        {"--archive", a, a},                                        // never read as a recording
        {"--archive", a, "--json", a},                              // never written as an export
        {"--archive", a, "--csv", file("link.db")},                 // under no name
        {"--archive", a, "--kiss-tcp", "localhost", "--record", a}, // nor recorded to
        {"--archive", "-", "x.kss"},
        {"--archive", a, "--kiss-tcp", "localhost", "--json", "-", "--from", "2017-12-17"},
    };
    writeFile(dir, "mission.db", {});
    ASSERT_TRUE(QFile::link(a, file("link.db")));
    for (const QStringList& arguments : cases)
        EXPECT_EQ(parse(arguments).mode, CommandLine::Mode::UsageError) << arguments.join(' ').toStdString();
    EXPECT_EQ(parse({"--archive", a, "x.kss"}).mode, CommandLine::Mode::Headless);
    EXPECT_EQ(parse({"--archive", a, "--kiss-tcp", "localhost"}).mode, CommandLine::Mode::Headless);
    const CommandLine line = parse({"--archive", a, "--json", "-", "--from", "2017-12-17", "--station", "QX0ZZ"});
    EXPECT_EQ(line.fromTime, 1513468800);
    EXPECT_FALSE(line.toTime);
    EXPECT_EQ(line.station, "QX0ZZ");
}

// A file that is not an archive, and an archive of a newer schema, are refused and left byte for
// byte as they were, with the files beside them.
TEST_F(ArchiveTest, ForeignFilesAndNewerSchemasAreLeftAlone)
{
    writeFile(dir, "pass.kss", samples::kissRecording(samples::makePass(3)));
    const QString text = writeFile(dir, "notes.db", "not a database\n");
    const QString foreign = file("foreign.db");
    execute(foreign, "CREATE TABLE t(x); INSERT INTO t VALUES(1)");
    const QString newer = file("newer.db");
    ASSERT_EQ(run({"--archive", newer, file("pass.kss")}).exitCode, 0);
    execute(newer, "PRAGMA user_version = 2");
    execute(newer, "PRAGMA journal_mode = DELETE"); // folds the log into the file

    for (const QString& path : {text, foreign, newer}) {
        const QByteArray before = readFile(path);
        const QStringList beside = QDir(dir.path()).entryList(QDir::Files);
        for (const QStringList& arguments :
             {QStringList{"--archive", path, file("pass.kss")}, QStringList{"--archive", path, "--json", "-"}}) {
            const RunResult refused = run(arguments);
            EXPECT_EQ(refused.exitCode, 1);
            EXPECT_TRUE(refused.err.contains(path == newer ? "mission archive of version 2" : "not a mission archive"))
                << refused.err.toStdString();
            EXPECT_TRUE(refused.out.isEmpty());
        }
        EXPECT_EQ(readFile(path), before) << path.toStdString();
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), beside) << path.toStdString();
    }
    // Nor is an archive ever read as a recording: given as a FILE of a load it holds no beacons.
    const QByteArray archiveBytes = readFile(newer);
    const RunResult loaded = run({"--json", "-", newer});
    EXPECT_EQ(loaded.exitCode, 1);
    EXPECT_TRUE(loaded.err.contains("it is an SQLite database; a mission archive is read with --archive"))
        << loaded.err.toStdString();
    EXPECT_EQ(readFile(newer), archiveBytes);
    // A missing folder is no place for a new archive.
    const RunResult nowhere = run({"--archive", file("missing/a.db"), file("pass.kss")});
    EXPECT_EQ(nowhere.exitCode, 1);
    EXPECT_TRUE(nowhere.err.contains("its folder does not exist"));
}

// Two programs importing into one archive at once both get all their beacons in.
TEST_F(ArchiveTest, TwoWritersAtOnce)
{
    writeFile(dir, "a.kss", samples::kissRecording(samples::makePass(30000, 1513485602, 30, 1)));
    writeFile(dir, "b.kss", samples::kissRecording(samples::makePass(30000, 1513485617, 30, 2)));
    QProcess first, second;
    first.start(QStringLiteral(TAVRIK_DECODER), {"--archive", archivePath(), "--station", "A", file("a.kss")});
    second.start(QStringLiteral(TAVRIK_DECODER), {"--archive", archivePath(), "--station", "B", file("b.kss")});
    ASSERT_TRUE(first.waitForFinished(60000));
    ASSERT_TRUE(second.waitForFinished(60000));
    EXPECT_EQ(first.exitCode(), 0) << first.readAllStandardError().toStdString();
    EXPECT_EQ(second.exitCode(), 0) << second.readAllStandardError().toStdString();
    const Contents held = contents(archivePath());
    EXPECT_EQ(held.beacons, 60000);
    EXPECT_EQ(held.receptions, 60000);
    EXPECT_EQ(held.integrity, "ok");
    const std::vector<qint64> times = beaconTimes(archivePath());
    EXPECT_TRUE(std::is_sorted(times.begin(), times.end()));
}

// An import killed halfway leaves an archive that opens, is whole, and holds the first beacons of
// the file; importing again adds exactly the rest.
TEST_F(ArchiveTest, KilledImportLeavesAPrefixThatASecondImportCompletes)
{
    constexpr int Count = 200000;
    const auto pass = samples::makePass(Count);
    writeFile(dir, "big.kss", samples::kissRecording(pass));
    QProcess import;
    import.start(QStringLiteral(TAVRIK_DECODER), {"--archive", archivePath(), file("big.kss")});
    ASSERT_TRUE(import.waitForStarted());
    // Killed as soon as a first batch is committed.
    QElapsedTimer waited;
    waited.start();
    while (contents(archivePath()).beacons <= 0 && waited.elapsed() < 30000 && import.state() == QProcess::Running)
        QThread::msleep(5);
    import.kill();
    import.waitForFinished();

    const Contents killed = contents(archivePath());
    EXPECT_EQ(killed.integrity, "ok");
    ASSERT_GT(killed.beacons, 0);
    ASSERT_LT(killed.beacons, Count) << "the import ended before it was killed; make the file larger";
    const std::vector<qint64> times = beaconTimes(archivePath());
    ASSERT_EQ(qint64(times.size()), killed.beacons);
    for (size_t i = 0; i < times.size(); ++i)
        ASSERT_EQ(times[i], 1513485602 + 30 * qint64(i)) << "not a prefix at " << i;

    const RunResult again = run({"--archive", archivePath(), file("big.kss")});
    EXPECT_EQ(again.exitCode, 0);
    EXPECT_TRUE(
        again.err.contains(QStringLiteral("big.kss: %1 beacons, %2 new").arg(Count).arg(Count - killed.beacons)))
        << again.err.toStdString();
    const Contents complete = contents(archivePath());
    EXPECT_EQ(complete.beacons, Count);
    EXPECT_EQ(complete.receptions, Count);
    EXPECT_EQ(complete.integrity, "ok");
}

// Each export from the archive: CSV and Influx lines as a load gives them, in beacon-time order
// whatever the order of import, and hex lines of the 216 bytes with the first reception's time.
TEST_F(ArchiveTest, ExportsInBeaconTimeOrder)
{
    const auto pass = samples::makePass(6);
    writeFile(dir, "late.kss", samples::kissRecording({pass.begin() + 3, pass.end()}));
    writeFile(dir, "early.kss", samples::kissRecording({pass.begin(), pass.begin() + 3}));
    writeFile(dir, "all.kss", samples::kissRecording(pass));
    ASSERT_EQ(run({"--archive", archivePath(), file("late.kss")}).exitCode, 0);
    ASSERT_EQ(run({"--archive", archivePath(), file("early.kss")}).exitCode, 0);
    for (const char* option : {"--csv", "--influx"}) {
        const QByteArray loaded = run({option, "-", file("all.kss")}).out;
        QByteArray exported = run({"--archive", archivePath(), option, "-"}).out;
        EXPECT_EQ(exported.replace("early.kss", "all.kss").replace("late.kss", "all.kss"),
                  QByteArray(loaded).replace("early.kss", "all.kss"))
            << option;
    }
    const QStringList hex = jsonLines(run({"--archive", archivePath(), "--hexdump", "-", "--add-timestamp"}).out);
    ASSERT_EQ(hex.size(), 6);
    EXPECT_TRUE(hex[0].startsWith("2017-12-17 04:40:03 | 54 56 52 31 ")) << hex[0].toStdString();
    EXPECT_EQ(hex[0].size(), 19 + 3 + 216 * 3 + 1); // CR before the split's LF
}

// The queue of requests is a table beside those of version 1: an archive without it gets it when it
// is first used, in order and across a reopen, and stays an archive of version 1 that exports as
// before.
TEST_F(ArchiveTest, TheRequestQueueIsATableBesideTheSchema)
{
    writeFile(dir, "pass.kss", samples::kissRecording(samples::makePass(3)));
    ASSERT_EQ(run({"--archive", archivePath(), file("pass.kss")}).exitCode, 0);
    const QByteArray exported = run({"--archive", archivePath(), "--json", "-"}).out;
    {
        QString error;
        const auto archive = Archive::open(archivePath(), error);
        ASSERT_TRUE(archive) << error.toStdString();
        ASSERT_TRUE(archive->openRequestQueue()) << archive->error().toStdString();
        Archive::RequestChanges changes;
        for (const char* body : {"a=1", "b=2", "c=3"})
            changes.queue.push_back({QByteArray(body).right(1), body});
        ASSERT_EQ(archive->changeRequests(changes, 1000), Archive::Begun::Yes);
        bool ok = false;
        const auto first = archive->firstQueuedRequest(ok);
        ASSERT_TRUE(ok && first);
        EXPECT_EQ(first->body, "a=1");
        Archive::RequestChanges answered;
        answered.answered.push_back(first->id);
        ASSERT_EQ(archive->changeRequests(answered, 2000), Archive::Begun::Yes);
        // A frame that is queued, or was sent within the hour, is not queued again.
        Archive::RequestChanges again;
        again.queue.push_back({"1", "a=1 again"});
        again.queue.push_back({"2", "b=2 again"});
        ASSERT_EQ(archive->changeRequests(again, 3000), Archive::Begun::Yes);
    }
    QString error;
    const auto archive = Archive::open(archivePath(), error);
    ASSERT_TRUE(archive) << error.toStdString();
    ASSERT_TRUE(archive->openRequestQueue());
    EXPECT_EQ(archive->queuedRequestCount(), 2);
    bool ok = false;
    EXPECT_EQ(archive->firstQueuedRequest(ok)->body, "b=2");
    // An hour after it was sent, the frame is news again.
    Archive::RequestChanges later;
    later.queue.push_back({"1", "a=1 later"});
    ASSERT_EQ(archive->changeRequests(later, 2000 + Archive::RecentSentMs + 1), Archive::Begun::Yes);
    EXPECT_EQ(archive->queuedRequestCount(), 3);
    EXPECT_EQ(run({"--archive", archivePath(), "--json", "-"}).out, exported);
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(QFile::encodeName(archivePath()).constData(), &db, SQLITE_OPEN_READONLY, nullptr),
              SQLITE_OK);
    sqlite3_stmt* statement = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "PRAGMA user_version", -1, &statement, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(statement), SQLITE_ROW);
    EXPECT_EQ(sqlite3_column_int(statement, 0), Archive::SchemaVersion);
    sqlite3_finalize(statement);
    sqlite3_close(db);
    EXPECT_EQ(contents(archivePath()).integrity, "ok");
}
