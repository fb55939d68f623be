#include "ArchiveCommands.h"

#include "ClientArea.h"
#include "FieldChart.h"
#include "LiveCommands.h"
#include "LoadCommands.h"
#include "MainWindow.h"
#include "PassesTab.h"
#include "RecordSlider.h"
#include "TabContainer.h"
#include "WindowSession.h"
#include "chart/TimeAxis.h"
#include "decode/FieldText.h"
#include "decode/FrameBuffer.h"
#include "decode/UtcTime.h"
#include "input/HexLine.h"
#include "net/KissTcpSource.h"
#include "output/Destination.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QScrollBar>
#include <QTableWidget>

namespace tavrik {

namespace {

// Four tab headers across the 737-pixel container.
constexpr int FourTabWidth = 184;
// Room beside a pass zoomed into, as a share of its duration.
constexpr double PassMargin = 0.05;
// The most beacons of a pass the Hexdump tab shows.
constexpr int HexDumpBeacons = 1000;

} // namespace

ArchiveCommands::ArchiveCommands(MainWindow& window, WindowSession& session, LoadCommands& loads, LiveCommands& live)
    : QObject(&window), m_window(window), m_session(session), m_live(live)
{
    m_fileDialog = [&window](const QString& folder) {
        return QFileDialog::getOpenFileName(&window, QStringLiteral("Open Mission Archive"), folder,
                                            QStringLiteral("Mission Archives (*.sqlite *.db *.tvk);;All Files (*)"));
    };
    m_saveDialog = [&window](const QString& suggested) {
        return QFileDialog::getSaveFileName(&window, QStringLiteral("Export Pass List"), suggested,
                                            QStringLiteral("CSV Files (*.csv);;All Files (*)"));
    };
    // Between "Beacon A" and the beacon's time.
    m_heardBy = new QLabel(window.clientArea());
    m_heardBy->setObjectName(QStringLiteral("HeardBy"));
    m_heardBy->hide();
    if (auto* area = qobject_cast<ClientArea*>(window.clientArea()))
        area->setBeaconNote(m_heardBy);

    m_passesTab = new PassesTab;
    TabContainer* tabs = window.tabs();
    tabs->setHeaderWidth(FourTabWidth);
    m_passesTabIndex = tabs->count();
    tabs->addPage(QStringLiteral("Passes"));
    tabs->place(m_passesTabIndex, m_passesTab, QRect(8, 32, 721, 377));
    connect(tabs, &QTabWidget::currentChanged, this, [this](int index) {
        if (index == m_passesTabIndex)
            updatePassList();
    });
    connect(m_passesTab, &PassesTab::passChosen, this, &ArchiveCommands::showPass);
    connect(m_passesTab, &PassesTab::exportRequested, this, [this] {
        const QString folder =
            m_archive ? QFileInfo(m_archive->path()).absolutePath() : QFileInfo(m_session.currentPath).absolutePath();
        const QString path = m_saveDialog(QDir(folder).filePath(QStringLiteral("passes.csv")));
        if (!path.isEmpty())
            exportPasses(path);
    });

    if (auto* slider = qobject_cast<RecordSlider*>(window.recordSlider()))
        slider->setPageTarget([this](int value, bool forward) { return passStepRow(passes(), value, forward); });
    connect(window.recordSlider(), &QScrollBar::valueChanged, this, &ArchiveCommands::recordShown);
    // The operator's own moves of the slider take a chart that shows a pass along to the next one;
    // the program's (the newest live beacon) leave the chart where it is. An action comes before
    // the value changes (arrows) or after it (pages): its row is taken once the event is done.
    connect(window.recordSlider(), &QAbstractSlider::actionTriggered, this,
            [this] { QTimer::singleShot(0, this, [this] { followPass(m_window.recordSlider()->value(), true); }); });
    connect(window.openArchiveAction(), &QAction::triggered, this, &ArchiveCommands::openArchive);
    loads.setArchiveOpener([this](const QString& path) { return open(path); });
    loads.setKeepsView([this] { return isOpen() || m_live.source().isActive(); });
    connect(&loads, &LoadCommands::loadStarted, this, &ArchiveCommands::close);
    connect(&live, &LiveCommands::started, this, &ArchiveCommands::liveStarted);
    connect(&live, &LiveCommands::caughtUp, this, [this] {
        recordShown();
        if (m_window.tabs()->currentIndex() == m_passesTabIndex)
            updatePassList();
    });
}

ArchiveCommands::~ArchiveCommands() = default;

void ArchiveCommands::setPassGapMinutes(int minutes)
{
    m_gapSeconds = minutes * 60.0;
    m_window.chart()->setGapSeconds(m_gapSeconds);
}

void ArchiveCommands::openArchive()
{
    const QString folder = m_archive                         ? QFileInfo(m_archive->path()).absolutePath()
                           : m_session.currentPath.isEmpty() ? m_startFolder
                                                             : QFileInfo(m_session.currentPath).absolutePath();
    const QString path = m_fileDialog(folder);
    if (!path.isEmpty())
        open(path);
}

bool ArchiveCommands::open(const QString& path)
{
    // The dialog offers any file; one that is not there is never made into a new archive here.
    if (!QFileInfo(path).isFile() || !Archive::looksLikeDatabase(path)) {
        m_window.setStatus(path + QStringLiteral(" is no mission archive"));
        return false;
    }
    // The archive open now is read anew: its own connection would keep a second one waiting.
    if (m_archive && QFileInfo(m_archive->path()).canonicalFilePath() == QFileInfo(path).canonicalFilePath())
        close();
    QString error;
    std::unique_ptr<Archive> archive = Archive::open(path, error);
    if (!archive) {
        m_window.setStatus(error);
        return false;
    }
    close();
    m_window.setStatus(path + QStringLiteral(": reading the archive\u2026"));
    m_window.statusLine()->repaint();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const bool read = m_beacons.load(*archive, error);
    QApplication::restoreOverrideCursor();
    if (!read) {
        m_window.setStatus(error);
        return false;
    }
    m_live.setArchive(nullptr);
    m_archive = std::move(archive);
    m_live.setBeaconSink(&m_liveSink);
    m_live.setArchive(m_archive.get());
    if (m_live.source().isActive())
        m_liveStation = m_archive->stationId(m_live.station());
    m_session.currentPath = path;
    // Last is the file used last (File › "Open Recent" lists them newest first).
    m_session.loadedPaths.removeAll(path);
    m_session.loadedPaths.append(path);
    showArchive();
    m_window.setStatus(QStringLiteral("%1: %2 beacons").arg(path).arg(m_beacons.count()));
    return true;
}

void ArchiveCommands::showArchive()
{
    m_window.setRows(BeaconRows(m_beacons, m_session.format));
    m_window.chart()->setAxis(FieldChart::Axis::Time);
    m_window.clearValueBoxes();
    m_window.setRecordCount(m_beacons.count());
    QScrollBar* slider = m_window.recordSlider();
    // The newest beacon first, as a live connection shows it.
    if (slider->value() != slider->maximum())
        slider->setValue(slider->maximum());
    else
        m_window.showSliderRecord();
    // The field the operator selected; else, as Flags say little over a mission, the first
    // converter's voltage, as a KISS load charts it.
    const ViewState& view = m_window.view();
    const int charted = view.selectedField > 0 ? view.selectedField : view.chartedField;
    m_window.drawFieldChart(charted == 0 ? MainWindow::FirstChartField : charted);
    m_window.chart()->showWholeLoad();
    m_heardBy->show();
    recordShown();
    if (m_window.tabs()->currentIndex() == m_passesTabIndex)
        updatePassList();
}

void ArchiveCommands::close()
{
    if (!m_archive)
        return;
    m_live.setArchive(nullptr);
    m_live.setBeaconSink(nullptr);
    m_archive.reset();
    m_liveStation = -1;
    m_window.setRows(m_session.store);
    m_beacons.clear();
    m_heardBy->hide();
    m_heardBy->clear();
    m_hexRows = {};
    m_window.setHexDumpText(m_session.hexDumpText);
}

void ArchiveCommands::liveStarted(const QString&, const QString& station)
{
    if (m_archive)
        m_liveStation = m_archive->stationId(station);
}

bool ArchiveCommands::LiveSink::takeBeacon(const FrameBuffer& buffer, int base, const LocaleFormat&,
                                           const Reception& reception, QByteArrayView)
{
    // The reception hands on only what the archive stored, at the time the archive stored.
    ArchiveCommands& owner = m_owner;
    if (!owner.m_archive)
        return false;
    const qint64 time = reception.hasTime() ? reception.utcSeconds() : Archive::UnknownTime;
    owner.m_beacons.add(buffer.data() + base, time, owner.m_liveStation);
    return true;
}

void ArchiveCommands::recordShown()
{
    const int row = m_window.recordSlider()->value();
    followPass(row, false);
    if (!m_archive)
        return;
    m_heardBy->setText(heardByText(row));
    showHexDump(row);
}

void ArchiveCommands::followPass(int row, bool moveChart)
{
    const std::vector<Pass>& all = passes();
    const int index = passOfRow(all, row);
    // The chart moves on to the shown beacon's pass while it shows the pass zoomed into last.
    FieldChart* chart = m_window.chart();
    if (moveChart && m_zoomedPass >= 0 && index >= 0 && index != m_zoomedPass && chart->view() == m_zoomedView) {
        chart->setView(passView(index));
        m_zoomedView = chart->view();
        m_zoomedPass = index;
    } else if (index == m_zoomedPass && chart->view() != m_zoomedView) {
        m_zoomedPass = -1;
    }
    markPass(index);
}

void ArchiveCommands::markPass(int index)
{
    QTableWidget* table = m_passesTab->table();
    if (index >= 0 && index < table->rowCount()) {
        if (table->currentRow() != index)
            table->setCurrentCell(index, 0);
    } else {
        table->clearSelection();
    }
}

void ArchiveCommands::showHexDump(int row)
{
    // The beacons of the shown beacon's pass, at most HexDumpBeacons around it, as --hexdump writes
    // them: a whole archive would be hundreds of megabytes of text.
    const std::vector<Pass>& all = passes();
    const int index = passOfRow(all, row);
    HexRows shown{0, -1, m_timeColumn.revision, m_window.addTimestamp()};
    if (index >= 0) {
        const Pass& pass = all[static_cast<size_t>(index)];
        shown.first = std::clamp(row - HexDumpBeacons / 2, pass.firstRow,
                                 std::max(pass.firstRow, pass.lastRow - HexDumpBeacons + 1));
        shown.last = std::min(pass.lastRow, shown.first + HexDumpBeacons - 1);
    }
    if (shown == m_hexRows)
        return;
    m_hexRows = shown;
    QByteArray text;
    QByteArray line;
    QString time;
    for (int r = shown.first; r <= shown.last; ++r) {
        const qint64 first = m_beacons.firstReception(r);
        time = first == Archive::UnknownTime ? QString() : utcMillisecondsText(quint64(first) * 1000);
        writeHexLine(line, m_beacons.bytes(r), Archive::BeaconBytes, shown.timestamps ? &time : nullptr);
        text += line;
    }
    m_window.setHexDumpText(text);
}

QString ArchiveCommands::heardByText(int row) const
{
    if (!m_archive || row < 1 || row > m_beacons.count())
        return {};
    QStringList names;
    for (quint16 id : m_beacons.stations(row))
        names << m_archive->stationName(id) + (m_stationNote ? m_stationNote(id) : QString());
    QString text = QStringLiteral("heard by ") + names.join(QStringLiteral(", "));
    if (const qint64 first = m_beacons.firstReception(row); first != Archive::UnknownTime)
        text += QStringLiteral(" \u00b7 first ") + timeOfDayText(first) + QStringLiteral(" UTC");
    return text;
}

const std::vector<Pass>& ArchiveCommands::passes()
{
    // Beacons added at the end of the archive only extend the passes; anything else splits anew.
    if (!m_window.rows().updateTimes(m_timeColumn) || m_passesGapSeconds != m_gapSeconds)
        m_passes.clear();
    m_passesGapSeconds = m_gapSeconds;
    extendPasses(m_passes, m_timeColumn.values, m_gapSeconds);
    return m_passes;
}

void ArchiveCommands::updatePassList()
{
    const std::vector<Pass>& all = passes();
    const BeaconRows& rows = m_window.rows();
    const int field = m_window.view().chartedField;
    // While beacons are only added at the end (the field's values were kept), the lines before
    // the last one listed stay as they are: only the last pass can have grown, and new ones follow.
    const bool valuesKept = rows.updateFieldValues(field, m_listColumn);
    size_t firstLine = 0;
    if (valuesKept && m_listedGapSeconds == m_gapSeconds && m_listedPasses > 0)
        firstLine = std::min(m_listedPasses - 1, all.size());
    m_listedGapSeconds = m_gapSeconds;
    m_listedPasses = all.size();
    m_passesTab->setLines(passLines(rows, m_timeColumn.values, m_listColumn.values, all, m_archive.get(), firstLine),
                          field, m_session.format, firstLine);
    markPass(passOfRow(all, m_window.recordSlider()->value()));
}

RowRange ArchiveCommands::passView(int index) const
{
    const Pass& pass = m_passes[static_cast<size_t>(index)];
    if (m_window.chart()->axis() != FieldChart::Axis::Time)
        return {pass.firstRow - 0.5, pass.lastRow + 0.5};
    const double first = m_timeColumn.values[pass.firstRow - 1];
    const double last = m_timeColumn.values[pass.lastRow - 1];
    const double margin = std::max(MinimumViewSeconds / 2, (last - first) * PassMargin);
    return {first - margin, last + margin};
}

void ArchiveCommands::showPass(int index)
{
    const std::vector<Pass>& all = passes();
    if (index < 0 || index >= static_cast<int>(all.size()))
        return;
    FieldChart* chart = m_window.chart();
    chart->setView(passView(index));
    // The view as the chart clamped it, to tell later whether it still shows this pass.
    m_zoomedView = chart->view();
    m_zoomedPass = index;
    const int firstRow = all[static_cast<size_t>(index)].firstRow;
    QScrollBar* slider = m_window.recordSlider();
    if (slider->value() == firstRow)
        m_window.showSliderRecord();
    slider->setValue(firstRow);
    // Counts as the user's move: a live connection stops following the newest beacon.
    emit slider->actionTriggered(QAbstractSlider::SliderMove);
}

bool ArchiveCommands::exportPasses(const QString& path)
{
    updatePassList();
    const QByteArray text = passesCsvText(m_passesTab->lines(), m_window.view().chartedField, m_session.format);
    const std::optional<QString> problem = saveFile(
        path, text, {m_session.loadedPaths, m_session.recordingPath, m_archive ? m_archive->path() : QString()});
    m_window.setStatus(problem ? *problem : path + QStringLiteral(" has been written"));
    return !problem;
}

} // namespace tavrik
