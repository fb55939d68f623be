// The archive under damage, odd names, a full disk, a read-only folder and two runs making it at
// once: a run either does what was asked or ends with exit 1 and says why, and a file it refuses
// or knows damaged is not written.
#include "../QtPrinters.h"
#include "../TestFiles.h"
#include "../input/Unprivileged.h"
#include "ArchiveRuns.h"
#include "SampleGenerator.h"
#include "archive/Archive.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>

using namespace tavrik;
using namespace tavrik::test;

namespace {

class ArchiveSafetyTest : public ::testing::Test
{
protected:
    QString file(const QString& name) const { return dir.filePath(name); }
    QString archivePath() const { return file(QStringLiteral("mission.db")); }
    QStringList filesBeside() const { return QDir(dir.path()).entryList(QDir::Files); }

    QTemporaryDir dir;
};

// Runs the program in dir as the current folder, where relative names are looked up.
RunResult runIn(const QString& folder, const QStringList& arguments)
{
    const QString before = QDir::currentPath();
    QDir::setCurrent(folder);
    RunResult result = run(arguments);
    QDir::setCurrent(before);
    return result;
}

} // namespace

// Two runs that make one new archive at the same moment: it is made once and both store their
// beacons in it.
TEST_F(ArchiveSafetyTest, TwoRunsMakingOneNewArchiveBothUseIt)
{
    writeFile(dir, "a.kss", samples::kissRecording(samples::makePass(60, 1513485602, 30, 1)));
    writeFile(dir, "b.kss", samples::kissRecording(samples::makePass(60, 1513485617, 30, 2)));
    for (int round = 0; round < 6; ++round) {
        const QString archive = file(QStringLiteral("new-%1.db").arg(round));
        QProcess first, second;
        first.start(QStringLiteral(TAVRIK_DECODER), {"--archive", archive, file("a.kss")});
        second.start(QStringLiteral(TAVRIK_DECODER), {"--archive", archive, file("b.kss")});
        ASSERT_TRUE(first.waitForFinished(60000) && second.waitForFinished(60000));
        EXPECT_EQ(first.exitCode(), 0) << first.readAllStandardError().toStdString();
        EXPECT_EQ(second.exitCode(), 0) << second.readAllStandardError().toStdString();
        const Contents held = contents(archive);
        EXPECT_EQ(held.beacons, 120) << "round " << round;
        EXPECT_EQ(held.integrity, "ok");
    }
    EXPECT_EQ(QDir(dir.path()).entryList({"*.new-*"}, QDir::Files), QStringList()) << "a new archive left unused";
}

// A large import checkpoints its write-ahead log as it goes: the log stays a few MB however large
// the file, and is gone when the import ends.
TEST_F(ArchiveSafetyTest, TheLogStaysSmallDuringALargeImport)
{
    writeFile(dir, "large.kss", samples::kissRecording(samples::makePass(100000)));
    QProcess import;
    import.start(QStringLiteral(TAVRIK_DECODER), {"--archive", archivePath(), file("large.kss")});
    ASSERT_TRUE(import.waitForStarted());
    qint64 largest = 0;
    while (import.state() != QProcess::NotRunning) {
        import.waitForFinished(5);
        largest = std::max(largest, QFileInfo(archivePath() + "-wal").size());
    }
    EXPECT_EQ(import.exitCode(), 0) << import.readAllStandardError().toStdString();
    EXPECT_FALSE(QFile::exists(archivePath() + "-wal"));
    EXPECT_LT(largest, 8 << 20);
    EXPECT_EQ(contents(archivePath()).beacons, 100000);
}

// One beacon's cell damaged: its record says the beacon is longer than the cell holds. An export
// and an import both end with exit 1 and say what to do; the import writes nothing.
TEST_F(ArchiveSafetyTest, ADamagedArchiveEndsTheRunAndIsNotWritten)
{
    const auto pass = samples::makePass(60);
    writeFile(dir, "pass.kss", samples::kissRecording(pass));
    ASSERT_EQ(run({"--archive", archivePath(), file("pass.kss")}).exitCode, 0);
    // The record of a beacon: header size, the key's type (NULL: it is the row id), the blob's
    // type (12 + 2 x 216 = 444, as a varint 0x83 0x3C), then the 216 bytes.
    QByteArray bytes = readFile(archivePath());
    const auto& damaged = pass[10].bytes;
    const qsizetype at = bytes.indexOf(QByteArray(reinterpret_cast<const char*>(damaged.data()), 216));
    ASSERT_GT(at, 4);
    ASSERT_EQ(bytes.mid(at - 4, 4), QByteArray("\x04\x00\x83\x3C", 4));
    bytes[at - 1] = '\x3E'; // 217 bytes
    writeFile(archivePath(), bytes);
    EXPECT_NE(contents(archivePath()).integrity, "ok");

    const RunResult exported = run({"--archive", archivePath(), "--json", file("out.jsonl")});
    const RunResult imported = run({"--archive", archivePath(), file("pass.kss")});
    for (const RunResult& r : {exported, imported}) {
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_TRUE(r.err.contains("the archive is damaged")) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains("PRAGMA integrity_check") && r.err.contains(".recover")) << r.err.toStdString();
    }
    EXPECT_FALSE(QFile::exists(file("out.jsonl")));
    EXPECT_EQ(readFile(archivePath()), bytes);
}

