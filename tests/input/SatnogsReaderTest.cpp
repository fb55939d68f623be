/*
 * Checks how the SatNOGS reader tells beacon lines and saved DB API pages from anything else and
 * how it counts the rest. The line checks cover the 216-byte length, the hex form, the time forms
 * and the observer column. The helpers hexOf and line build the "time|hex" lines most cases use.
 * The later tests compare what it decodes with the KISS reader's result for the same pass. They
 * also check the format loadRecordings picks for each file and that an export is never rewritten
 * on disk. Finally, SatnogsStream must give the same records whatever sizes of piece it is fed.
 */
#include "input/SatnogsReader.h"

#include "../QtPrinters.h"
#include "../TestBeacons.h"
#include "SampleGenerator.h"
#include "input/KissReader.h"
#include "input/LoadRecordings.h"
#include "input/ReaderState.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace tavrik;
using namespace tavrik::test;

namespace {

// Reads the first length bytes of b, so length must not exceed b's size. The default of 216 gives
// the 432 upper-case digits of a whole frame; smaller lengths make short frames.
QByteArray hexOf(const BeaconBytes& b, qsizetype length = 216)
{
    return QByteArray(reinterpret_cast<const char*>(b.data()), length).toHex().toUpper();
}

// Passing an empty end makes a last line with no line break.
QByteArray line(const char* time, const QByteArray& hex, const char* end = "\n")
{
    return QByteArray(time) + '|' + hex + end;
}

} // namespace

TEST(SatnogsReader, OnlyWellFormedLinesOf216BytesAreBeacons)
{
    // Sets two bytes so that the decoded third value of record 1 is 22.5 in every case that yields
    // a beacon.
    const auto b = beacon({{11, 0x00}, {12, 0x5A}});
    const QByteArray hex = hexOf(b);
    const char* time = "2017-12-17 04:40:02";
    // Some cases have a reason that is easy to miss. "no hex digit" keeps the 432-digit length but
    // puts a G in it. A blank is accepted at the end of a line but not in front. ISO times pass
    // with a Z, without one, or with fractions, but not with another time zone. "bad hex before
    // further columns" shows the frame is checked even when columns follow it.
    const struct
    {
        const char* what;
        QByteArray text;
        int beacons;
        int notBeacons;
        // Defaults to empty, so only the observer cases need to name one.
        const char* observer = "";
    } cases[] = {
        {"upper-case hex", line(time, hex), 1, 0},
        {"lower-case hex", line(time, hex.toLower()), 1, 0},
        {"CR LF and no end on the last line", line(time, hex, "\r\n") + line(time, hex, ""), 2, 0},
        {"blanks at the end and blank lines", "\n \r\n" + line(time, hex, "  \r\n") + "\t\n", 1, 0},
        {"short frame", line(time, hexOf(b, 215)), 0, 1},
        {"long frame", line(time, hex + "00"), 0, 1},
        {"no \"|\"", QByteArray(time) + ' ' + hex + '\n', 0, 1},
        {"no hex", line(time, ""), 0, 1},
        {"odd number of digits", line(time, hex + "0"), 0, 1},
        {"no hex digit", line(time, hex.left(430) + "G0"), 0, 1},
        {"month 13", line("2017-13-17 04:40:02", hex), 0, 1},
        {"30 February", line("2017-02-30 04:40:02", hex), 0, 1},
        {"hour 24", line("2017-12-17 24:40:02", hex), 0, 1},
        {"ISO 8601", line("2017-12-17T04:40:02Z", hex), 1, 0},
        {"ISO 8601 without Z", line("2017-12-17T04:40:02", hex), 1, 0},
        {"ISO 8601 with fractions", line("2017-12-17T04:40:02.987654Z", hex), 1, 0},
        {"fractions of a second", line("2017-12-17 04:40:02.5", hex), 1, 0},
        {"a point without digits", line("2017-12-17T04:40:02.Z", hex), 0, 1},
        {"another time zone", line("2017-12-17T04:40:02+01:00", hex), 0, 1},
        {"blank in front", " " + line(time, hex), 0, 1},
        {"empty file", "", 0, 0},
        {"observer in a fourth column", line(time, hex + "||Station_22-KO04hr"), 1, 0, "Station_22-KO04hr"},
        {"observer in a third column", line(time, hex + "|QX0ZZ", "\r\n"), 1, 0, "QX0ZZ"},
        {"further columns, the last empty", line(time, hex + "|x|"), 1, 0},
        {"bad hex before further columns", line(time, hex + "0||QX0ZZ"), 0, 1},
        {"three bad lines among good ones",
         line(time, hex) + "timestamp|frame\n" + line(time, hexOf(b, 20)) + line(time, hex) + "junk\n", 2, 3},
    };
    for (const auto& c : cases) {
        ReaderState session;
        // Options are left at their defaults, since only counts, values and session state are
        // checked.
        const LoadResult result = readSatnogs(c.text, session, {});
        EXPECT_EQ(result.beacons, c.beacons) << c.what;
        EXPECT_EQ(result.notBeacons, c.notBeacons) << c.what;
        // Lines that are not beacons are only counted, never stored.
        EXPECT_EQ(session.store.count(), c.beacons) << c.what;
        if (c.beacons > 0) {
            // Records are numbered from 1.
            EXPECT_EQ(session.store.record(1).values[2], 22.5) << c.what;
            // Every accepted time form, ISO, without Z or with fractions, must come out as the
            // space-separated, whole-second text of time.
            EXPECT_EQ(session.frameTimeText, time) << c.what;
            // The "|x|" case has an empty last column and must give no station rather than x.
            EXPECT_EQ(session.reception.station, c.observer) << c.what;
        }
    }
}

