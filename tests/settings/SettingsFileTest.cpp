#include "settings/SettingsFile.h"

#include "../QtPrinters.h"
#include "../TestFiles.h"
#include "settings/Limits.h"
#include "settings/ProgramFiles.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <list>
#include <thread>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

using namespace tavrik;
using tavrik::test::writeFile;

namespace {

// Good settings for both files: conf.ini takes the first line, limits.ini the second, and each
// ignores or names the other's line.
const QByteArray Settings = "SCREENSHOT=NO\n24 = 1 2 3 4\n";

#ifdef Q_OS_UNIX
// A FIFO whose writer waits to hand over Settings: whoever opens it for reading gets them. Once
// the test is done, the writer is let go whether or not anybody opened the FIFO.
class WaitingFifo
{
public:
    explicit WaitingFifo(const QString& path) : m_path(QFile::encodeName(path))
    {
        EXPECT_EQ(::mkfifo(m_path.constData(), 0600), 0);
        m_writer = std::thread([this] {
            const int fd = ::open(m_path.constData(), O_WRONLY);
            if (fd >= 0) {
                EXPECT_EQ(::write(fd, Settings.constData(), size_t(Settings.size())), Settings.size());
                ::close(fd);
            }
        });
    }
    ~WaitingFifo()
    {
        // A reader that does not wait for data is enough for the writer's open to return.
        const int fd = ::open(m_path.constData(), O_RDONLY | O_NONBLOCK);
        m_writer.join();
        if (fd >= 0)
            ::close(fd);
    }

private:
    QByteArray m_path;
    std::thread m_writer;
};
#endif

} // namespace

// Both settings files go through one reader: a FIFO, a device, a folder or a file beyond 1 MiB is
// named and not read, so the settings keep their defaults, and a missing file is named only when
// it was asked for by name.
TEST(SettingsFiles, OnlySmallRegularFilesAreReadAndAnyOtherIsNamed)
{
    QTemporaryDir dir;
    const QByteArray padding(MaxSettingsFileSize - Settings.size(), '#');
#ifdef Q_OS_UNIX
    std::list<WaitingFifo> fifos;
#endif
    const struct
    {
        const char* what;
        std::function<QString(const QString& path)> make;
        const char* problem; // nullptr: read
        bool missing;
    } cases[] = {
        {"1 MiB", [&](const QString& path) { return writeFile(path, Settings + padding); }, nullptr, false},
        {"1 MiB and a byte", [&](const QString& path) { return writeFile(path, Settings + padding + "#"); },
         " is larger than 1 MiB, too large for a settings file", false},
        {"a folder",
         [&](const QString& path) {
             QDir().mkpath(path);
             return path;
         },
         " cannot be read: it is a folder", false},
        {"nothing there", [&](const QString& path) { return path; }, " cannot be read: no such file or directory",
         true},
#ifdef Q_OS_UNIX
        {"a FIFO with settings waiting",
         [&](const QString& path) {
             fifos.emplace_back(path);
             return path;
         },
         " is not a regular file", false},
        {"/dev/zero", [&](const QString&) { return QStringLiteral("/dev/zero"); }, " is not a regular file", false},
#endif
    };
    int n = 0;
    for (const auto& c : cases) {
        for (bool mustExist : {true, false}) {
            // A file read as a configuration, and one read as limits.
            const QString config = c.make(dir.filePath(QStringLiteral("conf%1.ini").arg(++n)));
            const LoadedConfig loaded = loadConfigFiles({config}, "/prog", mustExist);
            const QString limitsPath = c.make(dir.filePath(QStringLiteral("limits%1.ini").arg(++n)));
            const LimitsFile limits = readLimitsFile(limitsPath, mustExist);
#ifdef Q_OS_UNIX
            fifos.clear();
#endif
            if (!c.problem) {
                EXPECT_EQ(loaded.config.screenshotButton, false) << c.what;
                EXPECT_TRUE(loaded.problems.isEmpty()) << c.what;
                EXPECT_TRUE(limits.limits.field(24).has_value()) << c.what;
                EXPECT_EQ(limits.problems, QStringList{limitsPath + " line 1: unknown field \"SCREENSHOT\""});
                continue;
            }
            EXPECT_FALSE(loaded.config.screenshotButton.has_value()) << c.what;
            EXPECT_EQ(loaded.config.imagePath, QDir::toNativeSeparators("/prog/")) << c.what;
            EXPECT_TRUE(limits.limits.isEmpty()) << c.what;
            if (c.missing && !mustExist) {
                EXPECT_TRUE(loaded.problems.isEmpty()) << c.what;
                EXPECT_TRUE(limits.problems.isEmpty()) << c.what;
                continue;
            }
            EXPECT_EQ(loaded.problems, QStringList{config + c.problem + "; its settings are not used"}) << c.what;
            EXPECT_EQ(limits.problems, QStringList{limitsPath + c.problem + "; no limits are used"}) << c.what;
            EXPECT_EQ(limits.problemCount, 1) << c.what;
        }
    }
}

// What a message quotes from a file is one short line of printable ASCII, and a file of many bad
// lines is reported in a few.
TEST(SettingsFiles, MessagesQuoteTheFileEscapedAndShortAndNameFewBadLines)
{
    QTemporaryDir dir;
    QByteArray text = "\x1b[31mWarp\tCore\x07 = 1 2 3 4\n" + QByteArray(300, 'x') + " = 1 2 3 4\n" +
                      "Batt Voltage = 7 \xff\xfe 8.6 8.8\r\n" + "\xc3\xa9t\xc3\xa9 = 1 2 3 4\n";
    for (int i = 0; i < 20; ++i)
        text += "\x1b]0;title\x07\n";
    const QString path = writeFile(dir, "limits.ini", text);
    const LimitsFile file = readLimitsFile(path, true);
    ASSERT_EQ(file.problems.size(), MaxReportedProblems + 1);
    EXPECT_EQ(file.problemCount, 24);
    EXPECT_EQ(file.problems[0], path + " line 1: unknown field \"\\u001b[31mWarp Core\\u0007\"");
    EXPECT_EQ(file.problems[1], path + " line 2: unknown field \"" + QString(79, 'x') + QChar(0x2026) + "\"");
    EXPECT_EQ(file.problems[2], path + " line 3: \"\\ufffd\\ufffd\" is not a number");
    EXPECT_EQ(file.problems[3], path + " line 4: unknown field \"\\u00e9t\\u00e9\"");
    EXPECT_EQ(file.problems[4], path + " line 5: expected \"field = red-low yellow-low yellow-high red-high\"");
    EXPECT_EQ(file.problems[10], path + " " + QChar(0x2026) + " and 14 more bad lines");

    // An escape is never cut in two, and a piece that fits is left whole.
    EXPECT_EQ(quotedSettingText(QString(78, 'a') + "\n"), QString(78, 'a') + "\\n");
    EXPECT_EQ(quotedSettingText(QString(78, 'a') + "\nb"), QString(78, 'a') + QChar(0x2026));
    EXPECT_EQ(quotedSettingText(QString(80, 'a')), QString(80, 'a'));
}
