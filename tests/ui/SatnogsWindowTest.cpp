/*
 * Drives File › "Update from SatNOGS DB" end to end. An archive is written holding the first two
 * beacons of a five-beacon pass, and the window is started on it. The window is then pointed at a
 * local HTTP server that answers with a SatNOGS API page carrying all five frames from a second
 * station. After the action runs, the test checks the request's token header and satellite query,
 * the new row count, the merged heard-by line and the status text. It then checks that the action
 * is disabled once the archive is closed.
 */
#include "../net/PeerSocket.h"
#include "../net/StandInHttp.h"
#include "SampleGenerator.h"
#include "archive/Archive.h"
#include "cli/CommandLine.h"
#include "ui/ArchiveCommands.h"
#include "ui/MainWindow.h"
#include "ui/SatnogsCommands.h"
#include "ui/WindowProgram.h"

#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QTemporaryDir>
#include <QUrlQuery>

#include <gtest/gtest.h>

using namespace tavrik;
using tavrik::testing::StandInHttp;
using tavrik::testing::waitFor;

// File › "Update from SatNOGS DB" fetches into the open archive, and the window shows what came.
TEST(SatnogsWindow, UpdatesTheOpenArchiveFromSatnogsDb)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("mission.sqlite");
    const auto pass = samples::makePass(5);
    {
        QString problem;
        auto archive = Archive::open(path, problem);
        ASSERT_TRUE(archive) << problem.toStdString();
        ASSERT_TRUE(archive->begin());
        const int station = archive->stationId("QX0ZZ");
        const int source = archive->sourceId("pass.kss");
        // Only beacons 0 and 1 are stored, so the later fetch finds two known beacons and three
        // unknown ones.
        for (int i = 0; i < 2; ++i)
            archive->add(pass[size_t(i)].bytes.data(), pass[size_t(i)].receptionSeconds, station, source);
        ASSERT_TRUE(archive->commit());
    }
    const CommandLine line = parseCommandLine({"tavrik-decoder", path});
    WindowProgram program(line, dir.path());
    program.start();
    // The archive is read after `start` returns, so the test polls until both stored rows are
    // shown.
    ASSERT_TRUE(waitFor([&] { return program.window().rows().count() == 2; }));

    StandInHttp http;
    http.answer({200, "OK", samples::satnogsApiPage(pass, "Station_7")});
    Config config;
    config.satnogsNorad = "99999";
    config.satnogsUrl = http.url();
    SatnogsCommands& satnogs = program.satnogsCommands();
    satnogs.setConfig(config);
    satnogs.setToken("test-token-6f1c");
    // The menu offers it for the open archive.
    auto* file = qobject_cast<QMenu*>(satnogs.updateAction()->associatedObjects().value(0));
    ASSERT_NE(file, nullptr);
    emit file->aboutToShow();
    EXPECT_TRUE(satnogs.updateAction()->isEnabled());

    satnogs.updateAction()->trigger();
    ASSERT_TRUE(waitFor([&] { return !satnogs.isFetching(); }));
    ASSERT_EQ(http.requests().size(), 1u);
    EXPECT_EQ(http.requests()[0].headers.at("authorization"), "Token test-token-6f1c");
    EXPECT_EQ(QUrlQuery(http.requests()[0].url).queryItemValue("satellite"), "99999");
    // Three beacons were new; the two known ones got a second station.
    EXPECT_EQ(program.window().rows().count(), 5);
    EXPECT_TRUE(program.archiveCommands().heardByText(1).startsWith("heard by QX0ZZ, Station_7"))
        << program.archiveCommands().heardByText(1).toStdString();
    const QString status = program.window().statusLine()->text();
    // Five frames came back. Three beacons are new, and each of the five frames adds a reception:
    // two known beacons plus three new ones gives 5.
    EXPECT_TRUE(status.contains("5 frames read in 1 page; 3 new beacons, 5 new receptions")) << status.toStdString();
    EXPECT_FALSE(status.contains("test-token-6f1c"));

    // Without an archive there is nothing to update.
    program.archiveCommands().close();
    // After `close` the same menu signal must leave the action disabled.
    emit file->aboutToShow();
    EXPECT_FALSE(satnogs.updateAction()->isEnabled());
}
