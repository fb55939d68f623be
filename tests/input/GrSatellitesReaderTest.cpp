#include "input/GrSatellitesReader.h"

#include "../QtPrinters.h"
#include "../TestBeacons.h"
#include "../TestFiles.h"
#include "SampleGenerator.h"
#include "input/KissReader.h"
#include "input/LoadRecordings.h"
#include "input/ReaderState.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <clocale>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

using namespace tavrik;
using namespace tavrik::test;
using tavrik::test::readFile;
using tavrik::test::writeFile;

namespace {

int recordsOf(const QByteArray& log)
{
    ReaderState session;
    readGrSatellites(log, session, {});
    return session.store.count();
}

} // namespace

TEST(GrSatellitesReader, A216ByteBlockIsOneBeacon)
{
    ReaderState session;
    const auto b = beacon({{0, 0x99}, {11, 0x00}, {12, 0x5A}, {125, 0x4B}, {126, 0x0A}, {127, 0xC3}, {215, 3}});
    const LoadResult result = readGrSatellites(textBlock(b), session, ReadOptions{false, "pass.txt"});
    EXPECT_EQ(result.beacons, 1);
    ASSERT_EQ(session.store.count(), 1);
    const BeaconRecord& r = session.store.record(1);
    EXPECT_EQ(r.values[2], 22.5);
    EXPECT_EQ(r.values[94], 3);
    EXPECT_EQ(r.icaoText, "4B0AC3");
    EXPECT_EQ(r.fileName, "pass.txt");
    // Packet byte 0 has no buffer position.
    EXPECT_FALSE(session.frameBuffer.at(0).has_value());
}

