#include "settings/ProgramFiles.h"

#include "../QtPrinters.h"
#include "../TestFiles.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace tavrik;
using tavrik::test::writeFile;

// One rule for a build tree and an installed program: conf.ini beside the program, then the user's.
TEST(ProgramFiles, ConfigFilesBesideTheProgramThenTheUsers)
{
    const QString bin = "/usr/bin";
    const QString home = "/home/op/.config";
    EXPECT_EQ(configFiles(bin, home), (QStringList{"/usr/bin/conf.ini", "/home/op/.config/tavrik-decoder/conf.ini"}));
    EXPECT_EQ(configFiles(bin, QString()), QStringList{"/usr/bin/conf.ini"});
    EXPECT_EQ(configFiles(bin, home, "/tmp/mine.ini"), QStringList{"/tmp/mine.ini"});
}

TEST(ProgramFiles, TheUsersFileWinsKeyByKeyAndMissingFilesAreSkipped)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const QString beside = root.filePath("conf.ini");
    const QString users = root.filePath("user.ini");
    writeFile(beside, "SCREENSHOT=NO\r\nIMAGE_PATH=/srv/shots/\r\nTCP_ADDRESS=0.0.0.0\r\n");
    writeFile(users, "IMAGE_PATH=/home/op/shots/\n");

    const Config both = loadConfigFiles({beside, root.filePath("missing.ini"), users}, "/home/op/Pictures").config;
    EXPECT_EQ(both.imagePath, "/home/op/shots/");
    EXPECT_EQ(both.screenshotButton, false);
    EXPECT_EQ(both.tcpAddress, "0.0.0.0");

    const LoadedConfig none = loadConfigFiles({root.filePath("missing.ini")}, "/home/op/Pictures");
    EXPECT_EQ(none.config.imagePath, QDir::toNativeSeparators("/home/op/Pictures/"));
    EXPECT_FALSE(none.config.screenshotButton.has_value());
    EXPECT_TRUE(none.problems.isEmpty()); // a file that is not there has nothing to say

    // Screenshots go beside the program where the user may write, else to the Pictures folder.
    EXPECT_EQ(defaultImageFolder(root.path(), "/home/op/Pictures"), root.path());
    EXPECT_EQ(defaultImageFolder(root.filePath("missing"), "/home/op/Pictures"), "/home/op/Pictures");
}

// Without a display the window is not tried: the program says how to decode without it. A display
// or a platform of Qt's in the environment lets the start go on, here to Qt, which finds no such
// display or platform.
TEST(ProgramFiles, WithoutADisplayTheProgramPointsToTheExports)
{
#if !defined(Q_OS_LINUX)
    GTEST_SKIP() << "a display from the environment is a matter of X11 and Wayland";
#elif !defined(TAVRIK_WITH_GUI)
    GTEST_SKIP() << "a build without the window opens none";
#else
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const QString program = TAVRIK_DECODER;
    const struct
    {
        const char* name; // one variable set, or nullptr for none
        const char* value;
        bool refused;
    } cases[] = {
        {nullptr, nullptr, true},
        {"DISPLAY", "", true},
        {"QT_QPA_PLATFORM", "no-such-platform", false},
        {"DISPLAY", ":99", false},
        {"WAYLAND_DISPLAY", "no-such-wayland", false},
    };
    const QString message = "No display to open the window on. Decode without it with --csv, --json, --hexdump or "
                            "--influx; see 'tavrik-decoder --help'.\n";
    for (const auto& c : cases) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
            environment.remove(name);
        if (c.name)
            environment.insert(c.name, c.value);
        QProcess process;
        process.setProcessEnvironment(environment);
        process.start(program, {});
        ASSERT_TRUE(process.waitForFinished(30000));
        const QString err = QString::fromLocal8Bit(process.readAllStandardError());
        const QString what = QStringLiteral("%1=%2").arg(c.name ? c.name : "(none)", c.value ? c.value : "");
        if (c.refused) {
            EXPECT_EQ(process.exitStatus(), QProcess::NormalExit) << what.toStdString();
            EXPECT_EQ(process.exitCode(), 2) << what.toStdString();
            EXPECT_EQ(err, message) << what.toStdString();
        } else {
            EXPECT_FALSE(err.contains("No display")) << what.toStdString() << ": " << err.toStdString();
        }
    }
#endif
}
