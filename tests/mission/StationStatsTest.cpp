/*
 * Checks the station summaries and per-pass on-board clock points that readStationReport builds
 * from writeMission's archive, read through appendStationLine's JSON so that field names and nulls
 * are tested too. A StationTally fed directly shows how stations that never share a beacon get
 * separate zero points. clockDrift is tried over the whole mission, one week and a window too
 * short to give a value.
 */
#include "mission/StationStats.h"

#include "../QtPrinters.h"
#include "TestMission.h"
#include "archive/Archive.h"
#include "mission/ArchiveStations.h"
#include "mission/StationLines.h"
#include "settings/Config.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <array>
#include <cmath>

using namespace tavrik;
using namespace tavrik::test;

namespace {

// Formats station i as a line and parses it back, so its fields can be read by name.
QJsonObject stationLine(const StationReport& report, size_t i)
{
    QByteArray line;
    appendStationLine(line, report.names[i], report.stations[i], report.forms[i]);
    return QJsonDocument::fromJson(line).object();
}

} // namespace

TEST(StationStats, ThreeStationsOneFastOneSlowAndADriftingOnBoardClock)
{
    QTemporaryDir dir;
    QString error;
    const std::unique_ptr<Archive> archive = Archive::open(dir.filePath("mission.db"), error);
    ASSERT_TRUE(archive) << error.toStdString();
    writeMission(*archive);

    const Config config; // passes split at 10 minutes, tolerance 10 s
    const std::optional<StationReport> report =
        readStationReport(*archive, MissionStart - 86400, MissionStart + 40 * 86400, config, true, error);
    ASSERT_TRUE(report) << error.toStdString();
    ASSERT_EQ(report->names, (std::vector<QString>{"QX0AA", "QX0BB", "QX0CC", "QX0DD"}));

    struct Expected
    {
        qint64 onlyHere;
        double offset;
        bool flagged;
    };
    // AA alone hears beacons 0-4 of each pass, 5 × 60 = 300, less beacon 0 of the first pass which
    // DD heard too; BB alone hears 35-39, making 300; every beacon CC hears is also heard by AA or
    // BB, so 0.
    const Expected expected[] = {{5 * 2 * Days - 1, 0, false}, {5 * 2 * Days, 120, true}, {0, -3.5, false}};
    for (size_t i = 0; i < 3; ++i) {
        const QJsonObject line = stationLine(*report, i);
        SCOPED_TRACE(report->names[i].toStdString());
        EXPECT_EQ(line["beacons"].toInteger(), 30 * 2 * Days);
        EXPECT_EQ(line["only_here"].toInteger(), expected[i].onlyHere);
        EXPECT_EQ(line["passes"].toInteger(), 2 * Days);
        EXPECT_EQ(line["untimed"].toInteger(), 0);
        EXPECT_NEAR(line["clock_offset_s"].toDouble(), expected[i].offset, 1.0);
        // The offset counts beacons another station also heard: AA's 5-29 and BB's 10-34 give 25 a
        // pass, and all 30 of CC's are shared.
        EXPECT_EQ(line["clock_offset_beacons"].toInteger(), (i == 2 ? 30 : 25) * 2 * Days);
        EXPECT_LT(line["clock_spread_s"].toDouble(), 1.0);
        EXPECT_EQ(line["flagged"].toBool(), expected[i].flagged);
    }
    EXPECT_EQ(stationLine(*report, 0)["first"].toString(), "2018-01-04T10:00:00Z");
    // BB's last beacon is beacon 39 of pass 59: MissionStart + 59 × 43200 + 390 s, plus 120 s
    // fast, is 29.5 days and 510 s after 10:00 on the 4th, which is 22:08:30 on 2 February.
    EXPECT_EQ(stationLine(*report, 1)["last"].toString(), "2018-02-02T22:08:30Z");

    QByteArray untimed;
    appendStationLine(untimed, report->names[3], report->stations[3], report->forms[3]);
    // With no time on DD's one beacon, first, last, offset and spread are null and untimed is 1.
    EXPECT_EQ(untimed, "{\"station\":\"QX0DD\",\"beacons\":1,\"only_here\":0,\"passes\":1,\"first\":null,\"last\":null,"
                       "\"untimed\":1,\"clock_offset_s\":null,\"clock_offset_beacons\":0,\"clock_spread_s\":null,"
                       "\"flagged\":false,\"forms\":{\"beacon\":1}}\n");

    // The on-board clock: one point per pass, from AA and CC only.
    ASSERT_EQ(report->clock.size(), size_t(2 * Days));
    // Flagged BB is left out: AA's 0-29 and CC's 5-34 together cover beacons 0-34, which is 35.
    EXPECT_EQ(report->clock[0].beacons, 35);
    EXPECT_NEAR(report->clock[0].clockError, 5.0, 1.0);
    // The last pass starts 29.5 days in, so 5 + 2 × 29.5 = 64 s.
    EXPECT_NEAR(report->clock.back().clockError, 5.0 + 2 * (Days - 0.5), 1.0);
    const std::optional<double> drift = clockDrift(report->clock, MissionStart, MissionStart + Days * 86400);
    ASSERT_TRUE(drift);
    EXPECT_NEAR(*drift, 2.0, 0.2);
    const std::optional<double> firstWeek = clockDrift(report->clock, MissionStart, MissionStart + 7 * 86400);
    ASSERT_TRUE(firstWeek);
    EXPECT_NEAR(*firstWeek, 2.0, 0.2);
    // One hour holds a single pass, too few points for a drift.
    EXPECT_FALSE(clockDrift(report->clock, MissionStart, MissionStart + 3600));
}