// The archive's name is a file name, always: never an SQLite URI or an in-memory database. A file
// that is refused is neither written nor given files beside it.
TEST_F(ArchiveSafetyTest, TheNameIsAFileNameAndARefusedFileIsLeftAsItWas)
{
    writeFile(dir, "pass.kss", samples::kissRecording(samples::makePass(60)));
    const QString foreign = file("foreign.db");
    execute(foreign, "PRAGMA journal_mode = WAL; CREATE TABLE t(x); INSERT INTO t VALUES(1)");
    const QByteArray foreignBytes = readFile(foreign);
    for (const char* name : {":memory:", "file:x.db", "file:foreign.db"}) {
        const RunResult made = runIn(dir.path(), {"--archive", name, "pass.kss"});
        EXPECT_EQ(made.exitCode, 0) << name << ' ' << made.err.toStdString();
        EXPECT_EQ(contents(dir.path() + "/" + name).beacons, 60) << name;
    }
    EXPECT_FALSE(QFile::exists(file("x.db")));
    EXPECT_EQ(readFile(foreign), foreignBytes);

    const QStringList beside = filesBeside();
    for (const QStringList& arguments :
         {QStringList{"--archive", foreign, file("pass.kss")}, QStringList{"--archive", foreign, "--json", "-"}}) {
        const RunResult refused = run(arguments);
        EXPECT_EQ(refused.exitCode, 1);
        EXPECT_TRUE(refused.err.contains("not a mission archive")) << refused.err.toStdString();
    }
    EXPECT_EQ(readFile(foreign), foreignBytes);
    EXPECT_EQ(filesBeside(), beside) << "no -wal or -shm beside the refused file";
}

// The files SQLite keeps beside an archive are part of it: never an export, as the archive itself.
TEST_F(ArchiveSafetyTest, TheFilesBesideTheArchiveAreNoExport)
{
    const QString a = archivePath();
    for (const char* suffix : {"-wal", "-shm", "-journal"})
        for (const char* option : {"--json", "--csv", "--hexdump", "--influx"}) {
            const CommandLine line = parse({"--archive", a, option, a + QLatin1String(suffix)});
            EXPECT_EQ(line.mode, CommandLine::Mode::UsageError) << option << ' ' << suffix;
            EXPECT_TRUE(line.message.contains("part of the archive")) << line.message.toStdString();
        }
    EXPECT_EQ(parse({"--archive", a, "--json", a + "-old"}).mode, CommandLine::Mode::Headless);
}

// --from and --to outside the times a beacon can carry (1901-12-13 to 2038-01-19) select nothing;
// they are not moved to the nearest beacon time.
TEST_F(ArchiveSafetyTest, TimesOutsideTheBeaconsRangeSelectNothing)
{
    auto first = samples::makePass(1, INT_MIN + 60, 30, 1);
    auto last = samples::makePass(1, INT_MAX, 30, 2);
    writeFile(dir, "ends.kss", samples::kissRecording({first[0], last[0]}));
    ASSERT_EQ(run({"--archive", archivePath(), file("ends.kss")}).exitCode, 0);
    const struct
    {
        QStringList range;
        int count;
    } cases[] = {
        {{"--from", "2040-01-01", "--to", "2041-01-01"}, 0},
        {{"--from", "2040-01-01"}, 0},
        {{"--from", "1800-01-01", "--to", "1901-12-12"}, 0},
        {{"--to", "1901-12-12"}, 0},
        {{"--from", "1800-01-01", "--to", "2041-01-01"}, 2},
        {{"--from", "2038-01-19"}, 1},
        {{"--to", "1901-12-13"}, 1},
    };
    for (const auto& c : cases) {
        const RunResult exported = run(QStringList{"--archive", archivePath(), "--hexdump", "-"} + c.range);
        EXPECT_EQ(exported.exitCode, 0);
        EXPECT_EQ(exported.out.count('\n'), c.count) << c.range.join(' ').toStdString();
    }
}

