/*
 * Checks the in-memory table of archived beacons and the splitting of beacon times into passes.
 * The fixture writes an archive inside one transaction and then loads `ArchiveBeacons` from it.
 * The tests check that rows come back sorted by beacon time with their stations and decode as a
 * load does. They also cover how live adds move rows, when the revision number changes, and how
 * passes are split, extended and stepped through. The last test covers the configured gap
 * threshold.
 */
#include "archive/ArchiveBeacons.h"

#include "../QtPrinters.h"
#include "SampleGenerator.h"
#include "archive/Passes.h"
#include "decode/BeaconDecode.h"
#include "decode/BeaconStore.h"
#include "decode/FrameBuffer.h"
#include "decode/LocaleFormat.h"
#include "settings/Config.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

using namespace tavrik;

namespace {

// An archive in a temporary folder holding a pass of five beacons, added newest first, the third
// heard by a second station as well.
class ArchiveBeaconsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QString error;
        archive = Archive::open(dir.filePath("mission.sqlite"), error);
        ASSERT_TRUE(archive) << error.toStdString();
        a = archive->stationId("QX0ZZ");
        b = archive->stationId("Station_22");
        const int source = archive->sourceId("pass.kss");
        // The six adds are one transaction, and the beacons are loaded only after it is committed.
        ASSERT_TRUE(archive->begin());
        for (int i = 4; i >= 0; --i)
            archive->add(pass[i].bytes.data(), pass[i].receptionSeconds, a, source);
        // A reception one second earlier than station a's, so row 3's first reception is station
        // b's.
        archive->add(pass[2].bytes.data(), pass[2].receptionSeconds - 1, b, source);
        ASSERT_TRUE(archive->commit());
        ASSERT_TRUE(beacons.load(*archive, error)) << error.toStdString();
    }

    QTemporaryDir dir;
    std::unique_ptr<Archive> archive;
    std::vector<samples::PassBeacon> pass = samples::makePass(5);
    ArchiveBeacons beacons;
    int a = -1;
    int b = -1;
};

TEST_F(ArchiveBeaconsTest, HoldsEveryBeaconInTimeOrderWithItsStationsAndDecodesAsALoad)
{
    ASSERT_EQ(beacons.count(), 5);
    const LocaleFormat format(QLocale::c());
    for (int row = 1; row <= 5; ++row) {
        const samples::PassBeacon& beacon = pass[static_cast<size_t>(row - 1)];
        // Rows are 1-based, and row 1 holds pass[0] although it was added last, so loading orders
        // by beacon time rather than by insertion.
        EXPECT_EQ(std::memcmp(beacons.bytes(row), beacon.bytes.data(), 216), 0) << row;
        // The same record as a load decodes from the same bytes.
        FrameBuffer buffer;
        // The bytes go in at offset 1 because the load path is told to decode from offset 1 of the
        // buffer.
        std::memcpy(buffer.data() + 1, beacon.bytes.data(), 216);
        BeaconRecord loaded;
        decodeBeacon(buffer, 1, format, loaded);
        BeaconRecord shown;
        beacons.decode(row, format, shown);
        EXPECT_EQ(shown.values, loaded.values) << row;
        EXPECT_EQ(shown.timeText, loaded.timeText) << row;
        // Columns from `fieldValues` are indexed from 0, one entry per row, so row r is entry r -
        // 1.
        for (int field : {2, 21, 33, 60, 81})
            EXPECT_EQ(beacons.fieldValues(field)[row - 1], loaded.values[static_cast<size_t>(field)]) << field;
    }
    EXPECT_EQ(beacons.stations(2).size(), 1u);
    ASSERT_EQ(beacons.stations(3).size(), 2u);
    // The second station heard it a second earlier: it is the first reception.
    EXPECT_EQ(beacons.stations(3)[0], b);
    EXPECT_EQ(beacons.firstReception(3), pass[2].receptionSeconds - 1);
    // `times()` is 0-based too: entry 4 is row 5.
    EXPECT_EQ(beacons.times()[4], beacons.beaconTime(5));
}

TEST_F(ArchiveBeaconsTest, LiveBeaconsJoinInTimeOrderAndAKnownBeaconGainsItsStation)
{
    const auto later = samples::makePass(2, Archive::beaconTime(pass[4].bytes.data()) + 60);
    // The later pass starts 60 s after the newest beacon, so it becomes a new last row, 6.
    EXPECT_EQ(beacons.add(later[0].bytes.data(), 100, a), 6);
    // A beacon older than the newest takes its place by time.
    const auto earlier = samples::makePass(1, Archive::beaconTime(pass[1].bytes.data()) + 5, 30, 9);
    // Its time lies between rows 2 and 3, so it becomes row 3 and the rows after it move down one
    // place; later[0] is now row 7.
    EXPECT_EQ(beacons.add(earlier[0].bytes.data(), 100, a), 3);
    ASSERT_EQ(beacons.count(), 7);
    for (int row = 2; row <= 7; ++row)
        EXPECT_LE(beacons.beaconTime(row - 1), beacons.beaconTime(row));
    // Heard again by another station: no new row, one more station.
    EXPECT_EQ(beacons.add(later[0].bytes.data(), 50, b), 7);
    EXPECT_EQ(beacons.count(), 7);
    EXPECT_EQ(beacons.stations(7).size(), 2u);
    EXPECT_EQ(beacons.firstReception(7), 50);
}

