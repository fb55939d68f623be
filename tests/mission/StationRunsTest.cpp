// --stations and --clock through the command line's archive run.

#include "../QtPrinters.h"
#include "../TestFiles.h"
#include "../archive/ArchiveRuns.h"
#include "TestMission.h"
#include "decode/UtcTime.h"
#include "mission/ArchiveStations.h"
#include "mission/StationLines.h"
#include "settings/Config.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace tavrik;
using namespace tavrik::test;

namespace {

// Splits on newlines and skips empty pieces, so the final newline adds no object; a line that is
// not JSON becomes an empty object.
std::vector<QJsonObject> jsonLines(const QByteArray& text)
{
    std::vector<QJsonObject> lines;
    for (const QByteArray& line : text.split('\n'))
        if (!line.isEmpty())
            lines.push_back(QJsonDocument::fromJson(line).object());
    return lines;
}

class StationRuns : public ::testing::Test
{
protected:
    // Each test gets a fresh temporary directory whose mission.db holds writeMission's beacons.
    void SetUp() override
    {
        QString error;
        const std::unique_ptr<Archive> archive = Archive::open(path(), error);
        ASSERT_TRUE(archive) << error.toStdString();
        writeMission(*archive);
        // The program's own conf.ini, whatever the machine holds.
        writeFile(dir.filePath("conf.ini"), "PASS_GAP_MINUTES = 10\r\nCLOCK_TOLERANCE_S = 10\r\n");
    }
    QString path() const { return dir.filePath("mission.db"); }
    // Puts --archive and --config first so every run reads this directory's archive and conf.ini,
    // then adds the test's own options.
    QStringList archiveRun(const QStringList& more) const
    {
        return QStringList{"--archive", path(), "--config", dir.filePath("conf.ini")} + more;
    }

    QTemporaryDir dir;
};

} // namespace

// The mission of three stations, one 120 s fast and one 3.5 s slow, and an on-board clock that
// loses 2 s a day: the command line gives the figures the engines give.
TEST_F(StationRuns, StationsAndClockGiveTheOffsetsTheFlagAndTheDrift)
{
    const QString stationsOut = dir.filePath("stations.jsonl");
    // The stations go to a file and the clock to standard output, so result.out holds only clock
    // lines.
    const RunResult result = run(archiveRun({"--stations", stationsOut, "--clock", "-"}));
    ASSERT_EQ(result.exitCode, 0) << result.err.toStdString();

    const std::vector<QJsonObject> stations = jsonLines(readFile(stationsOut));
    // Four lines: AA, BB, CC and DD, whose only beacon has no time.
    ASSERT_EQ(stations.size(), size_t(4));
    const char* names[] = {"QX0AA", "QX0BB", "QX0CC", "QX0DD"};
    // These match writeMission's clockAhead; only BB's 120 s is beyond conf.ini's 10 s tolerance,
    // hence flagged just for i == 1.
    const double offsets[] = {0, 120, -3.5};
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(names[i]);
        EXPECT_EQ(stations[i]["station"].toString(), names[i]);
        // 30 beacons a pass, two passes a day for Days = 30 days: 1800.
        EXPECT_EQ(stations[i]["beacons"].toInteger(), 30 * 2 * Days);
        EXPECT_NEAR(stations[i]["clock_offset_s"].toDouble(), offsets[i], 1.0);
        EXPECT_EQ(stations[i]["flagged"].toBool(), i == 1);
    }
    // DD has no timed beacon to compare, so its offset is null.
    EXPECT_TRUE(stations[3]["clock_offset_s"].isNull());
    // Every beacon AA heard came in the plain beacon form.
    EXPECT_EQ(stations[0]["forms"].toObject(), (QJsonObject{{"beacon", 30 * 2 * Days}}));

    // One line per pass; the drift over them.
    const std::vector<QJsonObject> clock = jsonLines(result.out);
    // Two passes a day over 30 days: 60 clock lines.
    ASSERT_EQ(clock.size(), size_t(2 * Days));
    std::vector<ClockPoint> points;
    for (const QJsonObject& line : clock) {
        const std::optional<UtcSpan> start = parseUtcTime(line["pass_start"].toString());
        ASSERT_TRUE(start) << line["pass_start"].toString().toStdString();
        // parseUtcTime gives a span; its first second is the pass start.
        points.push_back({start->first, line["beacons"].toInteger(), line["clock_error_s"].toDouble()});
    }
    // MissionStart - 5 equals the on-board stamp of the first beacon, taken while that clock is 5
    // s behind.
    EXPECT_EQ(points.front().passStart, MissionStart - 5);
    // The window runs from a day before the mission to 40 days after it, so it covers all 60
    // passes; the mission's clock loses 2 s a day.
    const std::optional<double> drift = clockDrift(points, MissionStart - 86400, MissionStart + 40 * 86400);
    ASSERT_TRUE(drift);
    EXPECT_NEAR(*drift, 2.0, 0.2);

    // The same bytes as the engines' own lines.
    QString error;
    const std::unique_ptr<Archive> archive = Archive::open(path(), error);
    const std::optional<StationReport> report =
        readStationReport(*archive, INT32_MIN, INT32_MAX, Config(), true, error);
    ASSERT_TRUE(report) << error.toStdString();
    QByteArray stationsText, clockText;
    for (size_t i = 0; i < report->stations.size(); ++i)
        appendStationLine(stationsText, report->names[i], report->stations[i], report->forms[i]);
    for (const ClockPoint& point : report->clock)
        appendClockLine(clockText, point);
    // Byte equality shows the command line writes exactly what appendStationLine and
    // appendClockLine make from the report.
    EXPECT_EQ(readFile(stationsOut), stationsText);
    EXPECT_EQ(result.out, clockText);
}

