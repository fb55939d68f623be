// --alarms over a recording made here, whose episodes and events are known: a load of the file, an
// export of an archive it was imported into and a live run fed by a KISS server of the test's own
// all write the same lines.
#include "../AlarmFixture.h"
#include "../QtPrinters.h"
#include "PeerSocket.h"

#include <QFile>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

using namespace tavrik::testing;
using tavrik::test::alarmFixtureFrames;
using tavrik::test::AllAlarmLines;

namespace {

constexpr int LongWaitMs = 60000;

class AlarmRunsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        QByteArray recording;
        for (const QByteArray& frame : alarmFixtureFrames())
            recording += frame;
        write("fixture.kss", recording);
        write("limits.ini", tavrik::test::AlarmFixtureLimits);
        write("conf.ini", "SILENCE_HOURS = 24\n");
    }

    void write(const char* name, const QByteArray& bytes)
    {
        QFile file(dir.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    QString read(const char* name) const
    {
        QFile file(dir.filePath(name));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QStringLiteral("(missing)");
    }

    QStringList settings() const
    {
        return {"--config", dir.filePath("conf.ini"), "--limits", dir.filePath("limits.ini")};
    }

    // Runs the program to its end; its standard error.
    QString runToEnd(const QStringList& arguments)
    {
        QProcess program;
        program.start(QStringLiteral(TAVRIK_DECODER), settings() + arguments);
        EXPECT_TRUE(program.waitForFinished(LongWaitMs));
        const QString err = QString::fromUtf8(program.readAllStandardError());
        EXPECT_EQ(program.exitCode(), 0) << err.toStdString();
        return err;
    }

    QTemporaryDir dir;
};

} // namespace

TEST_F(AlarmRunsTest, ALoadTheArchiveAndALiveRunGiveTheSameEpisodesAndEvents)
{
    runToEnd({dir.filePath("fixture.kss"), "--alarms", dir.filePath("load.jsonl")});
    EXPECT_EQ(read("load.jsonl"), AllAlarmLines);

    runToEnd({"--archive", dir.filePath("mission.db"), dir.filePath("fixture.kss"), "--alarms",
              dir.filePath("archive.jsonl")});
    EXPECT_EQ(read("archive.jsonl"), AllAlarmLines);

    // Live: the lines of what ended while the run went on, then, once it is stopped, the episode
    // still open.
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress(QHostAddress::LocalHost), 0));
    QProcess program;
    program.start(QStringLiteral(TAVRIK_DECODER),
                  settings() + QStringList{"--kiss-tcp", QStringLiteral("127.0.0.1:%1").arg(server.serverPort()),
                                           "--alarms", dir.filePath("live.jsonl"), "--json",
                                           dir.filePath("live-beacons.jsonl")});
    ASSERT_TRUE(waitFor([&] { return server.hasPendingConnections(); }, LongWaitMs));
    std::unique_ptr<QTcpSocket> peer(server.nextPendingConnection());
    for (const QByteArray& frame : alarmFixtureFrames())
        peer->write(frame);
    peer->flush();
    ASSERT_TRUE(waitFor([&] { return read("live-beacons.jsonl").count('\n') == 27; }, LongWaitMs));
    // The silence and the reboot wait for the episode that began with them.
    ASSERT_TRUE(waitFor([&] { return read("live.jsonl").count('\n') == 4; }, LongWaitMs))
        << read("live.jsonl").toStdString();
    program.terminate();
    ASSERT_TRUE(program.waitForFinished(LongWaitMs));
    EXPECT_EQ(program.exitCode(), 0) << program.readAllStandardError().toStdString();
    EXPECT_EQ(read("live.jsonl"), AllAlarmLines);
}

// --from and --to choose the archive's beacons the alarms look at: from the morning of the 6th,
// the silence and the boot count's rise have no beacon before them.
TEST_F(AlarmRunsTest, FromAndToChooseTheBeaconsOfTheArchive)
{
    runToEnd({"--archive", dir.filePath("mission.db"), dir.filePath("fixture.kss"), "--from", "2018-01-06", "--alarms",
              dir.filePath("later.jsonl")});
    EXPECT_EQ(read("later.jsonl"),
              "{\"kind\":\"alarm\",\"field\":\"batt_voltage\",\"caption\":\"Batt Voltage\",\"severity\":\"red\","
              "\"start\":\"2018-01-06T10:41:30Z\",\"end\":null,\"worst\":6,\"beacons\":3}\n"
              "{\"kind\":\"event\",\"event\":\"counter-reset\",\"field\":\"obc_boot_count\",\"caption\":\"Boot "
              "Count\",\"time\":\"2018-01-06T10:42:00Z\",\"from\":102,\"to\":0}\n");
    runToEnd({"--archive", dir.filePath("mission.db"), "--to", "2018-01-04 10:04", "--alarms",
              dir.filePath("earlier.jsonl")});
    // Still out at the last beacon taken: the red episode is open.
    EXPECT_EQ(read("earlier.jsonl"),
              "{\"kind\":\"alarm\",\"field\":\"batt_voltage\",\"caption\":\"Batt Voltage\",\"severity\":\"red\","
              "\"start\":\"2018-01-04T10:01:30Z\",\"end\":null,\"worst\":6.2,\"beacons\":5}\n");
}
