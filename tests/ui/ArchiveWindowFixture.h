#pragma once

// The archive of three passes the archive window tests open, and the window started on it.

#include "../TestFiles.h"
#include "../net/PeerSocket.h"
#include "SampleGenerator.h"
#include "archive/Archive.h"
#include "cli/CommandLine.h"
#include "net/KissTcpSource.h"
#include "ui/ArchiveCommands.h"
#include "ui/FieldChart.h"
#include "ui/LiveCommands.h"
#include "ui/MainWindow.h"
#include "ui/TabContainer.h"
#include "ui/WindowProgram.h"
#include "ui/WindowSession.h"

#include <QDateTime>
#include <QScrollBar>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace tavrik::testing {

constexpr qint32 Start = 1513485602; // 2017-12-17 04:40:02 UTC
constexpr int Hour = 3600;

// An archive of three passes, beacons 30 s apart: five from 04:40:02, six from 21:40:02 heard by a
// second station as well, and four from 10:40:02 on the next day, whose third beacon is missing.
// The window opens it as the command line would, with conf.ini in the same folder.
class ArchiveWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        passA = samples::makePass(5, Start, 30, 1);
        passB = samples::makePass(6, Start + 17 * Hour, 30, 2);
        passC = samples::makePass(5, Start + 30 * Hour, 30, 3);
        passC.erase(passC.begin() + 2);
        path = dir.filePath("mission.sqlite");
        QString error;
        auto archive = Archive::open(path, error);
        ASSERT_TRUE(archive) << error.toStdString();
        const int qx = archive->stationId("QX0ZZ");
        const int other = archive->stationId("Station_22");
        const int source = archive->sourceId("mission.kss");
        ASSERT_TRUE(archive->begin());
        for (const auto* pass : {&passA, &passB, &passC})
            for (const samples::PassBeacon& beacon : *pass)
                archive->add(beacon.bytes.data(), beacon.receptionSeconds, qx, source);
        for (const samples::PassBeacon& beacon : passB)
            archive->add(beacon.bytes.data(), beacon.receptionSeconds + 2, other, source);
        ASSERT_TRUE(archive->commit());
        test::writeFile(dir.filePath("conf.ini"), "PASS_GAP_MINUTES=10\r\n");
    }

    // The window started with the archive on its command line, as `tavrik-decoder mission.sqlite`.
    void startWindow(int beacons = 15)
    {
        line = parseCommandLine({"tavrik-decoder", "--locale", "de_DE", path});
        ASSERT_EQ(line.mode, CommandLine::Mode::Window) << line.message.toStdString();
        program = std::make_unique<WindowProgram>(line, dir.path());
        program->start();
        ASSERT_TRUE(waitFor([&] { return program->window().rows().count() == beacons; }));
    }

    // Connects the window live to server, listening on loopback as a KISS server; its side of the
    // connection, or nullptr.
    std::unique_ptr<QTcpSocket> connectLive(QTcpServer& server)
    {
        if (!server.listen(QHostAddress(QHostAddress::LocalHost), 0) ||
            !program->liveCommands().start({"127.0.0.1", server.serverPort(), QString()}) ||
            !waitFor([&] { return server.hasPendingConnections(); }))
            return nullptr;
        return std::unique_ptr<QTcpSocket>(server.nextPendingConnection());
    }

    MainWindow& window() { return program->window(); }
    FieldChart& chart() { return *window().chart(); }
    ArchiveCommands& archive() { return program->archiveCommands(); }
    QScrollBar& slider() { return *window().recordSlider(); }

    // The time of day of a row's beacon.
    static QString timeText(const samples::PassBeacon& beacon, qint64 plus = 0)
    {
        return QDateTime::fromSecsSinceEpoch(beacon.receptionSeconds + plus, Qt::UTC).toString("HH:mm:ss");
    }

    QTemporaryDir dir;
    QString path;
    std::vector<samples::PassBeacon> passA, passB, passC;
    CommandLine line;
    std::unique_ptr<WindowProgram> program;
};

} // namespace tavrik::testing
