// A live run storing beacons in an archive that other programs use at the same time: it never
// ends because the archive is busy, holds what it cannot store yet, and lets others in between.
#include "../QtPrinters.h"
#include "../TestBeacons.h"
#include "PeerSocket.h"
#include "StandInHttp.h"
#include "archive/Archive.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <sqlite3.h>

using namespace tavrik::testing;

namespace {

constexpr int LongWaitMs = 60000;

// A live run of the program against a KISS server of the test's own, storing into dir/mission.db.
class LiveArchiveTest : public ::testing::Test
{
protected:
    void SetUp() override { start({}); }

    void start(const QStringList& options)
    {
        ASSERT_TRUE(server.listen(QHostAddress(QHostAddress::LocalHost), 0));
        program.start(QStringLiteral(TAVRIK_DECODER),
                      QStringList{"--kiss-tcp", QStringLiteral("127.0.0.1:%1").arg(server.serverPort()), "--archive",
                                  archivePath(), "--station", "QX0ZZ", "--json", dir.filePath("live.jsonl")} +
                          options);
        ASSERT_TRUE(waitFor([&] { return server.hasPendingConnections(); }, LongWaitMs));
        peer.reset(server.nextPendingConnection());
    }

    void TearDown() override
    {
        if (program.state() != QProcess::NotRunning) {
            program.kill();
            program.waitForFinished();
        }
    }

    QString archivePath() const { return dir.filePath("mission.db"); }

    void send(const std::vector<tavrik::samples::PassBeacon>& pass, size_t from, size_t to)
    {
        for (size_t i = from; i < to; ++i)
            peer->write(tavrik::samples::kissBeaconFrame(pass[i].bytes));
        peer->flush();
    }

    // Beacons in the archive, read through a connection of the test's own; -1 when it cannot be.
    qint64 stored() const { return count("SELECT count(*) FROM beacons"); }

    qint64 count(const char* query) const
    {
        sqlite3* db = nullptr;
        qint64 count = -1;
        if (sqlite3_open_v2(QFile::encodeName(archivePath()).constData(), &db, SQLITE_OPEN_READONLY, nullptr) ==
            SQLITE_OK) {
            sqlite3_stmt* statement = nullptr;
            if (sqlite3_prepare_v2(db, query, -1, &statement, nullptr) == SQLITE_OK &&
                sqlite3_step(statement) == SQLITE_ROW)
                count = sqlite3_column_int64(statement, 0);
            sqlite3_finalize(statement);
        }
        sqlite3_close(db);
        return count;
    }

    qint64 exported() const
    {
        QFile file(dir.filePath("live.jsonl"));
        return file.open(QIODevice::ReadOnly) ? file.readAll().count('\n') : 0;
    }

    // Standard error so far.
    QString err()
    {
        errText += QString::fromUtf8(program.readAllStandardError());
        return errText;
    }

    QTemporaryDir dir;
    QTcpServer server;
    QProcess program;
    std::unique_ptr<QTcpSocket> peer;
    QString errText;
};

} // namespace