// --from and --to choose the beacons, conf.ini the tolerance; a summary goes beside a line export.
TEST_F(StationRuns, FromToAndTheToleranceApply)
{
    // Replaces the fixture's conf.ini with a 2 s tolerance only, so CC's -3.5 s is now flagged as
    // well as BB's 120 s.
    writeFile(dir.filePath("conf.ini"), "CLOCK_TOLERANCE_S = 2\r\n");
    const QString json = dir.filePath("beacons.jsonl");
    // The first two days: four passes.
    const RunResult result =
        run(archiveRun({"--stations", "-", "--json", json, "--from", "2018-01-04", "--to", "2018-01-05"}));
    ASSERT_EQ(result.exitCode, 0) << result.err.toStdString();
    const std::vector<QJsonObject> stations = jsonLines(result.out);
    ASSERT_EQ(stations.size(), size_t(4));
    for (size_t i = 0; i < 3; ++i) {
        // The two days from MissionStart hold four passes, each with 30 beacons per station,
        // giving 120.
        EXPECT_EQ(stations[i]["passes"].toInteger(), 4) << i;
        EXPECT_EQ(stations[i]["beacons"].toInteger(), 4 * 30) << i;
        EXPECT_EQ(stations[i]["flagged"].toBool(), i != 0) << i; // CC's 3.5 s is beyond 2 s
    }
    // The --json export holds one line per beacon, not per station that heard it: 4 passes of 40
    // make 160, where receptions would number 360.
    EXPECT_EQ(jsonLines(readFile(json)).size(), size_t(4 * PassBeacons));

    // A --from after the whole mission leaves no beacons; that is still a success with empty
    // output.
    const RunResult none = run(archiveRun({"--clock", "-", "--from", "2019-01-01"}));
    EXPECT_EQ(none.exitCode, 0) << none.err.toStdString();
    EXPECT_EQ(none.out, QByteArray());
}

// The program itself finds conf.ini beside it for the report, and says nothing else.
TEST_F(StationRuns, TheProgramWritesTheReportAlone)
{
    QProcess program;
    // No --config is given here, so this only passes if the program finds a conf.ini itself; any
    // warning on standard error fails it.
    program.start(QStringLiteral(TAVRIK_DECODER), {"--archive", path(), "--stations", "-"});
    ASSERT_TRUE(program.waitForFinished(60000));
    EXPECT_EQ(program.exitCode(), 0);
    EXPECT_EQ(program.readAllStandardError(), QByteArray());
    EXPECT_EQ(jsonLines(program.readAllStandardOutput()).size(), size_t(4));
}

// Each case must be a usage error whose message starts with the listed text.
TEST(StationOptions, SummariesNeedAnArchiveAndNoLiveSource)
{
    const struct
    {
        const char* arguments;
        const char* message;
    } cases[] = {
        {"--stations - a.kss", "--stations needs --archive"},
        {"--clock out.jsonl a.kss", "--clock needs --archive"},
        {"--archive a.db --stations - --kiss-tcp localhost", "--stations sums up the archive"},
        {"--archive a.db --stations - --clock -", "Only one export can go to standard output"},
        {"--archive a.db --stations a.db", "a.db is the archive"},
    };
    for (const auto& c : cases) {
        // Arguments are split on single spaces, so no case may hold a quoted space.
        const CommandLine line = parse(QString::fromLatin1(c.arguments).split(u' '));
        EXPECT_EQ(line.mode, CommandLine::Mode::UsageError) << c.arguments;
        EXPECT_TRUE(line.message.startsWith(QLatin1String(c.message))) << line.message.toStdString();
    }
    // Stations to a file and the clock to standard output together are accepted, since only one
    // export uses "-".
    const CommandLine ok =
        parse({"--archive", "a.db", "--stations", "s.jsonl", "--clock", "-", "--from", "2018-01-04"});
    EXPECT_EQ(ok.mode, CommandLine::Mode::Headless) << ok.message.toStdString();
    EXPECT_EQ(ok.out(u"stations"), "s.jsonl");
}