// Saved pages of the API in both shapes give the frames oldest first, as the export of the same
// pass does, each with its observer; frames that are no beacons are counted.
TEST(SatnogsReader, SavedApiPagesReadAsTheExport)
{
    const auto pass = samples::makePass(3);
    ReaderState exported;
    // The export of the same pass is the reference whose hex dump and frame time the pages must
    // match.
    readSatnogs(samples::satnogsExport(pass), exported, ReadOptions{true, "p.log"});
    QByteArray withShortFrame = samples::satnogsApiPage(pass, "QX1AA-JO00aa");
    // Replaces the first 40 digits of the second frame with four, making that frame shorter than a
    // beacon. The page then holds two beacons and one frame that is not a beacon.
    withShortFrame.replace(QByteArray("\"frame\":\"") + hexOf(pass[1].bytes).left(40), "\"frame\":\"0A0B");
    const struct
    {
        const char* what;
        QByteArray page;
        int beacons;
    } cases[] = {
        {"array", samples::satnogsApiPage(pass, "QX1AA-JO00aa"), 3},
        {"results", samples::satnogsApiPage(pass, "QX1AA-JO00aa", samples::PageShape::Results, "https://x/?cursor=a"),
         3},
        {"byte order mark and blanks", "\xEF\xBB\xBF \r\n" + samples::satnogsApiPage(pass, "QX1AA-JO00aa"), 3},
        {"a short frame", withShortFrame, 2},
    };
    for (const auto& c : cases) {
        EXPECT_TRUE(looksLikeSatnogsExport(c.page)) << c.what;
        // Pieces of one byte split every JSON token across feeds. 100000 is larger than any page
        // here, so the page is fed whole.
        for (qsizetype pieceSize : {qsizetype(1), qsizetype(100000)}) {
            ReaderState session;
            // storeSink puts the beacons into the session's own store.
            SatnogsStream stream(session, session.storeSink, ReadOptions{true, "p.json"});
            // The last piece is clamped to the bytes that are left.
            for (qsizetype at = 0; at < c.page.size(); at += pieceSize)
                stream.feed(QByteArrayView(c.page).sliced(at, std::min(pieceSize, c.page.size() - at)));
            const LoadResult result = stream.finish();
            ASSERT_TRUE(result.ok) << c.what << ": " << result.error.toStdString();
            EXPECT_TRUE(result.apiPage);
            EXPECT_EQ(result.beacons, c.beacons) << c.what;
            // Each page holds the three frames of the pass, so every frame that is not a beacon is
            // counted.
            EXPECT_EQ(result.notBeacons, 3 - c.beacons) << c.what;
            EXPECT_EQ(session.reception.station, "QX1AA-JO00aa");
            // Only pages whose three frames are all beacons can match the export's hex dump and
            // frame time.
            if (c.beacons == 3) {
                EXPECT_EQ(session.hexDumpText, exported.hexDumpText) << c.what;
                EXPECT_EQ(session.frameTimeText, exported.frameTimeText) << c.what;
            }
        }
    }
    // With true the unit is frames; without it, as in the forced-format test, it is lines.
    EXPECT_EQ(notBeaconsText(2, true), "2 frames were not beacons");
    EXPECT_EQ(notBeaconsText(1, true), "1 frame was not a beacon");
}

