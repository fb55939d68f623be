/*
 * Checks that a WindowProgram built from a parsed command line and a program folder turns settings
 * files, the TCP listener switch and a recording into the state of its session, window and TCP
 * panel. Each case parses arguments with parseCommandLine, builds the program on a temporary
 * folder, and reads the session, the window's controls, the listener and the program's notes.
 * Settings are read when the program is constructed, since the notes are checked there without a
 * call to start(); start() is what makes the listener listen and the recording load. The first
 * note also goes to the window's status line.
 */
#include "ui/WindowProgram.h"

#include "../QtPrinters.h"
#include "../TestFiles.h"
#include "SampleGenerator.h"
#include "cli/CommandLine.h"
#include "net/TcpListener.h"
#include "ui/CaptionFrame.h"
#include "ui/MainWindow.h"
#include "ui/TcpPanel.h"
#include "ui/WindowSession.h"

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
    writeFile(recording, samples::kissRecording(samples::makePass(3)));
    // A second settings file that differs from conf.ini in all three keys, so each expectation
    // shows which file was used.
    writeFile(dir.filePath("other.ini"), "IMAGE_PATH=/shots/\nSCREENSHOT=no\nTCP_ADDRESS=127.0.0.1\n");
    // Found only because it lies in the folder passed as the program folder; it sets no
    // IMAGE_PATH, so the first case expects that folder with a trailing slash.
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
        // Loading the recording runs through the event loop, so the test polls events until the
        // expected count arrives or ten seconds pass; with no recording the loop ends at once.
        while (program.session().store.count() < c.records && waited.elapsed() < 10000)
            QCoreApplication::processEvents();
        EXPECT_EQ(program.session().imagePath, c.imagePath);
        // isVisibleTo is asked instead of isVisible because the window is never shown here.
        EXPECT_EQ(program.window().screenshotButton()->isVisibleTo(&program.window()), c.screenshotShown);
        TcpListener& listener = *program.tcpPanel().listener();
        EXPECT_EQ(listener.state() == SocketState::Listening, c.listening);
        if (c.listening) {
            EXPECT_EQ(listener.listenAddress(), QHostAddress(QHostAddress::LocalHost));
        }
        EXPECT_TRUE(program.notes().isEmpty()) << program.notes().join('\n').toStdString(); // no limits.ini: no word
        EXPECT_EQ(program.session().store.count(), c.records);
        // With no recording on the command line the session keeps no current path at all.
        EXPECT_EQ(program.session().currentPath, c.records ? recording : QString());
        if (c.records) {
            // A loaded recording puts a field's name and unit into the chart frame's caption.
            EXPECT_EQ(program.window().chartFrame()->caption(), "Boost Conv Volt #1 (V)");
        }
    }
}

// A settings file that is not read is named once, and the window starts with the defaults.
TEST(WindowProgram, SettingsFilesThatAreNotReadAreNamedAndTheDefaultsApply)
{
#ifndef Q_OS_UNIX
    // The test reads /dev/zero as a limits file, which only Unix systems offer.
    GTEST_SKIP() << "/dev/zero";
#else
    QTemporaryDir dir;
    const QString big = dir.filePath("big.ini");
    // The first line alone leaves the file 14 bytes over 1 MiB (1 << 20 = 1048576 '#' characters),
    // so its SCREENSHOT=NO must not take effect.
    writeFile(big, "SCREENSHOT=NO\n" + QByteArray(1 << 20, '#'));
    // /dev/zero can be opened but is not a regular file, which gives the second kind of note.
    const CommandLine line = parseCommandLine({"tavrik-decoder", "--config", big, "--limits", "/dev/zero"});
    ASSERT_EQ(line.mode, CommandLine::Mode::Window) << line.message.toStdString();
    WindowProgram program(line, dir.path());
    const QStringList notes{big + " is larger than 1 MiB, too large for a settings file; its settings are not used",
                            "/dev/zero is not a regular file; no limits are used"};
    EXPECT_EQ(program.notes(), notes);
    // With two notes the status line shows the first and counts the rest.
    EXPECT_EQ(program.window().statusLine()->text(), notes[0] + " (and 1 more)");
    EXPECT_EQ(program.session().imagePath, dir.path() + "/");
    // The button stays visible because the oversized file's SCREENSHOT=NO was dropped with the
    // rest of it.
    EXPECT_TRUE(program.window().screenshotButton()->isVisibleTo(&program.window()));
#endif
}

// A TCP_ADDRESS that is not a full literal address is named, and the listener keeps to loopback;
// every interface is what was asked for, but pointed out once the listener listens.
TEST(WindowProgram, TcpAddressIsCheckedStrictlyAndEveryInterfaceIsPointedOut)
{
    QTemporaryDir dir;
    const struct
    {
        const char* setting;
        QHostAddress address;
        QString note;
    } cases[] = {
        {"TCP_ADDRESS=0", QHostAddress(QHostAddress::LocalHost),
         "TCP_ADDRESS \"0\" is not an IPv4 address written in full, an IPv6 address or localhost; the TCP listener "
         "listens on 127.0.0.1 instead"},
        {"TCP_ADDRESS=127.1\x1b[2J", QHostAddress(QHostAddress::LocalHost),
         "TCP_ADDRESS \"127.1\\u001b[2J\" is not an IPv4 address written in full, an IPv6 address or localhost; the "
         "TCP listener listens on 127.0.0.1 instead"},
        {"TCP_ADDRESS=0.0.0.0", QHostAddress(QHostAddress::AnyIPv4),
         "listening on every interface (TCP_ADDRESS 0.0.0.0, port %1): any computer that can reach this one may "
         "connect to the TCP listener"},
        {"TCP_ADDRESS=127.0.0.1", QHostAddress(QHostAddress::LocalHost), QString()},
    };
    for (const auto& c : cases) {
        const QString config = writeFile(dir.filePath("conf.ini"), c.setting);
        const CommandLine line = parseCommandLine({"tavrik-decoder", "--config", config, "--tcp-server"});
        WindowProgram program(line, dir.path());
        TcpListener& listener = *program.tcpPanel().listener();
        // Port 0 lets the system pick a free port, so the four cases cannot clash with each other
        // or with other programs; boundPort() reports the port chosen.
        listener.setPort(0);
        program.start();
        ASSERT_EQ(listener.state(), SocketState::Listening)
            << c.setting << ": " << listener.errorString().toStdString();
        EXPECT_EQ(listener.listenAddress(), c.address) << c.setting;
        const QStringList notes = c.note.isEmpty()
                                      ? QStringList()
                                      : QStringList{c.note.contains("%1") ? c.note.arg(listener.boundPort()) : c.note};
        EXPECT_EQ(program.notes(), notes) << c.setting;
        if (!notes.isEmpty()) {
            EXPECT_EQ(program.window().statusLine()->text(), notes.first()) << c.setting;
        }
    }
}
