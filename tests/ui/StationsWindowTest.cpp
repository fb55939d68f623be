// The "Stations" tab of an open archive: the station table as --stations gives it, a flagged clock
// marked, sorting, the beacons only one station heard marked on the chart, and the heard-by line.

#include "../mission/TestMission.h"
#include "ArchiveWindowFixture.h"
#include "mission/ArchiveStations.h"
#include "settings/Config.h"
#include "ui/StationCommands.h"
#include "ui/StationsTab.h"
#include "ui/WindowLook.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QTableWidget>

#include <algorithm>
#include <set>

using namespace tavrik;
using namespace tavrik::testing;

namespace {

// Column indices in the order the Stations table lays them out, used with `QTableWidget::item`.
enum Column { Station, Beacons, OnlyHere, Passes, First, Last, Untimed, Offset, Shared, Spread, Forms };

// The table row of the station named name, or -1.
int rowOf(const QTableWidget& table, const QString& name)
{
    // Linear scan by the text of the Station column. Each row is assumed to have an item there,
    // and -1 comes back when no row matches.
    for (int row = 0; row < table.rowCount(); ++row)
        if (table.item(row, Station)->text() == name)
            return row;
    return -1;
}

class StationsWindowTest : public ArchiveWindowTest
{
protected:
    // Builds the archive and, from the same archive, the `--stations` output over the widest
    // `int32` time range, so the table can be checked against the export. `conf.ini` is written
    // before the window starts.
    void SetUp() override
    {
        path = dir.filePath("stations.sqlite");
        QString error;
        auto archive = Archive::open(path, error);
        ASSERT_TRUE(archive) << error.toStdString();
        test::writeMission(*archive);
        ASSERT_TRUE(appendStationsText(stationsText, *archive, INT32_MIN, INT32_MAX, Config(), error))
            << error.toStdString();
        test::writeFile(dir.filePath("conf.ini"), "PASS_GAP_MINUTES=10\r\nCLOCK_TOLERANCE_S=10\r\n");
        startWindow(2 * test::Days * test::PassBeacons);
    }

    StationCommands& stations() { return program->stationCommands(); }
    QTableWidget& table() { return *stations().tab().table(); }

    // One JSON object per line, one line per station. The first test parses it line by line.
    QByteArray stationsText; // what --stations writes for the archive
};

} // namespace

TEST_F(StationsWindowTest, TableShowsWhatStationsExportGivesAndFlagsTheFastClock)
{
    ASSERT_TRUE(window().tabs()->isTabVisible(stations().tabIndex()));
    EXPECT_EQ(window().tabs()->tabText(stations().tabIndex()), "Stations");
    // The table must have exactly one row per exported line.
    const QList<QByteArray> lines = stationsText.trimmed().split('\n');
    ASSERT_EQ(table().rowCount(), lines.size());
    for (const QByteArray& text : lines) {
        const QJsonObject line = QJsonDocument::fromJson(text).object();
        const QString name = line["station"].toString();
        SCOPED_TRACE(name.toStdString());
        const int row = rowOf(table(), name);
        ASSERT_GE(row, 0);
        const auto cell = [&](int column) { return table().item(row, column)->text(); };
        EXPECT_EQ(cell(Beacons), QString::number(line["beacons"].toInteger()));
        EXPECT_EQ(cell(OnlyHere), QString::number(line["only_here"].toInteger()));
        EXPECT_EQ(cell(Passes), QString::number(line["passes"].toInteger()));
        EXPECT_EQ(cell(Untimed), QString::number(line["untimed"].toInteger()));
        EXPECT_EQ(cell(Shared), QString::number(line["clock_offset_beacons"].toInteger()));
        const QJsonValue offset = line["clock_offset_s"];
        // A JSON null offset becomes `nullopt`, which `offsetText` renders for a station with no
        // measured offset.
        const std::optional<double> seconds = offset.isNull() ? std::nullopt : std::optional(offset.toDouble());
        const bool flagged = line["flagged"].toBool();
        // A flagged station's offset text gets a "flagged " prefix in front of the same text the
        // tab's own formatter gives.
        EXPECT_EQ(cell(Offset), (flagged ? "flagged " : "") + StationsTab::offsetText(seconds));
        if (flagged) {
            const QTableWidgetItem* item = table().item(row, Offset);
            // Flagged cells need a text-to-background contrast of at least 4.5:1, the usual
            // minimum for readable normal text.
            EXPECT_GE(contrastRatio(item->foreground().color(), item->background().color()), 4.5);
        }
    }
    // The mission's truth: BB 120 s fast and flagged, CC 3.5 s slow, DD without an offset.
    const auto offsetOf = [&](const char* name) {
        // `Qt::UserRole` carries the numeric offset, and the value is invalid for a station
        // without one. Sorting relies on this value, as the next test shows.
        return table().item(rowOf(table(), name), Offset)->data(Qt::UserRole);
    };
    EXPECT_NEAR(offsetOf("QX0AA").toDouble(), 0, 1);
    EXPECT_NEAR(offsetOf("QX0BB").toDouble(), 120, 1);
    EXPECT_NEAR(offsetOf("QX0CC").toDouble(), -3.5, 1);
    EXPECT_FALSE(offsetOf("QX0DD").isValid());
    EXPECT_TRUE(table().item(rowOf(table(), "QX0BB"), Offset)->text().startsWith("flagged"));
    EXPECT_FALSE(table().item(rowOf(table(), "QX0CC"), Offset)->text().contains("flagged"));
}

