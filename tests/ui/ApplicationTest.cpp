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
    writeFile(dir.filePath("other.ini"), "IMAGE_PATH=/shots/\nSCREENSHOT=no\nTCP_ADDRESS=127.0.0.1\n");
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
        while (program.session().store.count() < c.records && waited.elapsed() < 10000)
            QCoreApplication::processEvents();
        EXPECT_EQ(program.session().imagePath, c.imagePath);
        EXPECT_EQ(program.window().screenshotButton()->isVisibleTo(&program.window()), c.screenshotShown);
        TcpListener& listener = *program.tcpPanel().listener();
        EXPECT_EQ(listener.state() == SocketState::Listening, c.listening);
        if (c.listening) {
            EXPECT_EQ(listener.listenAddress(), QHostAddress(QHostAddress::LocalHost));
        }
        EXPECT_EQ(program.session().store.count(), c.records);
        EXPECT_EQ(program.session().currentPath, c.records ? recording : QString());
        if (c.records) {
            EXPECT_EQ(program.window().chartFrame()->caption(), "Boost Conv Volt #1 (V)");
        }
    }
}
