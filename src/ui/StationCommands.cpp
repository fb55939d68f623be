/*
 * Adds the Stations tab and keeps it, a per-station clock note and some chart marks in step with
 * the open archive. readStations runs on every recordsReplaced signal. It clears the marks, shows
 * the tab only for an archive, fills the tab from readStationReport and records flagged stations'
 * clock offsets. Those offsets feed stationNote, which the archive commands call for heard-by
 * texts. Choosing a station in the tab draws dashed lines at the beacons only that station heard;
 * the lines show only on the time axis.
 */
#include "StationCommands.h"

#include "ArchiveCommands.h"
#include "FieldChart.h"
#include "MainWindow.h"
#include "StationsTab.h"
#include "TabContainer.h"

#include <qcustomplot.h>

namespace tavrik {

namespace {

constexpr int SixTabWidth = 122; // six equal tab headers across the 737-pixel container
const QString MarkLayer = QStringLiteral("stationMarks");
// The colour of the dashed station marks.
constexpr QColor MarkColor(0, 130, 90);
// The beacons marked on the chart, at most: more would hide the data. Beyond it every n-th is.
constexpr size_t MaxMarks = 2000;

} // namespace

StationCommands::StationCommands(MainWindow& window, ArchiveCommands& archive)
    : QObject(&window), m_window(window), m_archive(archive)
{
    TabContainer* tabs = window.tabs();
    m_tab = new StationsTab;
    tabs->setHeaderWidth(SixTabWidth);
    // The index is taken before addPage, so it is the new page's index.
    m_tabIndex = tabs->count();
    tabs->addPage(QStringLiteral("Stations"));
    tabs->place(m_tabIndex, m_tab, QRect(8, 32, 721, 377));
    // The tab stays hidden until readStations finds an archive.
    tabs->setTabVisible(m_tabIndex, false);
    connect(m_tab, &StationsTab::stationChosen, this, &StationCommands::markOnlyHere);
    connect(&window, &MainWindow::recordsReplaced, this, &StationCommands::readStations);
    archive.setStationNote([this](int station) { return stationNote(station); });
    // The marks stand at beacon times: they mean nothing on an axis of record numbers.
    connect(window.chart(), &FieldChart::axisChanged, this, [this](FieldChart::Axis axis) {
        for (QCPAbstractItem* item : m_marks)
            item->setVisible(axis == FieldChart::Axis::Time);
    });
}

StationCommands::~StationCommands() = default;

void StationCommands::readStations()
{
    // The old marks and offsets belong to the records just replaced, so they go before anything is
    // read.
    clearMarks();
    m_flagged.clear();
    Archive* archive = m_archive.archive();
    // The tab shows only when there is an archive and the window's rows report isArchive.
    const bool open = archive && m_window.rows().isArchive();
    m_window.tabs()->setTabVisible(m_tabIndex, open);
    if (!open) {
        m_tab->setReport({});
        return;
    }
    QString error;
    // The report covers the whole int32 time range.
    const std::optional<StationReport> report =
        readStationReport(*archive, INT32_MIN, INT32_MAX, m_config, false, error);
    if (!report) {
        m_window.setStatus(QStringLiteral("Cannot read the archive's stations: ") + error);
        m_tab->setReport({});
        return;
    }
    // Only stations that are both flagged and have a clock offset are kept, so the others get an
    // empty note.
    for (const StationStats& stats : report->stations)
        if (stats.flagged && stats.clockOffset)
            m_flagged[stats.station] = *stats.clockOffset;
    m_tab->setReport(*report);
    // The heard-by line of the beacon shown names its flagged stations now.
    if (auto* label = m_archive.heardByLabel())
        label->setText(m_archive.heardByText(m_window.recordSlider()->value()));
}

QString StationCommands::stationNote(int station) const
{
    const auto found = m_flagged.find(station);
    // Returns " (clock ... s)" with offsetText's rendering of the stored offset, or an empty
    // string for stations not kept.
    return found == m_flagged.end() ? QString()
                                    : QStringLiteral(" (clock %1 s)").arg(StationsTab::offsetText(found->second));
}

void StationCommands::clearMarks()
{
    FieldChart* chart = m_window.chart();
    for (QCPAbstractItem* item : m_marks)
        chart->removeItem(item);
    m_marks.clear();
    m_markedTimes.clear();
}

void StationCommands::markOnlyHere(int station)
{
    clearMarks();
    const ArchiveBeacons& beacons = m_archive.beacons();
    std::vector<double> times;
    // Beacon rows run from 1 to count. A beacon counts only if its heard-by list is exactly this
    // one station.
    for (int row = 1; row <= beacons.count(); ++row) {
        const std::span<const quint16> heard = beacons.stations(row);
        if (heard.size() == 1 && heard.front() == station)
            times.push_back(double(beacons.beaconTime(row)));
    }
    // The step is the ceiling of count / MaxMarks. Example: 4500 times give a step of 3 and 1500
    // marks, while 2000 or fewer give a step of 1.
    const size_t step = times.size() > MaxMarks ? (times.size() + MaxMarks - 1) / MaxMarks : 1;
    FieldChart* chart = m_window.chart();
    // The layer is created once, above "main", so the marks are drawn over the data.
    if (!chart->layer(MarkLayer))
        chart->addLayer(MarkLayer, chart->layer(QStringLiteral("main")), QCustomPlot::limAbove);
    // On a record-number axis, marks are created hidden; the axisChanged handler shows them later.
    const bool shown = chart->axis() == FieldChart::Axis::Time;
    for (size_t i = 0; i < times.size(); i += step) {
        auto* line = new QCPItemStraightLine(chart);
        line->setLayer(MarkLayer);
        line->setPen(QPen(MarkColor, 1, Qt::DashLine));
        line->setSelectable(false);
        // A straight line through (t, 0) and (t, 1) is vertical at x = t and spans any y range.
        line->point1->setCoords(times[i], 0);
        line->point2->setCoords(times[i], 1);
        line->setVisible(shown);
        m_marks.push_back(line);
        m_markedTimes.push_back(times[i]);
    }
    // A queued replot merges with other pending replots.
    chart->replot(QCustomPlot::rpQueuedReplot);
}

} // namespace tavrik
