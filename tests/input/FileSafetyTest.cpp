/*
 * Checks the guards around reading and writing files. loadKissFile refuses anything that is not a
 * regular, readable file within MaxRecordingSize, with a message naming the path and reason.
 * sameFile matches one file under other spellings and links. displayPath escapes characters that
 * would break a message line. ReplacingFile and saveFile replace a file in place without leaving a
 * temporary.
 */
#include "input/FileSafety.h"

#include "../QtPrinters.h"
#include "../TestFiles.h"
#include "Unprivileged.h"
#include "input/KissReader.h"
#include "input/ReaderState.h"
#include "input/RecordingFiles.h"
#include "output/Destination.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

using namespace tavrik;
using tavrik::test::readFile;
using tavrik::test::writeFile;
using namespace tavrik::testing;

#ifdef Q_OS_UNIX
// Each case must fail before anything is read, with the exact message.
TEST(FileSafety, OnlyRegularFilesAreReadAndNothingElseIsOpened)
{
    QTemporaryDir dir;
    const QString fifo = dir.filePath("pass.kss");
    // Made with owner read and write only; no process ever opens its writing end.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString folder = dir.filePath("folder.kss");
    ASSERT_TRUE(QDir().mkdir(folder));
    const struct
    {
        QString path;
        QString error;
    } cases[] = {
        // A FIFO without a writer would block the open, and /dev/zero never ends.
        {fifo, fifo + " is not a regular file"},
        {"/dev/zero", "/dev/zero is not a regular file"},
        {folder, folder + " cannot be read: it is a folder"},
        {dir.filePath("missing.kss"), dir.filePath("missing.kss") + " cannot be read: no such file or directory"},
    };
    for (const auto& c : cases) {
        ReaderState session(QLocale::c());
        const LoadResult kiss = loadKissFile(c.path, session, session.storeSink, {});
        EXPECT_FALSE(kiss.ok) << c.path.toStdString();
        EXPECT_EQ(kiss.error, c.error);
    }
    // Two FENDs hold no frame, yet this regular file loads without error.
    const QString regular = writeFile(dir, "ok.kss", "\xC0\xC0");
    ReaderState session(QLocale::c());
    const LoadResult kiss = loadKissFile(regular, session, session.storeSink, {});
    EXPECT_TRUE(kiss.ok) << kiss.error.toStdString();
    EXPECT_EQ(kiss.error, QString());
}

// A privileged user can read a file whatever its permission bits, so the check runs again without
// privileges.
TEST(FileSafety, UnreadableRecordingNamesTheReason)
{
    if (rerunAsUnprivilegedUser())
        return;
    QTemporaryDir dir;
    const QString path = writeFile(dir, "pass.kss", "\xC0\xC0");
    // Write permission only for the owner, so opening for reading fails with permission denied.
    QFile::setPermissions(path, QFileDevice::WriteOwner);
    ReaderState session(QLocale::c());
    EXPECT_EQ(loadKissFile(path, session, session.storeSink, {}).error, path + " cannot be read: permission denied");
}
#endif

TEST(FileSafety, SameFileUnderEveryName)
{
    QTemporaryDir dir;
    const QString pass = writeFile(dir, "pass.kss", "beacons");
    const QString other = writeFile(dir, "other.kss", "beacons");
    // The /./ spelling names the same file, so a text comparison of paths would not be enough.
    EXPECT_TRUE(sameFile(pass, dir.path() + "/./pass.kss"));
    EXPECT_FALSE(sameFile(pass, other)); // same size and contents, another file
    EXPECT_FALSE(sameFile(pass, dir.filePath("missing.csv")));
    ASSERT_TRUE(QFile::link(pass, dir.filePath("symlink.csv")));
    // A symlink and its target count as one file, in either argument order.
    EXPECT_TRUE(sameFile(dir.filePath("symlink.csv"), pass));
#ifdef Q_OS_UNIX
    // A hard link is a second name for the same file, not a copy.
    ASSERT_EQ(::link(QFile::encodeName(pass).constData(), QFile::encodeName(dir.filePath("hardlink.csv")).constData()),
              0);
    EXPECT_TRUE(sameFile(dir.filePath("hardlink.csv"), pass));
#endif
}

TEST(FileSafety, MessagesShowEveryPathOnOneLine)
{
    EXPECT_EQ(displayPath("/rec/pass 1.kss"), "/rec/pass 1.kss");
    // A newline in a name is written as backslash n, so every message stays on one line.
    EXPECT_EQ(displayPath("/rec/a\nb.kss"), "/rec/a\\nb.kss");
    EXPECT_EQ(displayPath(QStringLiteral("/rec/a\tb\u00e4\ufffd.kss")),
              QStringLiteral("/rec/a\\u0009b\u00e4\\ufffd.kss"));
}

TEST(FileSafety, RecordingBeyondTheSizeLimitIsRefused)
{
    // A sparse file costs no disk.
    QTemporaryDir dir;
    const QString path = dir.filePath("huge.kss");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // One byte over the limit; resize makes the file sparse.
    ASSERT_TRUE(file.resize(MaxRecordingSize + 1));
    file.close();
    ReaderState session(QLocale::c());
    const LoadResult kiss = loadKissFile(path, session, session.storeSink, {});
    EXPECT_FALSE(kiss.ok);
    EXPECT_EQ(kiss.error, path + " is too large to be a recording");
    // The size check comes before any reading, so no beacon is taken.
    EXPECT_EQ(kiss.beacons, 0);
}

TEST(FileSafety, ReplacedFileKeepsItsLinkAndPermissionsAndNoTemporaryStays)
{
    QTemporaryDir dir;
    const QString target = writeFile(dir, "target.csv", "old");
    const auto permissions = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup;
    QFile::setPermissions(target, permissions);
    const QString link = dir.filePath("link.csv");
    ASSERT_TRUE(QFile::link(target, link));
    {
        // Destroyed without commit, so the half-written text must never reach the target.
        ReplacingFile dropped(link); // never committed
        ASSERT_TRUE(dropped.open());
        dropped.device()->write("half");
    }
    EXPECT_EQ(readFile(target), "old");
    // Saving through the link; the result tests false when the save reports no error.
    ASSERT_FALSE(saveFile(link, "new", {}));
    // The link stays a link to the same target instead of being replaced by a regular file.
    EXPECT_EQ(QFileInfo(link).symLinkTarget(), target);
    EXPECT_EQ(readFile(target), "new");
    // The mask keeps the owner, group and other permission bits and drops Qt's user bits, which
    // depend on who runs the test.
    EXPECT_EQ(QFile::permissions(target) & 0x7077, permissions);
    // Hidden and System are listed so a leftover temporary or a dangling link would show.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System),
              (QStringList{"link.csv", "target.csv"}));
}