TEST_F(StationsWindowTest, SortsByTheNumberNotTheText)
{
    const auto order = [&] {
        QStringList names;
        for (int row = 0; row < table().rowCount(); ++row)
            names << table().item(row, Station)->text();
        return names;
    };
    // By name until a header is clicked.
    EXPECT_EQ(order(), (QStringList{"QX0AA", "QX0BB", "QX0CC", "QX0DD"}));
    // Sorting uses the numeric role. A row with no value comes first, then -3.5, 0 and +120, so
    // the order goes by number and not by the cell text.
    table().sortItems(Offset, Qt::AscendingOrder);
    // No offset first, then -3.5, 0, +120.
    EXPECT_EQ(order(), (QStringList{"QX0DD", "QX0CC", "QX0AA", "QX0BB"}));
    table().sortItems(Beacons, Qt::DescendingOrder);
    EXPECT_EQ(table().item(table().rowCount() - 1, Station)->text(), "QX0DD");
    // The row chosen still names its own station.
    table().setCurrentCell(rowOf(table(), "QX0CC"), Station);
    // After sorting, `stationOfRow` must still map the chosen row to QX0CC's archive id, not to
    // the station that was first at that index.
    EXPECT_EQ(stations().tab().stationOfRow(table().currentRow()),
              program->archiveCommands().archive()->stationId("QX0CC"));
}

TEST_F(StationsWindowTest, ChoosingAStationMarksTheBeaconsOnlyItHeard)
{
    Archive& archive = *program->archiveCommands().archive();
    const int bb = archive.stationId("QX0BB");
    table().setCurrentCell(rowOf(table(), "QX0BB"), Station);
    const ArchiveBeacons& beacons = program->archiveCommands().beacons();
    std::set<double> onlyBB;
    // Archive rows are numbered from 1 to `count()`. A beacon counts as BB's alone when its
    // station list has exactly one entry and that entry is BB.
    for (int row = 1; row <= beacons.count(); ++row)
        if (beacons.stations(row).size() == 1 && beacons.stations(row).front() == bb)
            onlyBB.insert(beacons.beaconTime(row));
    // Beacons 35-39 of every pass.
    ASSERT_EQ(onlyBB.size(), size_t(5 * 2 * test::Days));
    const std::vector<double>& marked = stations().markedTimes();
    // Both sides are compared as sets, so the order of the marked times does not matter.
    EXPECT_EQ(std::set<double>(marked.begin(), marked.end()), onlyBB);
    EXPECT_EQ(table().item(table().currentRow(), OnlyHere)->text(), QString::number(onlyBB.size()));

    // CC heard nothing alone: its choice takes BB's marks away.
    table().setCurrentCell(rowOf(table(), "QX0CC"), Station);
    EXPECT_TRUE(stations().markedTimes().empty());
}

TEST_F(StationsWindowTest, HeardByLineNamesTheFlaggedClock)
{
    // Row 40 is the last beacon of the first pass, heard by BB alone; row 2 by AA alone.
    slider().setValue(test::PassBeacons);
    EXPECT_TRUE(archive().heardByLabel()->text().startsWith("heard by QX0BB (clock +120.0 s)"))
        << archive().heardByLabel()->text().toStdString();
    slider().setValue(2);
    EXPECT_TRUE(archive().heardByLabel()->text().startsWith("heard by QX0AA \u00b7"))
        << archive().heardByLabel()->text().toStdString();
    slider().setValue(20);
    const QString both = archive().heardByLabel()->text();
    EXPECT_TRUE(both.contains("QX0BB (clock +120.0 s)")) << both.toStdString();
    // Only a flagged clock is annotated in the heard-by line. CC's -3.5 s offset is not flagged,
    // so no parenthesis follows its name.
    EXPECT_FALSE(both.contains("QX0CC (")) << both.toStdString();
}
