/*
 * Tests of file loading. normalizeLineEnds may rewrite an LF-only gr-satellites log with CR LF
 * line ends, and the tests check when it does that and when it only reads a file and leaves it as
 * it is. Further tests check FileSelection's sorting, its file list per command and its limit on
 * selection text, then loadRecordings' file order, stopping at failures, error wording and format
 * detection, and finally that the bundled samples match the generator. Every file is made in a
 * QTemporaryDir. writeQuietFile moves a file's modification time 60 seconds back, because a file
 * written a moment ago is left unchanged. On Unix, stat checks inodes, symbolic links, owner,
 * group and mode bits.
 */
#include "../QtPrinters.h"
#include "../TestFiles.h"
#include "SampleGenerator.h"
#include "Unprivileged.h"
#include "input/FileSelection.h"
#include "input/LoadRecordings.h"
#include "input/ReaderState.h"
#include "input/TextLogFile.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#include <unistd.h>
#endif

using namespace tavrik;
using tavrik::test::readFile;
using tavrik::test::writeFile;
using namespace tavrik::testing;

namespace {

// A gr-satellites log with LF line ends, and the same with CR LF.
const QByteArray Log = "2017-12-17 04:40:02\npdu_length = 216\n0000: 00 54\n*********************************\n";
// The same log with every LF turned into CR LF: what a rewrite must leave on disk.
const QByteArray LogCrLf =
    "2017-12-17 04:40:02\r\npdu_length = 216\r\n0000: 00 54\r\n*********************************\r\n";

// A file last written long enough ago to be rewritten.
QString writeQuietFile(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes)
{
    // A file written just now counts as recent, so its modification time is moved a minute back
    // afterwards.
    const QString path = writeFile(dir, name, bytes);
    QFile file(path);
    // The file is opened only to set its time. It closes when `file` goes out of scope on return.
    file.open(QIODevice::ReadWrite);
    file.setFileTime(QDateTime::currentDateTimeUtc().addSecs(-60), QFileDevice::FileModificationTime);
    return path;
}

#ifdef Q_OS_UNIX
// stat's return value is ignored, and if the call fails the zeroed struct comes back.
struct ::stat statOf(const QString& path)
{
    struct ::stat st = {};
    ::stat(QFile::encodeName(path).constData(), &st);
    return st;
}
#endif

} // namespace

TEST(TextLogFile, OnlyRecognisedLogsWithoutAnyCrLfAreRewritten)
{
    QTemporaryDir dir;
    const struct
    {
        const char* name;
        QByteArray bytes;
        LineEnds outcome;
        QByteArray onDisk;
    } cases[] = {
        {"lf.txt", Log, LineEnds::Rewritten, LogCrLf},
        {"new-generation.txt", "pdu length =        216 bytes\n", LineEnds::Rewritten,
         "pdu length =        216 bytes\r\n"},
        {"closing-line-only.txt", "x\n*********************************\n", LineEnds::Rewritten,
         "x\r\n*********************************\r\n"},
        {"mixed.txt", "a\r\nb\nc\npdu_length = 216\n", LineEnds::Kept, "a\r\nb\nc\npdu_length = 216\n"},
        {"kiss.kss", QByteArray("\xC0\x00\n\x01\xC0", 5), LineEnds::NotALog, QByteArray("\xC0\x00\n\x01\xC0", 5)},
        {"nul.txt", QByteArray("pdu_length = 216\n\0b\n", 20), LineEnds::NotALog,
         QByteArray("pdu_length = 216\n\0b\n", 20)},
        {"one-line.txt", "no line end", LineEnds::Kept, "no line end"},
        // Opened through "All Files", or dropped: a script or a settings file is read, never written.
        {"run.sh", "#!/bin/sh\necho 'pdu_length'\n# ********************************* \n", LineEnds::NotALog,
         "#!/bin/sh\necho 'pdu_length'\n# ********************************* \n"},
        {"conf.ini", "IMAGE_PATH=/shots/\nSCREENSHOT=YES\n", LineEnds::NotALog, "IMAGE_PATH=/shots/\nSCREENSHOT=YES\n"},
        // Logs longer than the pieces they are read in: the only CR LF pair split between two
        // pieces, and a log rewritten piece by piece.
        {"split-pair.txt", QByteArray(65535, 'x') + "\r\n" + Log, LineEnds::Kept,
         QByteArray(65535, 'x') + "\r\n" + Log},
        {"long.txt", Log.repeated(3000), LineEnds::Rewritten, LogCrLf.repeated(3000)},
    };
    // Every case is checked for both the reported outcome and the bytes left on disk. Kept and
    // NotALog files must be unchanged byte for byte.
    for (const auto& c : cases) {
        const QString path = writeQuietFile(dir, c.name, c.bytes);
        // For example, "mixed.txt" holds one CR LF, so it is Kept even though its other lines end
        // in LF alone. "one-line.txt" has no line end at all and is Kept too.
        EXPECT_EQ(normalizeLineEnds(path), c.outcome) << c.name;
        EXPECT_EQ(readFile(path), c.onDisk) << c.name;
    }
}

