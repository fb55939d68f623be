#include "output/Destination.h"

#include "../QtPrinters.h"
#include "../TestFiles.h"
#include "SampleGenerator.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#ifdef Q_OS_UNIX
#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#endif

using namespace tavrik;
using tavrik::test::readFile;
using tavrik::test::writeFile;

namespace {

QStringList entries(const QTemporaryDir& dir)
{
    return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

} // namespace

// A recording is only ever appended to a file that loading reads back as KISS: never to a text log,
// a SatNOGS export or a name that would be read as one, and never to a FIFO or device, which is
// refused without being opened (a FIFO without a reader would block).
TEST(Destination, RecordingTakesANewOrEmptyFileOrAKissRecordingOnly)
{
    QTemporaryDir dir;
    const auto pass = samples::makePass(2);
    writeFile(dir, "pass.kss", samples::kissRecording(pass));
    writeFile(dir, "empty.kss", "");
    writeFile(dir, "log.txt", samples::grSatellitesLog(pass));
    writeFile(dir, "frames.csv", samples::satnogsExport(pass));
    writeFile(dir, "text.kss", samples::grSatellitesLog(pass));
    QDir(dir.path()).mkdir("folder.kss");
#ifdef Q_OS_UNIX
    ASSERT_EQ(::mkfifo(QFile::encodeName(dir.filePath("fifo.kss")).constData(), 0600), 0);
#endif
    const struct
    {
        QString path;
        const char* problem; // nullptr: recorded to
    } cases[] = {
        {dir.filePath("new.kss"), nullptr},
        {dir.filePath("pass.kss"), nullptr},
        {dir.filePath("empty.kss"), nullptr},
        {dir.filePath("pass.txt"), "is not recorded to: a .txt file is read as a text log or a SatNOGS export"},
        {dir.filePath("log.txt"), "is not recorded to: a .txt file"},
        {dir.filePath("frames.csv"), "is not recorded to: a .csv file"},
        {dir.filePath("pass.LOG"), "is not recorded to: a .log file"},
        {dir.filePath("text.kss"), "is not recorded to: it holds something other than a KISS recording"},
        {dir.filePath("folder.kss"), "cannot be written: it is a folder"},
#ifdef Q_OS_UNIX
        {dir.filePath("fifo.kss"), "is not a regular file"},
        {"/dev/null", "is not a regular file"},
#endif
    };
    // Read only where reading cannot block.
    auto contents = [](const QString& path) { return QFileInfo(path).isFile() ? readFile(path) : QByteArray(); };
    for (const auto& c : cases) {
        const QByteArray before = contents(c.path);
        Destination recording(c.path, WriteMode::Append);
        const bool opened = recording.open();
        EXPECT_EQ(opened, c.problem == nullptr) << c.path.toStdString();
        if (c.problem) {
            EXPECT_TRUE(recording.error().contains(c.problem)) << recording.error().toStdString();
        }
        recording.finish();
        EXPECT_EQ(contents(c.path), before) << c.path.toStdString();
    }
    EXPECT_FALSE(QFile::exists(dir.filePath("pass.txt")));
}

// A live run opens everything before it empties anything: when one destination cannot be opened,
// existing files keep their bytes and files made for the run are gone.
TEST(Destination, ARunThatCannotStartLeavesEveryFileAsItWas)
{
    QTemporaryDir dir;
    const QString important = writeFile(dir, "important.json", "keep me\n");
    Destination json(important, WriteMode::Grow);
    Destination csv(dir.filePath("new.csv"), WriteMode::Grow);
    Destination recording(dir.filePath("missing/x.kss"), WriteMode::Append);
    Destination* all[] = {&json, &csv, &recording};
    const std::optional<QString> problem = openAll(all, {});
    ASSERT_TRUE(problem.has_value());
    EXPECT_EQ(*problem, dir.filePath("missing/x.kss") + " cannot be written: no such file or directory");
    EXPECT_EQ(readFile(important), "keep me\n");
    EXPECT_EQ(entries(dir), QStringList{"important.json"});

    // Once all open, a Grow file starts empty.
    Destination again(important, WriteMode::Grow);
    Destination* one[] = {&again};
    ASSERT_FALSE(openAll(one, {}));
    again.write("{}\n");
    EXPECT_TRUE(again.finish());
    EXPECT_EQ(readFile(important), "{}\n");
}

// No file the run reads, under any name, is written; nor a file another program is writing (on
// Linux, where the system tells).
TEST(Destination, ReadFilesAndFilesBeingWrittenAreNeverReplaced)
{
    QTemporaryDir dir;
    const QString input = writeFile(dir, "frames.csv", "2017-12-17 04:40:02|C0FFEE\n");
    const QString recording = writeFile(dir, "rec.kss", "\xC0");
    const QString link = dir.filePath("link.csv");
    ASSERT_TRUE(QFile::link(input, link));
    const QString archive = writeFile(dir, "mission.db", "SQLite format 3");
    const QString archiveLink = dir.filePath("mission-link.db");
    ASSERT_TRUE(QFile::link(archive, archiveLink));
    const ReadFiles readFiles{{input}, recording, archive};
    EXPECT_EQ(saveFile(link, "x", readFiles), link + " is an input file and is never written");
    EXPECT_EQ(saveFile(recording, "x", readFiles), recording + " is the recording and is never written as an export");
    EXPECT_EQ(saveFile(archiveLink, "x", readFiles), archiveLink + " is the archive and is never written as an export");
    Destination recordingOverArchive(archiveLink, WriteMode::Append);
    EXPECT_FALSE(recordingOverArchive.open(readFiles));
    EXPECT_EQ(readFile(input), "2017-12-17 04:40:02|C0FFEE\n");
    EXPECT_EQ(readFile(archive), "SQLite format 3");

#ifdef Q_OS_LINUX
    {
        QFile writer(recording);
        ASSERT_TRUE(writer.open(QIODevice::WriteOnly | QIODevice::Append));
        EXPECT_EQ(saveFile(recording, "x", {}),
                  recording + " is being written by another program and is left as it is");
    }
    EXPECT_EQ(readFile(recording), "\xC0");
#endif
    EXPECT_FALSE(saveFile(recording, "x", {}));
    EXPECT_EQ(readFile(recording), "x");
}

#ifdef Q_OS_UNIX
// A live file that hits a write error (here the file size limit of ulimit -f, as a full disk
// would) ends at its last whole record, and says why.
TEST(Destination, ALiveFileEndsAtItsLastWholeRecordWhenAWriteFails)
{
    QTemporaryDir dir;
    const QByteArray record = QByteArray(99, 'x') + '\n';
    for (WriteMode mode : {WriteMode::Grow, WriteMode::Append}) {
        const QString path = dir.filePath(mode == WriteMode::Grow ? "live.jsonl" : "live.kss");
        Destination live(path, mode);
        ASSERT_TRUE(live.open());
        const auto previous = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit{};
        ::getrlimit(RLIMIT_FSIZE, &limit);
        const rlimit small{450, limit.rlim_max};
        ::setrlimit(RLIMIT_FSIZE, &small);
        int whole = 0;
        for (int i = 0; i < 10 && live.ok(); ++i) {
            live.write(record);
            whole += live.endPiece() ? 1 : 0;
        }
        ::setrlimit(RLIMIT_FSIZE, &limit);
        std::signal(SIGXFSZ, previous);

        EXPECT_EQ(whole, 4);
        EXPECT_EQ(readFile(path), record.repeated(4));
        EXPECT_FALSE(live.finish());
        EXPECT_EQ(live.error(), path + " cannot be written: file too large");
    }
}
#endif
