#include "../QtPrinters.h"
#include "SampleGenerator.h"
#include "input/FileSelection.h"
#include "input/LoadRecordings.h"
#include "input/Session.h"
#include "input/TextLogFile.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace tavrik;

namespace {

QString writeFile(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(bytes);
    return path;
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

} // namespace

TEST(TextLogFile, OnlyLogsWithoutAnyCrLfAreRewritten)
{
    QTemporaryDir dir;
    const struct
    {
        const char* name;
        QByteArray bytes;
        LineEnds outcome;
        QByteArray onDisk;
    } cases[] = {
        {"lf.txt", "a\nbc\n", LineEnds::Rewritten, "a\r\nbc\r\n"},
        {"mixed.txt", "a\r\nb\nc\n", LineEnds::Kept, "a\r\nb\nc\n"},
        {"kiss.kss", QByteArray("\xC0\x00\n\x01\xC0", 5), LineEnds::NotALog, QByteArray("\xC0\x00\n\x01\xC0", 5)},
        {"nul.txt", QByteArray("a\n\0b\n", 5), LineEnds::NotALog, QByteArray("a\n\0b\n", 5)},
        {"one-line.txt", "no line end", LineEnds::Kept, "no line end"},
    };
    for (const auto& c : cases) {
        const QString path = writeFile(dir, c.name, c.bytes);
        QByteArray data = c.bytes;
        EXPECT_EQ(normalizeLineEnds(path, data), c.outcome) << c.name;
        EXPECT_EQ(readFile(path), c.onDisk) << c.name;
        EXPECT_EQ(data, c.onDisk) << c.name;
    }
}

TEST(TextLogFile, RewriteKeepsPermissions)
{
    QTemporaryDir dir;
    const QString path = writeFile(dir, "log.txt", "a\nb\n");
    const auto permissions = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup;
    QFile::setPermissions(path, permissions);
    QByteArray data = "a\nb\n";
    EXPECT_EQ(normalizeLineEnds(path, data), LineEnds::Rewritten);
    const auto ownerGroupOther = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                                 QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
                                 QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
    EXPECT_EQ(QFile::permissions(path) & ownerGroupOther, permissions);
}

TEST(TextLogFile, ReadOnlyLogIsLeftAlone)
{
    QTemporaryDir dir;
    QByteArray data;
    const QString readOnly = writeFile(dir, "ro.txt", "a\nb\n");
    QFile::setPermissions(readOnly, QFileDevice::ReadOwner);
    data = "a\nb\n";
    if (QFileInfo(readOnly).isWritable())
        GTEST_SKIP() << "running with rights that ignore read-only files";
    EXPECT_EQ(normalizeLineEnds(readOnly, data), LineEnds::ReadOnly);
    EXPECT_EQ(data, "a\nb\n");
    EXPECT_EQ(readFile(readOnly), "a\nb\n");
}

TEST(FileSelection, SortedListTooManyFilesAndCancel)
{
    FileSelection selection;
    EXPECT_EQ(selection.filesAfterCancel(LoadCommand::Kiss), QStringList());
    ASSERT_EQ(selection.choose(LoadCommand::Kiss, {"/rec/b.kss", "/rec/A.kss", "/rec/c.kss"}),
              FileSelection::Outcome::Load);
    EXPECT_EQ(selection.files(), (QStringList{"/rec/A.kss", "/rec/b.kss", "/rec/c.kss"}));
    EXPECT_EQ(selection.filesAfterCancel(LoadCommand::Kiss), selection.files());
    EXPECT_EQ(selection.filesAfterCancel(LoadCommand::Text), QStringList()); // the other format's files

    // The folder "/recs" and names of 10 characters, each with its separator: 5 + 185 * 11 = 2040
    // characters fit, 5 + 187 * 11 = 2062 do not.
    QStringList many;
    for (int i = 0; i < 187; ++i)
        many << QStringLiteral("/recs/p%1.kss").arg(i, 5, 10, QLatin1Char('0'));
    EXPECT_EQ(FileSelection::selectionTextLength(many.mid(0, 185)), 2040);
    EXPECT_EQ(selection.choose(LoadCommand::Text, many.mid(0, 185)), FileSelection::Outcome::Load);
    EXPECT_EQ(selection.choose(LoadCommand::Text, many), FileSelection::Outcome::TooManyFiles);
    EXPECT_EQ(selection.files().size(), 185); // the earlier list stays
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
        Session session;
        LoadOptions options;
        options.stopAtFailure = c0.stopAtFailure;
        QStringList started, done;
        std::vector<RecordingFormat> formats;
        const LoadSummary summary = loadRecordings(
            {c, missingText, b, missingKiss, a}, session, session.storeSink, options,
            {[&](const QString& path) { started << path; }, {},
             [&](const FileOutcome& outcome) {
                 done << outcome.path;
                 formats.push_back(outcome.format);
             }});
        EXPECT_EQ(started, c0.expectedFiles);
        EXPECT_EQ(done, c0.expectedFiles);
        EXPECT_EQ(summary.beacons, c0.beacons);
        EXPECT_EQ(session.store.count(), c0.beacons);
        EXPECT_EQ(summary.errors.value(0), missingKiss + " cannot be read");
        EXPECT_EQ(summary.errors.size(), c0.stopAtFailure ? 1 : 2);
        EXPECT_EQ(formats[0], RecordingFormat::GrSatellitesText); // A.log by its content
        EXPECT_EQ(formats[1], RecordingFormat::Kiss);
        // The first file's beacon is record 1.
        EXPECT_EQ(session.store.record(1).beaconTime, 1513485602 + 30 * 2);
        EXPECT_EQ(session.store.record(1).fileName, "A.log");
    }
}

TEST(LoadRecordings, AddTimestampReachesTheHexLines)
{
    QTemporaryDir dir;
    const QString kiss = writeFile(dir, "p.kss", samples::kissRecording(samples::makePass(2)));
    for (bool addTimestamp : {false, true}) {
        Session session;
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
    for (const auto& f : files)
        EXPECT_TRUE(readFile(QStringLiteral(TAVRIK_SAMPLES "/") + f.name) == f.generated)
            << f.name << ": run make-samples to bring the bundled samples up to date";
}