TEST(GrSatellitesReader, PduLengthDecidesAndCarriesOverFromBlockToBlock)
{
    const auto b = beacon({});
    const struct
    {
        QByteArray log;
        int records;
    } cases[] = {
        {textBlock(b, "pdu_length = 215"), 0},
        {textBlock(b) + textBlock(b, ""), 2}, // the second block has no length line
        {textBlock(b, "pdu_length = 215") + textBlock(b, ""), 0},
        {textBlock(b, "pdu_length = 216.4"), 1},                // rounded
        {textBlock(b, "pdu_length = +2.16e2"), 1},              // sign and exponent
        {textBlock(b) + textBlock(b, "pdu_length = 1e999"), 2}, // far too large: unchanged
        {textBlock(b) + textBlock(b, "pdu_length = 99999"), 2}, // too large for 16 bits: unchanged
        {textBlock(b, "pdu_length =   216"), 1},                // blanks before the number
        {textBlock(b, "pdu_length=216"), 0},                    // the number must start at character 14
        {textBlock(b, "pdu length =        216 bytes"), 1},     // GNU Radio 3.9 and later
        {textBlock(b, "pdu length =        215 bytes"), 0},
        {textBlock(b, "no length here"), 0},                                 // starts at 0 for every file
        {textBlock(b).replace(QByteArray(35, '*'), QByteArray(32, '*')), 0}, // no end line
        {textBlock(b).replace(QByteArray(35, '*'), "end " + QByteArray(33, '*')), 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(recordsOf(c.log), c.records) << c.log.left(120).constData();
}

TEST(GrSatellitesReader, LengthIsReadInTheCFormUnderACommaDecimalLocale)
{
    // The window's application object switches LC_NUMERIC to the user's locale.
    const std::string before = std::setlocale(LC_NUMERIC, nullptr);
    if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8"))
        GTEST_SKIP() << "no de_DE.UTF-8 locale on this machine";
    const auto b = beacon({});
    const int decimal = recordsOf(textBlock(b, "pdu_length = 215.6"));
    const int comma = recordsOf(textBlock(b, "pdu_length = 216,4"));
    std::setlocale(LC_NUMERIC, before.c_str());
    EXPECT_EQ(decimal, 1); // 215.6 rounds to 216
    EXPECT_EQ(comma, 1);   // the comma ends the number: 216
}

TEST(GrSatellitesReader, HexLineOffsetPlacesTheBytes)
{
    ReaderState session;
    readGrSatellites("0010: 01 02 03 04 05 06 07 08 09 0a 0b 0c 0d 0e 0f 10\n"
                     "00:20: ff  1ff 7\r\n"
                     "0030: c8\r\n",
                     session, {});
    for (int k = 0; k < 16; ++k)
        EXPECT_EQ(session.frameBuffer.at(16 + k), k + 1);
    EXPECT_EQ(session.frameBuffer.at(32), 0xFF);
    EXPECT_EQ(session.frameBuffer.at(33), 0); // an empty token stores 0
    EXPECT_EQ(session.frameBuffer.at(34), 0); // 1ff is above 255: skipped, still 0
    EXPECT_EQ(session.frameBuffer.at(35), 7);
    EXPECT_EQ(session.frameBuffer.at(48), 0xC8); // a trailing CR ends the number
}

TEST(GrSatellitesReader, TimeLines)
{
    ReaderState session;
    readGrSatellites("2017-12-17 04:40:02.123\n2017 was a good year\n", session, {});
    EXPECT_EQ(session.frameTimeText, "2017-12-17 04:40:02");
}

TEST(GrSatellitesReader, LineEndsAndLogStylesGiveTheSameRecordsAsKiss)
{
    const auto pass = samples::makePass(12);
    ReaderState kiss;
    readKiss(samples::kissRecording(pass), kiss, {});
    const QByteArray logs[] = {
        samples::grSatellitesLog(pass, samples::LogStyle::GnuRadio38, "\r\n"),
        samples::grSatellitesLog(pass, samples::LogStyle::GnuRadio38, "\n"),
        samples::grSatellitesLog(pass, samples::LogStyle::GnuRadio39, "\n"),
    };
    for (const QByteArray& log : logs) {
        ReaderState text;
        readGrSatellites(log, text, {});
        ASSERT_EQ(text.store.count(), 12);
        for (int n = 1; n <= 12; ++n) {
            EXPECT_EQ(text.store.record(n).values, kiss.store.record(n).values) << n;
            EXPECT_EQ(text.store.record(n).timeText, kiss.store.record(n).timeText);
            EXPECT_EQ(text.store.record(n).icaoText, kiss.store.record(n).icaoText);
        }
        EXPECT_EQ(text.frameTimeText, "2017-12-17 04:45:33");
    }
}

namespace {

// What reading a log leaves behind: the records, counts, reception time and Hexdump text.
struct ReadLog
{
    LoadResult result;
    std::vector<BeaconRecord> records;
    QString frameTime;
    QByteArray hexDump;
};

ReadLog takeRead(const LoadResult& result, const ReaderState& session)
{
    ReadLog read{result, {}, session.frameTimeText, session.hexDumpText};
    for (int n = 1; n <= session.store.count(); ++n)
        read.records.push_back(session.store.record(n));
    return read;
}

// Differences between two reads, as a text for the failure message; empty when they agree. Values
// are compared bit by bit, so that a NaN equals itself.
std::string differences(const ReadLog& a, const ReadLog& b)
{
    std::string out;
    if (a.result.beacons != b.result.beacons || a.result.ok != b.result.ok || a.result.error != b.result.error)
        out += "results differ; ";
    if (a.records.size() != b.records.size())
        return out + "record counts differ";
    for (size_t i = 0; i < a.records.size(); ++i) {
        const BeaconRecord& x = a.records[i];
        const BeaconRecord& y = b.records[i];
        if (std::memcmp(x.values.data(), y.values.data(), sizeof x.values) != 0 || x.timeText != y.timeText ||
            x.icaoText != y.icaoText || x.beaconTime != y.beaconTime || x.fileName != y.fileName)
            out += "record " + std::to_string(i + 1) + " differs; ";
    }
    if (a.frameTime != b.frameTime)
        out += "reception times differ; ";
    if (a.hexDump != b.hexDump)
        out += "hex dumps differ; ";
    return out;
}

// The log read whole.
ReadLog readWhole(const QByteArray& log)
{
    ReaderState session;
    const LoadResult result = readGrSatellites(log, session, ReadOptions{false, "pass.txt"});
    session.hexDumpText = log; // as the window's load shows it
    return takeRead(result, session);
}

// The log fed in pieces that end at the given positions, its text passed on for the Hexdump tab.
ReadLog readInPieces(const QByteArray& log, std::initializer_list<qsizetype> cuts)
{
    ReaderState session;
    session.hexDumpText = "an earlier file's text";
    session.storeSink.textLogStarts(log.size());
    GrSatellitesStream stream(session, session.storeSink, ReadOptions{false, "pass.txt"}, true);
    qsizetype start = 0;
    for (qsizetype cut : cuts) {
        stream.feed(QByteArrayView(log).sliced(start, cut - start));
        start = cut;
    }
    stream.feed(QByteArrayView(log).sliced(start));
    return takeRead(stream.finish(), session);
}

// Logs whose lines, line ends and ends of file the line splitting has to get right.
std::vector<QByteArray> logsToCut()
{
    const auto pass = samples::makePass(2);
    const QByteArray lf = samples::grSatellitesLog(pass, samples::LogStyle::GnuRadio38, "\n");
    const QByteArray crLf = samples::grSatellitesLog(pass, samples::LogStyle::GnuRadio38, "\r\n");
    const QByteArray newStyle = samples::grSatellitesLog(pass, samples::LogStyle::GnuRadio39, "\n");
    return {
        lf,
        crLf,
        newStyle,
        "\xEF\xBB\xBF" + crLf, // a byte order mark before the first line, a time line
        lf.chopped(1),         // the last line, the closing line, without its LF
        textBlock(beacon({{5, 7}}), "pdu_length = 216", "\r\n") + textBlock(beacon({{5, 9}}), "pdu_length = 215"),
    };
}

} // namespace

// A log read in pieces gives what the whole log gives: the same records, reception time and
// Hexdump text, wherever a piece ends - within the hex dump's lines, between a CR and its LF,
// within the byte order mark.
TEST(GrSatellitesStream, PiecesGiveWhatTheWholeLogGives)
{
    for (const QByteArray& log : logsToCut()) {
        const ReadLog whole = readWhole(log);
        ASSERT_GT(whole.records.size(), 0u);
        // Every single cut in the first block, its length line, hex dump and closing line.
        const qsizetype firstBlockEnd = log.indexOf(QByteArray(33, '*')) + 40;
        for (qsizetype cut = 0; cut <= std::min(firstBlockEnd, log.size()); ++cut)
            ASSERT_EQ(differences(readInPieces(log, {cut}), whole), "") << "cut at " << cut;
        // Two cuts close together: a piece of a few bytes within a hex dump line.
        const qsizetype hexLine = log.indexOf("0040:");
        for (qsizetype first = hexLine - 3; first < hexLine + 60; ++first)
            for (qsizetype length : {1, 2, 3})
                ASSERT_EQ(differences(readInPieces(log, {first, first + length}), whole), "")
                    << "cuts at " << first << " and " << first + length;
    }
}

// The same through the load of a file, read in pieces of a few bytes: records, hex dump, and what
// a file without beacons is said to be.
TEST(GrSatellitesStream, FileLoadInSmallPiecesGivesWhatTheWholeLogGives)
{
    QTemporaryDir dir;
    QByteArray crOnly = samples::grSatellitesLog(samples::makePass(1));
    crOnly.replace('\n', '\r');
    std::vector<std::pair<QByteArray, const char*>> logs;
    for (const QByteArray& log : logsToCut())
        logs.emplace_back(log, nullptr);
    logs.emplace_back(readFile(QStringLiteral(TAVRIK_SAMPLES "/pass-2017-12-17.txt")), nullptr);
    logs.emplace_back(crOnly, "its lines end in CR alone, which no gr-satellites log or SatNOGS export has");
    logs.emplace_back("pdu_length = 12\r\n0000: 01 02\r\n*********************************",
                      "read as a gr-satellites log, it holds no 216-byte packet");
    logs.emplace_back("Pass of 17 December: nothing heard.\n",
                      "not a KISS recording, gr-satellites log or SatNOGS export");
    for (const auto& [log, reason] : logs) {
        const QString path = writeFile(dir, "pass.txt", log);
        const ReadLog whole = readWhole(log);
        for (qint64 pieceSize : {qint64(1), qint64(2), qint64(5), qint64(64), RecordingPieceSize}) {
            ReaderState session;
            LoadOptions options;
            options.pieceSize = pieceSize;
            std::optional<FileOutcome> outcome;
            const LoadSummary summary = loadRecordings({path}, session, session.storeSink, options,
                                                       {{}, {}, [&](const FileOutcome& o) { outcome = o; }});
            ASSERT_TRUE(outcome.has_value());
            EXPECT_EQ(differences(takeRead(whole.result, session), whole), "") << "pieces of " << pieceSize;
            EXPECT_EQ(summary.beacons, whole.result.beacons);
            if (reason)
                EXPECT_EQ(summary.errors, QStringList{"no beacons in " + path + ": " + reason}) << reason;
            else
                EXPECT_EQ(summary.errors, QStringList());
        }
    }
}
