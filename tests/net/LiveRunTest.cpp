#include "../QtPrinters.h"
#include "../TestBeacons.h"
#include "PeerSocket.h"

#include <QFile>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <gtest/gtest.h>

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