TEST(TextLogFile, LogInUseOrJustWrittenIsLeftUnchanged)
{
    QTemporaryDir dir;
    // A recorder that holds the log open for writing, even if it has not written for hours.
    const QString open = writeQuietFile(dir, "open.txt", Log);
    {
        QFile recorder(open);
        // The recorder's handle stays open until the end of this block, so the log is in use while
        // normalizeLineEnds runs.
        ASSERT_TRUE(recorder.open(QIODevice::Append));
        EXPECT_EQ(normalizeLineEnds(open), LineEnds::LeftUnchanged);
        // What it writes next lands in the log on disk.
        recorder.write("2017-12-17 04:40:32\n");
    }
    // The appended line follows the original LF text, so the file the recorder held open is still
    // the file on disk.
    EXPECT_EQ(readFile(open), Log + "2017-12-17 04:40:32\n");

    // Written a moment ago.
    const QString recent = writeFile(dir, "recent.txt", Log);
    EXPECT_EQ(normalizeLineEnds(recent), LineEnds::LeftUnchanged);
    EXPECT_EQ(readFile(recent), Log);
}

#ifdef Q_OS_UNIX
TEST(TextLogFile, LinksAreNeverSplitOrReplaced)
{
    QTemporaryDir dir;
    const QString log = writeQuietFile(dir, "log.txt", Log);
    const QString second = dir.filePath("second-name.txt");
    // A second hard link gives the file a link count of 2, and such a file is left unchanged.
    ASSERT_EQ(::link(QFile::encodeName(log).constData(), QFile::encodeName(second).constData()), 0);
    EXPECT_EQ(normalizeLineEnds(log), LineEnds::LeftUnchanged);
    // Equal inodes show that both names still point to one file.
    EXPECT_EQ(statOf(log).st_ino, statOf(second).st_ino);
    EXPECT_EQ(readFile(second), Log);

    const QString target = writeQuietFile(dir, "target.txt", Log);
    const QString symlink = dir.filePath("symlink.txt");
    ASSERT_TRUE(QFile::link(target, symlink));
    // Going through a symbolic link, the link is not replaced and its target is not rewritten.
    EXPECT_EQ(normalizeLineEnds(symlink), LineEnds::LeftUnchanged);
    EXPECT_EQ(QFileInfo(symlink).symLinkTarget(), target);
    EXPECT_EQ(readFile(target), Log);
}

TEST(TextLogFile, RewriteKeepsOwnerGroupAndEveryModeBit)
{
    QTemporaryDir dir;
    const QString path = writeQuietFile(dir, "log.txt", Log);
    // As root, a log of another user stays that user's; otherwise the log is our own.
    const uid_t owner = isRoot() ? 65534 : ::geteuid();
    const gid_t group = isRoot() ? 65534 : ::getegid();
    ASSERT_EQ(::chown(QFile::encodeName(path).constData(), owner, group), 0);
    // 02640 is the set-group-ID bit plus rw-r-----. Masking with 07777 keeps the permission and
    // special bits for the comparison below.
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 02640), 0);
    ASSERT_EQ(normalizeLineEnds(path), LineEnds::Rewritten);
    EXPECT_EQ(readFile(path), LogCrLf);
    const struct ::stat st = statOf(path);
    EXPECT_EQ(st.st_uid, owner);
    EXPECT_EQ(st.st_gid, group);
    EXPECT_EQ(st.st_mode & 07777, 02640u);
}