// A page that is not the documented JSON fails with the reason and gives no beacon at all.
TEST(SatnogsReader, APageOfAnotherFormGivesNothing)
{
    const QByteArray good = samples::satnogsApiPage(samples::makePass(2), "QX1AA");
    // mid(1, indexOf('}')) takes the first item, from after the opening bracket through its
    // closing brace, so the second item is the number 42. Renaming "timestamp" makes the first
    // item fail with the same reason as an item that is not an object.
    const struct
    {
        const char* what;
        QByteArray page;
        const char* why;
    } cases[] = {
        {"cut short", good.chopped(3), "no JSON at byte"},
        {"an object without results", R"({"frame":"00","results":{}})", "an object without a \"results\" array"},
        {"an item without a timestamp", QByteArray(good).replace("\"timestamp\"", "\"time\""), "item 1 is no object"},
        {"an item that is no object", "[" + good.mid(1, good.indexOf('}')) + ",42]", "item 2 is no object"},
    };
    for (const auto& c : cases) {
        ReaderState session;
        // The file name in the options begins the error message.
        const LoadResult result = readSatnogs(c.page, session, ReadOptions{false, "page.json"});
        EXPECT_FALSE(result.ok) << c.what;
        EXPECT_EQ(result.beacons, 0) << c.what;
        // Even the case whose first item is a good beacon stores nothing, because the whole page
        // is rejected.
        EXPECT_EQ(session.store.count(), 0) << c.what;
        // startsWith lets details follow the reason, such as the byte offset after "no JSON at
        // byte".
        EXPECT_TRUE(result.error.startsWith("page.json is not a saved SatNOGS DB API page: " + QString(c.why)))
            << c.what << ": " << result.error.toStdString();
    }
}

TEST(SatnogsReader, BeaconsDecodeAsFromKissWithTheLinesTimeInTheHexLine)
{
    const auto pass = samples::makePass(5);
    ReaderState kiss;
    // The KISS reading of the same five beacons is the reference for values, times and hex lines.
    readKiss(samples::kissRecording(pass), kiss, ReadOptions{true, "p.kss"});
    // The first option decides whether the hex lines start with the beacon's time.
    for (bool addTimestamp : {false, true}) {
        ReaderState session;
        const LoadResult result =
            readSatnogs(samples::satnogsExport(pass, "\r\n"), session, ReadOptions{addTimestamp, "p.log"});
        ASSERT_EQ(result.beacons, 5);
        for (int n = 1; n <= 5; ++n) {
            const BeaconRecord& r = session.store.record(n);
            const BeaconRecord& k = kiss.store.record(n);
            EXPECT_EQ(r.values, k.values) << n;
            EXPECT_EQ(r.timeText, k.timeText) << n;
            EXPECT_EQ(r.icaoText, k.icaoText) << n;
            EXPECT_EQ(r.fileName, "p.log");
        }
        // The KISS lines without the type byte: "2017-12-17 04:40:03 | 00 00 54 ..." becomes "... | 00 54 ...".
        QString expected = kiss.hexDumpText;
        // Without the time, dropping " | 00 " joins the time to the data. The regular expression
        // then strips the leading time from each line; MultilineOption makes ^ match at every line
        // start.
        expected.replace(QStringLiteral(" | 00 "), addTimestamp ? QStringLiteral(" | ") : QString());
        if (!addTimestamp)
            expected.replace(QRegularExpression(QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d"),
                                                QRegularExpression::MultilineOption),
                             QString());
        EXPECT_EQ(session.hexDumpText, expected);
        // The frame time is that of the last beacon read.
        EXPECT_EQ(session.frameTimeText, "2017-12-17 04:42:03");
    }
}

