#include "input/GrSatellitesReader.h"

#include "../QtPrinters.h"
#include "../TestBeacons.h"
#include "SampleGenerator.h"
#include "input/KissReader.h"
#include "input/Session.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string>

using namespace tavrik;
using namespace tavrik::test;

namespace {

int recordsOf(const QByteArray& log)
{
    Session session;
    readGrSatellites(log, session, {});
    return session.store.count();
}

} // namespace

TEST(GrSatellitesReader, A216ByteBlockIsOneBeacon)
{
    Session session;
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
    Session session;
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
    Session session;
    readGrSatellites("2017-12-17 04:40:02.123\n2017 was a good year\n", session, {});
    EXPECT_EQ(session.frameTimeText, "2017-12-17 04:40:02");
}

TEST(GrSatellitesReader, LineEndsAndLogStylesGiveTheSameRecordsAsKiss)
{
    const auto pass = samples::makePass(12);
    Session kiss;
    readKiss(samples::kissRecording(pass), kiss, {});
    const QByteArray logs[] = {
        samples::grSatellitesLog(pass, samples::LogStyle::GnuRadio38, "\r\n"),
        samples::grSatellitesLog(pass, samples::LogStyle::GnuRadio38, "\n"),
        samples::grSatellitesLog(pass, samples::LogStyle::GnuRadio39, "\n"),
    };
    for (const QByteArray& log : logs) {
        Session text;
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