TEST(StationStats, AStationOffOnlyMovesItselfAndSeparateGroupsEachHaveAZero)
{
    // Stations 1, 2 and 3 hear the even beacons (3 is 300 s ahead, 2 now and then a second); 7 and
    // 8 the odd ones (8 is 40 s behind 7), never with the others; 9 hears beacons of its own.
    StationTally tally(600, 10);
    // 50 beacons 30 s apart; even ones go to 1, 2 and 3, odd ones to 7 and 8, and station 9 hears
    // a separate beacon one second later each time.
    for (qint64 b = 0; b < 50; ++b) {
        const qint64 t = 1515060000 + 30 * b;
        const HeardAt heard[] = {{t, 1}, {t + (b % 3 == 0 ? 1 : 0), 2}, {t + 300, 3}, {t + 5, 7}, {t - 35, 8}, {t, 9}};
        tally.add(t, b % 2 == 0 ? std::span<const HeardAt>(heard, 3) : std::span<const HeardAt>(heard + 3, 2));
        tally.add(t + 1, std::span<const HeardAt>(heard + 5, 1));
    }
    const std::vector<StationStats> stations = tally.finish();
    ASSERT_EQ(stations.size(), size_t(6));
    // Of two stations, the one behind is the zero.
    const std::optional<double> offsets[] = {0, 0, 300, 40, 0, std::nullopt};
    const bool flagged[] = {false, false, true, true, false, false};
    for (size_t i = 0; i < stations.size(); ++i) {
        EXPECT_EQ(stations[i].clockOffset, offsets[i]) << stations[i].station;
        EXPECT_EQ(stations[i].flagged, flagged[i]) << stations[i].station;
    }
    EXPECT_EQ(stations[5].onlyHere, 50);
}

TEST(StationStats, AClockLine)
{
    QByteArray line;
    // The fields are pass start, beacon count and clock error; 1515060000 is MissionStart.
    appendClockLine(line, {1515060000, 58, 12.5});
    EXPECT_EQ(line, "{\"pass_start\":\"2018-01-04T10:00:00Z\",\"beacons\":58,\"clock_error_s\":12.5}\n");
}