// A full disk: the run says so, and the archive is whole with every file it reported as imported.
// The disk is a small tmpfs mounted in a mount namespace of the run's own.
TEST_F(ArchiveSafetyTest, AFullDiskIsSaidAndTheArchiveStaysWhole)
{
    writeFile(dir, "a-small.kss", samples::kissRecording(samples::makePass(100, 1513485602, 30, 1)));
    writeFile(dir, "b-large.kss", samples::kissRecording(samples::makePass(6000, 1513585602, 30, 2)));
    const QString script =
        QStringLiteral("set -e; mkdir -p disk; mount -t tmpfs -o size=640k tmpfs disk; "
                       "set +e; \"$0\" --archive disk/a.db a-small.kss b-large.kss 2>err.txt; echo $? > code.txt; "
                       "cp disk/a.db* .");
    QProcess shell;
    shell.setWorkingDirectory(dir.path());
    shell.setProcessChannelMode(QProcess::MergedChannels);
    shell.start(QStringLiteral("unshare"), {"--mount", "--map-root-user", "sh", "-c", script, TAVRIK_DECODER});
    ASSERT_TRUE(shell.waitForFinished(60000));
    if (shell.exitCode() != 0 || !QFile::exists(file("code.txt")))
        GTEST_SKIP() << "no tmpfs of the test's own here: " << shell.readAll().toStdString();
    EXPECT_EQ(readFile(file("code.txt")).trimmed(), "1");
    const QString err = QString::fromUtf8(readFile(file("err.txt")));
    EXPECT_TRUE(err.contains("a-small.kss: 100 beacons, 100 new")) << err.toStdString();
    EXPECT_TRUE(err.contains("the disk is full")) << err.toStdString();
    EXPECT_FALSE(err.contains("cannot rollback")) << err.toStdString();
    const Contents held = contents(file("a.db"));
    EXPECT_EQ(held.integrity, "ok");
    EXPECT_GE(held.beacons, 100);
    EXPECT_LT(held.beacons, 6100);
}

// An export reads an archive in a folder it may not write; when the archive holds changes in its
// -wal that SQLite cannot read without a -shm file beside them, the run says so plainly.
TEST_F(ArchiveSafetyTest, AnArchiveInAReadOnlyFolderIsExported)
{
    if (tavrik::testing::rerunAsUnprivilegedUser())
        return;
    writeFile(dir, "pass.kss", samples::kissRecording(samples::makePass(60)));
    const QString closedFolder = file("closed"), crashedFolder = file("crashed");
    ASSERT_TRUE(QDir().mkpath(closedFolder) && QDir().mkpath(crashedFolder));
    const QString closed = closedFolder + "/a.db", crashed = crashedFolder + "/a.db";
    ASSERT_EQ(run({"--archive", closed, file("pass.kss")}).exitCode, 0);
    const QByteArray expected = run({"--archive", closed, "--json", "-"}).out;
    ASSERT_EQ(expected.count('\n'), 60);
    {
        // A copy taken while a program had it open, with a change still in its -wal only.
        const QString scratch = file("scratch.db");
        ASSERT_TRUE(QFile::copy(closed, scratch));
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(QFile::encodeName(scratch).constData(), &db), SQLITE_OK);
        EXPECT_EQ(sqlite3_exec(db, "PRAGMA wal_autocheckpoint = 0; INSERT INTO stations(name) VALUES('late')", nullptr,
                               nullptr, nullptr),
                  SQLITE_OK);
        EXPECT_TRUE(QFile::copy(scratch, crashed) && QFile::copy(scratch + "-wal", crashed + "-wal"));
        sqlite3_close(db);
    }
    const auto readOnly = QFileDevice::ReadOwner | QFileDevice::ExeOwner;
    ASSERT_TRUE(QFile::setPermissions(closedFolder, readOnly) && QFile::setPermissions(crashedFolder, readOnly));
    const RunResult exported = run({"--archive", closed, "--json", "-"});
    EXPECT_EQ(exported.exitCode, 0) << exported.err.toStdString();
    EXPECT_EQ(exported.out, expected);
    const RunResult refused = run({"--archive", crashed, "--json", "-"});
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_TRUE(refused.err.contains("cannot be read") && refused.err.contains("a.db-shm"))
        << refused.err.toStdString();
    const RunResult import = run({"--archive", closed, file("pass.kss")});
    EXPECT_EQ(import.exitCode, 1);
    EXPECT_FALSE(import.err.isEmpty());
    QFile::setPermissions(closedFolder, readOnly | QFileDevice::WriteOwner);
    QFile::setPermissions(crashedFolder, readOnly | QFileDevice::WriteOwner);
}