// The format comes from content, not name. An export is recognised after leading blank lines and
// under .log, .txt, .csv or no extension. A first line with odd hex, or only a time, makes the
// file gr-satellites text, and a .kss file is still read as KISS. Both page shapes are recognised
// as exports whatever their name.
TEST(SatnogsReader, ExportsAreKnownByTheirFirstLineAndNeverRewritten)
{
    const QByteArray exportText = samples::satnogsExport(samples::makePass(2));
    const QByteArray log = samples::grSatellitesLog(samples::makePass(1), samples::LogStyle::GnuRadio38, "\n");
    const struct
    {
        const char* name;
        QByteArray bytes;
        RecordingFormat format;
    } cases[] = {
        {"frames.csv", exportText, RecordingFormat::SatnogsExport},
        {"frames.log", "\r\n\n" + exportText, RecordingFormat::SatnogsExport},
        {"frames.txt", exportText, RecordingFormat::SatnogsExport},
        {"frames", exportText, RecordingFormat::SatnogsExport},
        {"A.log", log, RecordingFormat::GrSatellitesText},
        {"odd.log", "2017-12-17 04:40:02|0AC\n" + exportText, RecordingFormat::GrSatellitesText},
        {"time.log", "2017-12-17 04:40:02\n" + exportText, RecordingFormat::GrSatellitesText},
        {"frames.kss", exportText, RecordingFormat::Kiss},
        {"page.json", samples::satnogsApiPage(samples::makePass(2), "QX1AA"), RecordingFormat::SatnogsExport},
        {"page.txt", samples::satnogsApiPage(samples::makePass(2), "QX1AA", samples::PageShape::Results),
         RecordingFormat::SatnogsExport},
    };
    QTemporaryDir dir;
    for (const auto& c : cases) {
        const QString path = dir.filePath(c.name);
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(c.bytes);
        file.close();
        ReaderState session;
        LoadOptions options;
        // Line-end rewriting is asked for, yet export files must stay byte for byte as written.
        options.rewriteLineEnds = true;
        RecordingFormat loadedAs{};
        loadRecordings({path}, session, session.storeSink, options,
                       {{}, {}, [&](const FileOutcome& outcome) { loadedAs = outcome.format; }});
        EXPECT_EQ(loadedAs, c.format) << c.name;
        if (c.format == RecordingFormat::SatnogsExport) {
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            EXPECT_EQ(file.readAll(), c.bytes) << c.name << ": kept as it was";
            EXPECT_EQ(session.store.count(), 2) << c.name;
            // The two hex lines end in CR LF even though the file itself is left as it was.
            EXPECT_EQ(session.hexDumpText.count("\r\n"), 2) << c.name;
        }
    }
}

TEST(SatnogsReader, ForcedFormatAndCountsReachTheLoadSummary)
{
    QTemporaryDir dir;
    const auto pass = samples::makePass(2);
    const QString path = dir.filePath("pass.kss");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // After the two beacons come "bad", a blank line that is not counted, and a line with a
    // one-byte frame, giving two lines that are not beacons.
    file.write(samples::satnogsExport(pass) + "bad\n\n" + line("2017-12-17 04:40:02", "00"));
    file.close();
    ReaderState session;
    LoadOptions options;
    // The forced format overrides the .kss name, which would otherwise make the file read as KISS.
    options.format = RecordingFormat::SatnogsExport;
    const LoadSummary summary = loadRecordings({path}, session, session.storeSink, options);
    EXPECT_EQ(summary.beacons, 2);
    EXPECT_EQ(summary.notBeacons, 2);
    EXPECT_EQ(notBeaconsText(summary.notBeacons), "2 lines were not beacons");
    EXPECT_EQ(notBeaconsText(1), "1 line was not a beacon");
}

TEST(SatnogsReader, PiecesOfAnySizeGiveTheSameRecords)
{
    // CR LF, a bad line, a line too long for any beacon, blank lines and a last line without LF.
    const auto pass = samples::makePass(4);
    // The two lines that are not beacons are "junk" and the 6000-digit line; blank lines are not
    // counted. Chopping the last byte leaves the final line without LF.
    const QByteArray data = samples::satnogsExport({pass[0], pass[1]}, "\r\n") + "junk\n\n" +
                            line("2017-12-17 04:40:02", QByteArray(6000, 'A')) +
                            samples::satnogsExport({pass[2], pass[3]}).chopped(1);
    ReaderState whole;
    const LoadResult expected = readSatnogs(data, whole, ReadOptions{true, {}, true});
    ASSERT_EQ(expected.beacons, 4);
    ASSERT_EQ(expected.notBeacons, 2);
    // Sizes 1 and 2 split CR LF pairs and hex digit pairs. 216 and 433 fall around the 432 digits
    // of a frame, and 4097 falls inside the long line.
    for (qsizetype pieceSize : {1, 2, 7, 216, 433, 4097, 100000}) {
        ReaderState pieces;
        SatnogsStream stream(pieces, pieces.storeSink, ReadOptions{true, {}, true});
        for (qsizetype at = 0; at < data.size(); at += pieceSize)
            stream.feed(QByteArrayView(data).sliced(at, std::min(pieceSize, data.size() - at)));
        const LoadResult result = stream.finish();
        EXPECT_EQ(result.beacons, 4) << pieceSize;
        EXPECT_EQ(result.notBeacons, 2) << pieceSize;
        // The hex dump text must match the single-call read exactly, whatever the piece size.
        EXPECT_EQ(pieces.hexDumpText, whole.hexDumpText) << pieceSize;
        for (int n = 1; n <= 4; ++n)
            EXPECT_EQ(pieces.store.record(n).values, whole.store.record(n).values) << pieceSize;
    }
}
