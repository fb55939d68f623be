/*
 * Checks that a WindowProgram built from a parsed command line and a program folder applies its
 * settings files and arguments to the session, the window and the TCP panel's listener. It also
 * checks that settings files which cannot be read are reported in notes and the status line, and
 * that the defaults then apply.
 */
#include "ui/Application.h"

#include "../QtPrinters.h"
#include "../TestFiles.h"
#include "SampleGenerator.h"
#include "input/Session.h"
#include "net/TcpListener.h"
#include "output/CommandLine.h"
#include "ui/CaptionFrame.h"
#include "ui/MainWindow.h"
#include "ui/TcpPanel.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace tavrik;
using tavrik::test::writeFile;

TEST(WindowProgram, StartUpWiresConfigAndCommandLineIntoTheWindow)
{
    QTemporaryDir dir;
    const QString recording = dir.filePath("pass.kss");
    // A pass of three beacons, so the second case expects three records after loading.
    writeFile(recording, samples::kissRecording(samples::makePass(3)));
    writeFile(dir.filePath("other.ini"), "IMAGE_PATH=/shots/\nSCREENSHOT=no\nTCP_ADDRESS=127.0.0.1\n");
    // conf.ini in the program folder applies only when no --config is given; in the second case
    // other.ini replaces it, and its SCREENSHOT=no hides the button.
    writeFile(dir.filePath("conf.ini"), "SCREENSHOT=YES\n");

    const struct
    {
        QStringList arguments;
        QString imagePath;
        bool screenshotShown;
        bool listening;
        int records;
    } cases[] = {
        // conf.ini beside the program, nothing else.
        {{}, dir.path() + "/", true, false, 0},
        // Another configuration file, the listener switched on, a recording loaded.
        {{"--config", dir.filePath("other.ini"), "--tcp-server", recording}, "/shots/", false, true, 3},
    };
    for (const auto& c : cases) {
        const CommandLine line = parseCommandLine(QStringList{"tavrik-decoder"} + c.arguments);
        ASSERT_EQ(line.mode, CommandLine::Mode::Window) << line.message.toStdString();
        WindowProgram program(line, dir.path());
        program.start();
        QElapsedTimer waited;
        waited.start();
        // The recording may arrive after start() returns, so events are pumped until the store
        // holds c.records or 10 s pass; with 0 expected records the loop ends at once.
        while (program.session().store.count() < c.records && waited.elapsed() < 10000)
            QCoreApplication::processEvents();
        EXPECT_EQ(program.session().imagePath, c.imagePath);
        EXPECT_EQ(program.window().screenshotButton()->isVisibleTo(&program.window()), c.screenshotShown);
        TcpListener& listener = *program.tcpPanel().listener();
        EXPECT_EQ(listener.state() == SocketState::Listening, c.listening);
        if (c.listening) {
            EXPECT_EQ(listener.listenAddress(), QHostAddress(QHostAddress::LocalHost));
        }
        EXPECT_TRUE(program.notes().isEmpty()) << program.notes().join('\n').toStdString(); // no limits.ini: no word
        EXPECT_EQ(program.session().store.count(), c.records);
        // A session with no recording loaded has an empty current path.
        EXPECT_EQ(program.session().currentPath, c.records ? recording : QString());
        if (c.records) {
            EXPECT_EQ(program.window().chartFrame()->caption(), "Boost Conv Volt #1 (V)");
        }
    }
}

// A settings file that is not read is named once, and the window starts with the defaults.
TEST(WindowProgram, SettingsFilesThatAreNotReadAreNamedAndTheDefaultsApply)
{
#ifndef Q_OS_UNIX
    // /dev/zero exists only on Unix-like systems.
    GTEST_SKIP() << "/dev/zero";
#else
    QTemporaryDir dir;
    const QString big = dir.filePath("big.ini");
    // 14 bytes plus 1 << 20 = 1048576 filler bytes puts the file just over 1 MiB, so its
    // SCREENSHOT=NO is never read.
    writeFile(big, "SCREENSHOT=NO\n" + QByteArray(1 << 20, '#'));
    const CommandLine line = parseCommandLine({"tavrik-decoder", "--config", big, "--limits", "/dev/zero"});
    ASSERT_EQ(line.mode, CommandLine::Mode::Window) << line.message.toStdString();
    WindowProgram program(line, dir.path());
    const QStringList notes{big + " is larger than 1 MiB, too large for a settings file; its settings are not used",
                            "/dev/zero is not a regular file; no limits are used"};
    EXPECT_EQ(program.notes(), notes);
    // The status line shows the first note and counts the rest.
    EXPECT_EQ(program.window().statusLine()->text(), notes[0] + " (and 1 more)");
    // No conf.ini is in this folder, so the defaults apply: the image path is the program folder
    // and the screenshot button is shown.
    EXPECT_EQ(program.session().imagePath, dir.path() + "/");
    EXPECT_TRUE(program.window().screenshotButton()->isVisibleTo(&program.window()));
#endif
}