TEST_F(ArchiveBeaconsTest, ColumnsReadEarlierExtendWhileBeaconsOnlyComeAtTheEnd)
{
    QVector<double> times = beacons.times();
    QVector<double> volts = beacons.fieldValues(21);
    const quint64 loaded = beacons.revision();
    const auto later = samples::makePass(3, Archive::beaconTime(pass[4].bytes.data()) + 60, 30, 7);
    beacons.add(later[0].bytes.data(), 100, a);
    beacons.add(later[1].bytes.data(), 100, a);
    beacons.add(later[1].bytes.data(), 90, b); // the last row heard again
    // Appending at the end, or hearing the last row again, keeps the revision, so columns copied
    // earlier can be brought up to date by appending instead of rereading them.
    EXPECT_EQ(beacons.revision(), loaded);
    beacons.appendTimes(times);
    beacons.appendFieldValues(21, volts);
    EXPECT_EQ(times, beacons.times());
    EXPECT_EQ(volts, beacons.fieldValues(21));

    // Any other change to a row before the last is a new revision.
    const auto earlier = samples::makePass(1, Archive::beaconTime(pass[1].bytes.data()) + 5, 30, 9);
    struct Change
    {
        const char* what;
        const quint8* bytes;
        int station;
    };
    // Each change touches a row before the last: an insertion before it, and row 1 heard by
    // station b.
    for (const Change& change : {Change{"a beacon placed before the last", earlier[0].bytes.data(), a},
                                 Change{"a row before the last heard by another station", pass[0].bytes.data(), b}}) {
        const quint64 before = beacons.revision();
        beacons.add(change.bytes, 100, change.station);
        EXPECT_NE(beacons.revision(), before) << change.what;
    }
    const quint64 before = beacons.revision();
    // Clearing counts as a change as well.
    beacons.clear();
    EXPECT_NE(beacons.revision(), before);
}

TEST(Passes, SplitAtGapsLongerThanTheThreshold)
{
    // Three passes: 30 s apart within, 17 hours and exactly-the-threshold gaps between.
    const QVector<double> times{0, 30, 60, 90, 61290, 61320, 61350, 61950, 61980};
    // Pass rows are 1-based and inclusive. The gap 90→61290 is 61200 s, which splits; 61350→61950
    // is exactly 600 s and does not, but it does with 599.
    const std::vector<Pass> passes = splitPasses(times, 600);
    ASSERT_EQ(passes.size(), 2u);
    EXPECT_EQ(passes[0], (Pass{1, 4}));
    EXPECT_EQ(passes[1], (Pass{5, 9})); // 600 s is not longer than the threshold
    EXPECT_EQ(splitPasses(times, 599).size(), 3u);
    EXPECT_TRUE(splitPasses({}, 600).empty());
    // Split as the times come: the last pass grows, then a new one begins.
    for (int known = 0; known <= times.size(); ++known) {
        // For every prefix of 0 to 9 times, extending its passes with all the times must give the
        // same result as splitting all of them.
        std::vector<Pass> grown = splitPasses(times.first(known), 599);
        extendPasses(grown, times, 599);
        EXPECT_EQ(grown, splitPasses(times, 599)) << known;
    }
    EXPECT_EQ(passOfRow(passes, 4), 0);
    EXPECT_EQ(passOfRow(passes, 5), 1);
    // Row 10 lies past the last pass, which ends at row 9.
    EXPECT_EQ(passOfRow(passes, 10), -1);
}

TEST(Passes, PageUpAndPageDownGoFromPassToPass)
{
    const std::vector<Pass> passes{{1, 10}, {11, 20}, {21, 30}};
    const struct
    {
        int row;
        bool forward;
        int to;
    } cases[] = {{5, true, 11},   {11, true, 21}, {25, true, 25}, {25, false, 21},
                 {21, false, 11}, {11, false, 1}, {1, false, 1},  {3, false, 1}};
    // Forward jumps to the next pass's first row and stays put in the last pass. Back goes to the
    // start of the current pass, or of the previous one when already at a start; row 1 stays at 1.
    for (const auto& c : cases)
        EXPECT_EQ(passStepRow(passes, c.row, c.forward), c.to) << c.row << (c.forward ? " down" : " up");
}

TEST(Passes, GapThresholdFromConfIni)
{
    Config config;
    EXPECT_EQ(config.passGapMinutes, DefaultPassGapMinutes);
    applyConfigText("PASS_GAP_MINUTES = 25\n", config, true);
    EXPECT_EQ(config.passGapMinutes, 25);
    // A zero, a non-number and an out-of-range value each leave the earlier 25 in place.
    for (const char* bad : {"PASS_GAP_MINUTES=0\n", "PASS_GAP_MINUTES=ten\n", "PASS_GAP_MINUTES=99999\n"}) {
        applyConfigText(bad, config, true);
        EXPECT_EQ(config.passGapMinutes, 25) << bad;
    }
}

} // namespace
