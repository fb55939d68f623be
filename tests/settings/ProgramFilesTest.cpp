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

TEST(ProgramFiles, ModulesAreLookedForBesideTheProgramThenInTheInstalledLayout)
{
    EXPECT_EQ(moduleCandidates("/opt/tavrik/bin", WindowModule),
              (QStringList{"/opt/tavrik/bin/tavrik_window", "/opt/tavrik/lib/tavrik-decoder/tavrik_window"}));
    EXPECT_EQ(moduleCandidates("/opt/tavrik/bin", LiveModule),
              (QStringList{"/opt/tavrik/bin/tavrik_live", "/opt/tavrik/lib/tavrik-decoder/tavrik_live"}));
}

TEST(ProgramFiles, InstalledProgramIsKnownByItsFolders)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const QDir dir(root.path());
    // A build tree: the module beside the program.
    ASSERT_TRUE(dir.mkpath("build/app"));
    writeFile(dir.filePath("build/app/tavrik_window.so"), "");
    // A build tree without the window: only the live module beside the program.
    ASSERT_TRUE(dir.mkpath("core/app"));
    writeFile(dir.filePath("core/app/tavrik_live.so"), "");
    // An installed program, and a bin folder with neither.
    ASSERT_TRUE(dir.mkpath("usr/bin") && dir.mkpath("usr/lib/tavrik-decoder"));
    ASSERT_TRUE(dir.mkpath("bare/bin"));

    EXPECT_FALSE(isInstalledProgram(dir.filePath("build/app")));
    EXPECT_FALSE(isInstalledProgram(dir.filePath("core/app")));
    EXPECT_TRUE(isInstalledProgram(dir.filePath("usr/bin")));
    EXPECT_FALSE(isInstalledProgram(dir.filePath("bare/bin")));
}

TEST(ProgramFiles, ConfigFilesBesideTheProgramThenTheUsersForAnInstalledProgram)
{
    const QString bin = "/usr/bin";
    const QString home = "/home/op/.config";
    EXPECT_EQ(configFiles(bin, false, home), QStringList{"/usr/bin/conf.ini"});
    EXPECT_EQ(configFiles(bin, true, home),
              (QStringList{"/usr/bin/conf.ini", "/home/op/.config/tavrik-decoder/conf.ini"}));
    EXPECT_EQ(configFiles(bin, true, QString()), QStringList{"/usr/bin/conf.ini"});
    EXPECT_EQ(configFiles(bin, true, home, "/tmp/mine.ini"), QStringList{"/tmp/mine.ini"});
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

    EXPECT_EQ(defaultImageFolder("/usr/bin", true, "/home/op/Pictures"), "/home/op/Pictures");
    EXPECT_EQ(defaultImageFolder("/work/build/app", false, "/home/op/Pictures"), "/work/build/app");
}

// Started through a link in another folder, the program looks for its window beside its own file
// and in the installed layout around it, never beside the link.
TEST(ProgramFiles, ProgramStartedThroughALinkLooksForItsWindowFromItsRealFolder)
{
#if !defined(Q_OS_UNIX)
    GTEST_SKIP() << "symbolic links";
#elif !defined(TAVRIK_WITH_GUI)
    GTEST_SKIP() << "a build without the window looks for none";
#else
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const QDir dir(root.path());
    ASSERT_TRUE(dir.mkpath("prefix/bin") && dir.mkpath("prefix/lib/tavrik-decoder") && dir.mkpath("links"));
    const QString program = dir.filePath("prefix/bin/tavrik-decoder");
    ASSERT_TRUE(QFile::copy(TAVRIK_DECODER, program));
    ASSERT_TRUE(QFile::link(program, dir.filePath("links/tavrik-decoder")));

    QProcess process;
    process.setWorkingDirectory(dir.filePath("links"));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    process.setProcessEnvironment(environment);
    process.start(dir.filePath("links/tavrik-decoder"), {});
    ASSERT_TRUE(process.waitForFinished(30000));
    const QString err = QString::fromLocal8Bit(process.readAllStandardError());
    EXPECT_EQ(process.exitCode(), 1);
    EXPECT_TRUE(err.contains(dir.filePath("prefix/bin/tavrik_window"))) << err.toStdString();
    EXPECT_TRUE(err.contains(dir.filePath("prefix/lib/tavrik-decoder/tavrik_window"))) << err.toStdString();
    EXPECT_FALSE(err.contains(dir.filePath("links/tavrik_window"))) << err.toStdString();
#endif
}

// Without a display the window is not tried: the program says how to decode without it. A display
// or a platform of Qt's in the environment lets the start go on, here to the module it looks for.
TEST(ProgramFiles, WithoutADisplayTheProgramPointsToTheExports)
{
#if !defined(Q_OS_LINUX)
    GTEST_SKIP() << "a display from the environment is a matter of X11 and Wayland";
#elif !defined(TAVRIK_WITH_GUI)
    GTEST_SKIP() << "a build without the window opens none";
#else
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    // The program alone, without its window module, so a start that gets past the check ends at once.
    const QString program = root.filePath("tavrik-decoder");
    ASSERT_TRUE(QFile::copy(TAVRIK_DECODER, program));
    const struct
    {
        const char* name; // one variable set, or nullptr for none
        const char* value;
        int exitCode;
        const char* err;
    } cases[] = {
        {nullptr, nullptr, 2,
         "No display to open the window on. Decode without it with --csv, --json, --hexdump or --influx; see "
         "'tavrik-decoder --help'.\n"},
        {"DISPLAY", "", 2, "No display to open the window on."},
        {"QT_QPA_PLATFORM", "offscreen", 1, "The window cannot be opened:"},
        {"DISPLAY", ":0", 1, "The window cannot be opened:"},
        {"WAYLAND_DISPLAY", "wayland-0", 1, "The window cannot be opened:"},
    };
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
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit) << what.toStdString();
        EXPECT_EQ(process.exitCode(), c.exitCode) << what.toStdString();
        EXPECT_TRUE(err.startsWith(c.err)) << what.toStdString() << ": " << err.toStdString();
    }
#endif
}