TEST(TextLogFile, ReadOnlyLogOrFolderIsLeftAlone)
{
    // Root ignores file mode bits, so the read-only cases can only hold for an unprivileged user.
    // The test returns as soon as rerunAsUnprivilegedUser reports true.
    if (rerunAsUnprivilegedUser())
        return;
    QTemporaryDir dir;
    const QString readOnly = writeQuietFile(dir, "ro.txt", Log);
    // A file only its owner can read gives ReadOnly and stays as it was.
    QFile::setPermissions(readOnly, QFileDevice::ReadOwner);
    EXPECT_EQ(normalizeLineEnds(readOnly), LineEnds::ReadOnly);
    EXPECT_EQ(readFile(readOnly), Log);

    // A writable log in a folder where no temporary file can be made.
    QTemporaryDir closedDir;
    const QString inClosed = writeQuietFile(closedDir, "log.txt", Log);
    // The folder becomes r-x for its owner, so the log can still be written but no temporary file
    // can be created beside it.
    QFile::setPermissions(closedDir.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    EXPECT_EQ(normalizeLineEnds(inClosed), LineEnds::WriteFailed);
    EXPECT_EQ(readFile(inClosed), Log);
    // No temporary file, hidden or not, is left behind: only the log is there.
    EXPECT_EQ(QDir(closedDir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"log.txt"});
    // Write permission is given back so that QTemporaryDir can remove the folder.
    QFile::setPermissions(closedDir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}
#endif

TEST(FileSelection, SortedListTooManyFilesAndCancel)
{
    FileSelection selection;
    // Before any choice, cancelling gives an empty list.
    EXPECT_EQ(selection.filesAfterCancel(LoadCommand::Kiss), QStringList());
    ASSERT_EQ(selection.choose(LoadCommand::Kiss, {"/rec/b.kss", "/rec/A.kss", "/rec/c.kss"}),
              FileSelection::Outcome::Load);
    EXPECT_EQ(selection.files(), (QStringList{"/rec/A.kss", "/rec/b.kss", "/rec/c.kss"}));
    EXPECT_EQ(selection.filesAfterCancel(LoadCommand::Kiss), selection.files());
    // The list is kept per command, so cancelling under the other command gives nothing.
    EXPECT_EQ(selection.filesAfterCancel(LoadCommand::Text), QStringList()); // the other format's files

    // The folder "/recs" and names of 10 characters, each with its separator: 5 + 185 * 11 = 2040
    // characters fit, 5 + 187 * 11 = 2062 do not.
    QStringList many;
    // Each name is "p" plus five zero-padded digits plus ".kss", which is 10 characters.
    for (int i = 0; i < 187; ++i)
        many << QStringLiteral("/recs/p%1.kss").arg(i, 5, 10, QLatin1Char('0'));
    EXPECT_EQ(FileSelection::selectionTextLength(many.mid(0, 185)), 2040);
    EXPECT_EQ(selection.choose(LoadCommand::Text, many.mid(0, 185)), FileSelection::Outcome::Load);
    EXPECT_EQ(selection.choose(LoadCommand::Text, many), FileSelection::Outcome::TooManyFiles);
    // When a choice is refused as too many files, the earlier choice stays.
    EXPECT_EQ(selection.files().size(), 185); // the earlier list stays
    // With a single file, the length is the whole path: 13 characters.
    EXPECT_EQ(FileSelection::selectionTextLength({"/recs/one.kss"}), 13);
}

TEST(LoadRecordings, FilesLoadInPathOrderAndFailuresStopOnlyWhenAsked)
{
    QTemporaryDir dir;
    const auto pass = samples::makePass(4);
    const QString b = writeFile(dir, "b.kss", samples::kissRecording({pass[0], pass[1]}));
    const QString a = writeFile(dir, "A.log", samples::grSatellitesLog({pass[2]}));
    const QString c = writeFile(dir, "c.txt", samples::grSatellitesLog({pass[3]}));
    const QString missingKiss = dir.filePath("b0-missing.kss");
    const QString missingText = dir.filePath("b1-missing.txt");
    const struct
    {
        bool stopAtFailure;
        QStringList expectedFiles; // as told to the progress callbacks
        int beacons;
    } cases[] = {
        {false, {a, b, missingKiss, missingText, c}, 4},
        {true, {a, b, missingKiss}, 3},
    };
    for (const auto& c0 : cases) {
        ReaderState session;
        LoadOptions options;
        options.stopAtFailure = c0.stopAtFailure;
        QStringList started, done;
        std::vector<RecordingFormat> formats;
        // The paths are given out of order, and loading follows the sorted paths: A.log, b.kss,
        // the two missing files, then c.txt.
        const LoadSummary summary =
            loadRecordings({c, missingText, b, missingKiss, a}, session, session.storeSink, options,
                           {[&](const QString& path) { started << path; },
                            {},
                            [&](const FileOutcome& outcome) {
                                done << outcome.path;
                                formats.push_back(outcome.format);
                            }});
        // With stopAtFailure, loading stops after the first missing file, so c.txt and the second
        // missing file are never started. A.log and b.kss give 1 + 2 = 3 beacons.
        EXPECT_EQ(started, c0.expectedFiles);
        EXPECT_EQ(done, c0.expectedFiles);
        EXPECT_EQ(summary.beacons, c0.beacons);
        EXPECT_EQ(session.store.count(), c0.beacons);
        // The first error is always the missing KISS file's, since it sorts before the missing
        // text file.
        EXPECT_EQ(summary.errors.value(0), missingKiss + " cannot be read: no such file or directory");
        EXPECT_EQ(summary.errors.size(), c0.stopAtFailure ? 1 : 2);
        // A.log is read as a gr-satellites log by its content, since its name does not say so.
        EXPECT_EQ(formats[0], RecordingFormat::GrSatellitesText); // A.log by its content
        EXPECT_EQ(formats[1], RecordingFormat::Kiss);
        // The first file's beacon is record 1.
        EXPECT_EQ(session.store.record(1).beaconTime, 1513485602 + 30 * 2);
        EXPECT_EQ(session.store.record(1).fileName, "A.log");
    }
}

// A file that gives no beacon fails and says what it was found to be; a byte order mark before a
// log or an export does not hide its beacons.
TEST(LoadRecordings, AFileWithoutBeaconsFailsWithWhatWasFoundAndAByteOrderMarkIsPassedOver)
{
    QTemporaryDir dir;
    const auto pass = samples::makePass(2);
    const QByteArray bom = "\xEF\xBB\xBF";
    QByteArray crOnly = samples::grSatellitesLog({pass[0]});
    crOnly.replace('\n', '\r');
    const struct
    {
        const char* name;
        QByteArray bytes;
        std::optional<RecordingFormat> format; // forced, or by name and content
        int beacons;
        const char* reason; // nullptr: the file loads
    } cases[] = {
        {"bom-export.csv", bom + samples::satnogsExport(pass), std::nullopt, 2, nullptr},
        {"bom-export.txt", bom + samples::satnogsExport(pass, "\r\n"), std::nullopt, 2, nullptr},
        {"bom-log.txt", bom + samples::grSatellitesLog({pass[0]}), std::nullopt, 1, nullptr},
        {"empty.kss", "", std::nullopt, 0, "the file is empty"},
        {"empty.txt", "", std::nullopt, 0, "the file is empty"},
        {"binary.csv", QByteArray("\x01\x00\xfe\xff\x7f\n\x02", 7), std::nullopt, 0,
         "not a KISS recording, gr-satellites log or SatNOGS export"},
        {"notes.txt", "Pass of 17 December: nothing heard.\n", std::nullopt, 0,
         "not a KISS recording, gr-satellites log or SatNOGS export"},
        {"cr-only.txt", crOnly, std::nullopt, 0,
         "its lines end in CR alone, which no gr-satellites log or SatNOGS export has"},
        {"timestamps-only.kss", QByteArray("\xC0\x09") + "2017-12-17 04:40:02\xC0", std::nullopt, 0,
         "read as a KISS recording, it holds no beacon frame"},
        {"short-packet.txt", "pdu_length = 12\n0000: 01 02\n*********************************\n", std::nullopt, 0,
         "read as a gr-satellites log, it holds no 216-byte packet"},
        {"short-frames.log", "2017-12-17 04:40:03|0A0B\n2017-12-17 04:40:33|0C0D\n", std::nullopt, 0,
         "read as a SatNOGS DB export, none of its lines is a beacon"},
        {"pass.kss", samples::kissRecording(pass), RecordingFormat::GrSatellitesText, 0, "not a gr-satellites log"},
        {"pass.rec", samples::kissRecording(pass), std::nullopt, 2, nullptr}, // a FEND byte tells KISS
    };
    // Each file is loaded alone into a fresh session.
    for (const auto& c : cases) {
        const QString path = writeFile(dir, c.name, c.bytes);
        ReaderState session;
        LoadOptions options;
        options.format = c.format;
        std::optional<FileOutcome> outcome;
        const LoadSummary summary = loadRecordings({path}, session, session.storeSink, options,
                                                   {{}, {}, [&](const FileOutcome& o) { outcome = o; }});
        ASSERT_TRUE(outcome.has_value()) << c.name;
        EXPECT_EQ(summary.beacons, c.beacons) << c.name;
        // noBeacons is set, and ok cleared, exactly for the cases that give a reason. For example,
        // pass.kss forced to be read as a gr-satellites log fails, while the same bytes in
        // pass.rec load as KISS.
        EXPECT_EQ(outcome->noBeacons, c.reason != nullptr) << c.name;
        EXPECT_EQ(outcome->result.ok, c.reason == nullptr) << c.name;
        if (c.reason)
            EXPECT_EQ(summary.errors, QStringList{"no beacons in " + path + ": " + c.reason}) << c.name;
        else
            EXPECT_EQ(summary.errors, QStringList()) << c.name;
    }
    // The log's first line, its time line, counts although a byte order mark comes before it.
    ReaderState session;
    // Only the frame time is checked on this second load of the log that starts with a byte order
    // mark.
    loadRecordings({dir.filePath("bom-log.txt")}, session, session.storeSink, {});
    EXPECT_TRUE(session.frameTimeText.startsWith("2017-12-17 04:4")) << session.frameTimeText.toStdString();
}

TEST(LoadRecordings, AddTimestampReachesTheHexLines)
{
    QTemporaryDir dir;
    const QString kiss = writeFile(dir, "p.kss", samples::kissRecording(samples::makePass(2)));
    // Both runs write one hex line per beacon. Only the run with addTimestamp prefixes the lines
    // with the time.
    for (bool addTimestamp : {false, true}) {
        ReaderState session;
        LoadOptions options;
        options.addTimestamp = addTimestamp;
        loadRecordings({kiss}, session, session.storeSink, options);
        EXPECT_EQ(session.hexDumpText.startsWith("2017-12-17 04:40:03 | 00 "), addTimestamp);
        EXPECT_EQ(session.hexDumpText.count("\r\n"), 2);
    }
}

TEST(Samples, BundledSamplesAreWhatTheGeneratorWrites)
{
    const auto pass = samples::makePass(60);
    const struct
    {
        const char* name;
        QByteArray generated;
    } files[] = {
        {"pass-2017-12-17.kss", samples::kissRecording(pass)},
        {"pass-2017-12-17.txt", samples::grSatellitesLog(pass)},
    };
    // The bundled files must match the generator's output for a 60-beacon pass byte for byte. The
    // message says how to bring them up to date.
    for (const auto& f : files)
        EXPECT_TRUE(readFile(QStringLiteral(TAVRIK_SAMPLES "/") + f.name) == f.generated)
            << f.name << ": run make-samples to bring the bundled samples up to date";
}