// Another connection holds the write lock for 15 s, longer than any writer waits: the live run
// goes on exporting, says it holds the beacons, stores every one once the lock is free and says
// so, and ends cleanly.
TEST_F(LiveArchiveTest, ABusyArchiveNeverEndsTheRun)
{
    const auto pass = tavrik::samples::makePass(40);
    send(pass, 0, 10);
    ASSERT_TRUE(waitFor([&] { return stored() == 10; }, LongWaitMs));

    sqlite3* holder = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(archivePath()).constData(), &holder), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(holder, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    QElapsedTimer held;
    held.start();
    send(pass, 10, 20);
    ASSERT_TRUE(waitFor([&] { return err().contains("beacons held"); }, LongWaitMs)) << err().toStdString();
    // Past the 10 s a writer waits for another, new beacons still arrive and are exported.
    ASSERT_TRUE(waitFor([&] { return held.hasExpired(15000); }, LongWaitMs));
    send(pass, 20, 40);
    ASSERT_TRUE(waitFor([&] { return exported() == 40; }, LongWaitMs));
    EXPECT_EQ(program.state(), QProcess::Running) << err().toStdString();
    ASSERT_EQ(sqlite3_exec(holder, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(holder);

    ASSERT_TRUE(waitFor([&] { return stored() == 40; }, LongWaitMs));
    ASSERT_TRUE(waitFor([&] { return err().contains("is free again: the 30 beacons held are stored"); }, LongWaitMs))
        << err().toStdString();
    program.terminate();
    ASSERT_TRUE(program.waitForFinished(LongWaitMs));
    EXPECT_EQ(program.exitCode(), 0) << err().toStdString();
    EXPECT_EQ(stored(), 40);
}

// Beside a live run at 500 beacons/s: an import and exports of the archive all succeed while the
// run goes on, every live beacon is stored once, and the write-ahead log stays a few MB.
TEST_F(LiveArchiveTest, ImportsAndExportsBesideAFastLiveRun)
{
    constexpr int Live = 3000;
    const auto pass = tavrik::samples::makePass(Live, 1513485602, 1, 7);
    const QString importFile = dir.filePath("other.kss");
    {
        QFile file(importFile);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(tavrik::samples::kissRecording(tavrik::samples::makePass(60, 1613485602, 30, 8)));
    }
    size_t sent = 0;
    QTimer feed;
    QObject::connect(&feed, &QTimer::timeout, [&] {
        const size_t next = std::min(pass.size(), sent + 25);
        send(pass, sent, next);
        sent = next;
    });
    feed.start(50);
    qint64 largestLog = 0;
    auto logSize = [&] {
        largestLog = std::max(largestLog, QFileInfo(archivePath() + "-wal").size());
        return largestLog;
    };
    ASSERT_TRUE(waitFor([&] { return logSize() >= 0 && stored() > 200; }, LongWaitMs));

    QProcess import, exportRun;
    import.start(QStringLiteral(TAVRIK_DECODER), {"--archive", archivePath(), importFile});
    exportRun.start(QStringLiteral(TAVRIK_DECODER), {"--archive", archivePath(), "--hexdump", "-"});
    ASSERT_TRUE(waitFor(
        [&] {
            logSize();
            return import.state() == QProcess::NotRunning && exportRun.state() == QProcess::NotRunning;
        },
        LongWaitMs));
    EXPECT_EQ(import.exitCode(), 0) << import.readAllStandardError().toStdString();
    EXPECT_TRUE(import.readAllStandardError().contains("other.kss: 60 beacons, 60 new"));
    EXPECT_EQ(exportRun.exitCode(), 0) << exportRun.readAllStandardError().toStdString();
    EXPECT_GT(exportRun.readAllStandardOutput().count('\n'), 200);

    ASSERT_TRUE(waitFor(
        [&] {
            logSize();
            return stored() == Live + 60;
        },
        LongWaitMs))
        << stored();
    feed.stop();
    EXPECT_EQ(program.state(), QProcess::Running) << err().toStdString();
    program.terminate();
    ASSERT_TRUE(program.waitForFinished(LongWaitMs));
    EXPECT_EQ(program.exitCode(), 0) << err().toStdString();
    EXPECT_EQ(stored(), Live + 60);
    EXPECT_LT(largestLog, 8 << 20);
}

namespace {

// The same live run, forwarding to a telemetry server of the test's own, which takes every frame.
class LiveArchiveSidsTest : public LiveArchiveTest
{
protected:
    void SetUp() override
    {
        QFile config(dir.filePath("conf.ini"));
        ASSERT_TRUE(config.open(QIODevice::WriteOnly));
        config.write(QStringLiteral("SATNOGS_NORAD = 99999\nSIDS_CALLSIGN = QX0ZZ\nSIDS_LATITUDE = -45.678\n"
                                    "SIDS_LONGITUDE = 12.345\nSIDS_URL = %1/api/telemetry/\n")
                         .arg(telemetry.url())
                         .toUtf8());
        config.close();
        start({"--sids", "--config", config.fileName()});
    }

    // Requests that forwarded beacon.
    int posts(const tavrik::samples::PassBeacon& beacon) const
    {
        const QByteArray hex = QByteArray(reinterpret_cast<const char*>(beacon.bytes.data()), 216).toHex().toUpper();
        return int(std::count_if(telemetry.requests().begin(), telemetry.requests().end(),
                                 [&](const auto& request) { return request.body.contains(hex); }));
    }

    tavrik::testing::StandInHttp telemetry;
};

} // namespace

// While another connection holds the write lock for 15 s, frames go on being forwarded from
// memory; once the lock is free the queue holds nothing, and every frame was posted once.
TEST_F(LiveArchiveSidsTest, ABusyArchiveNeverStopsForwarding)
{
    const auto pass = tavrik::samples::makePass(30);
    send(pass, 0, 10);
    ASSERT_TRUE(waitFor([&] { return stored() == 10 && telemetry.requests().size() == 10; }, LongWaitMs));

    sqlite3* holder = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(archivePath()).constData(), &holder), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(holder, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    QElapsedTimer held;
    held.start();
    send(pass, 10, 20);
    ASSERT_TRUE(waitFor([&] { return telemetry.requests().size() == 20; }, LongWaitMs)) << err().toStdString();
    EXPECT_TRUE(err().contains("is busy: another program is writing it. Frames wait in memory")) << err().toStdString();
    ASSERT_TRUE(waitFor([&] { return held.hasExpired(15000); }, LongWaitMs));
    send(pass, 20, 30);
    ASSERT_TRUE(waitFor([&] { return telemetry.requests().size() == 30; }, LongWaitMs)) << err().toStdString();
    EXPECT_EQ(program.state(), QProcess::Running) << err().toStdString();
    ASSERT_EQ(sqlite3_exec(holder, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(holder);

    ASSERT_TRUE(waitFor([&] { return stored() == 30 && err().contains("is free again"); }, LongWaitMs))
        << err().toStdString();
    ASSERT_TRUE(waitFor([&] { return count("SELECT count(*) FROM sids_sent") == 30; }, LongWaitMs))
        << err().toStdString();
    program.terminate();
    ASSERT_TRUE(program.waitForFinished(LongWaitMs));
    EXPECT_EQ(program.exitCode(), 0) << err().toStdString();
    EXPECT_EQ(count("SELECT count(*) FROM sids_queue"), 0);
    EXPECT_FALSE(err().contains("not forwarded")) << err().toStdString();
    EXPECT_EQ(telemetry.requests().size(), 30u);
    for (const auto& beacon : pass)
        EXPECT_EQ(posts(beacon), 1);
}
