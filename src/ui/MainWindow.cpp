/*
 * Builds the main window's widgets and carries out the commands that show one record in the field
 * panels and one or more fields over all rows in the chart. Both read m_rows, which is either the
 * session's store or an archive's beacons; setRows only swaps the chart's source, so callers set
 * the count and show a record afterwards. m_view holds the selected, charted and compared fields,
 * the shown record and the parts of the status text, which showRecord and setStatus both put
 * together through statusText(). Per-field work is handed to FieldPanels. The chart's values per
 * field are kept in m_chartColumns from one draw to the next.
 */
#include "MainWindow.h"

#include "AboutDialog.h"
#include "CaptionFrame.h"
#include "ClientArea.h"
#include "FieldChart.h"
#include "FieldPanels.h"
#include "HexDumpView.h"
#include "RecordSlider.h"
#include "TabContainer.h"
#include "ValueBox.h"
#include "WindowLook.h"
#include "WindowSession.h"
#include "chart/FieldSeries.h"
#include "decode/FieldText.h"
#include "output/LineExports.h"

#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTabBar>

namespace tavrik {

MainWindow::MainWindow(WindowSession& session, QWidget* parent)
    : QMainWindow(parent), m_session(session), m_rows(session.store)
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("TAVRIK-1 Telemetry Decoder (QX0ZZ)"));
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint);
    setFont(sansFont(11));
    QPalette grey = palette();
    grey.setColor(QPalette::Window, WindowGrey);
    setPalette(grey);

    auto* client = new ClientArea(this);
    setCentralWidget(client);

    // The builders run before connectControls, orderTabStops and applyFieldTable, which work on
    // the widgets these calls create.
    buildMenu();
    buildTabs(*client);
    buildBeaconRow(*client);
    buildChart(*client);
    buildBottomRow(*client);
    connectControls();
    orderTabStops();

    applyFieldTable();

    // The design's size is the window's size at start; it may be made smaller or larger.
    resize(DesignClientSize + QSize(0, menuBar()->sizeHint().height()));
    // The layout is activated at once so the parts have their geometry before setParts hands them
    // to the client area.
    layout()->activate();
    client->setParts({.panels = m_panelArea,
                      .beaconLabel = m_beaconLabel,
                      .timeLabel = m_timeLabel,
                      .chartFrame = m_chartFrame,
                      .chart = m_chart,
                      .barCheck = m_barCheck,
                      .screenshot = m_screenshot,
                      .statusLine = m_statusLine,
                      .recordCounter = m_recordCounter,
                      .recordSlider = m_slider});
    // Centres the window in the primary screen's available area; without a primary screen it is
    // left where it was placed.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

MainWindow::~MainWindow() = default;

AboutDialog* MainWindow::aboutWindow() const
{
    return m_about;
}

bool MainWindow::addTimestamp() const
{
    return m_addTimestamp->isChecked();
}

QRadioButton* MainWindow::optionButton(int fieldIndex) const
{
    return m_panels->optionButton(fieldIndex);
}

QLineEdit* MainWindow::valueBox(int fieldIndex) const
{
    return m_panels->valueBox(fieldIndex);
}

QLabel* MainWindow::unitLabel(int fieldIndex) const
{
    return m_panels->unitLabel(fieldIndex);
}

void MainWindow::applyFieldTable()
{
    m_panels->applyFieldTable();
}

void MainWindow::clearValueBoxes()
{
    m_panels->clearValues();
}

void MainWindow::setRecordCount(int count)
{
    growRecordCount(count);
    // Unlike a call to growRecordCount alone, this resets the chart to the whole load on either
    // axis.
    m_chart->showWholeLoad();
    emit recordsReplaced();
}

void MainWindow::growRecordCount(int count)
{
    m_recordMaximum = count;
    // The maximum never drops below the slider's minimum. A count of 0 with a minimum of 1 gives a
    // maximum of 1, while m_recordMaximum, which the counter shows, stays 0. Only a chart on the
    // record axis is reset here; one on the time axis keeps its zoom.
    m_slider->setMaximum(std::max(count, m_slider->minimum()));
    if (m_chart->axis() == FieldChart::Axis::Record)
        m_chart->showWholeLoad();
}

void MainWindow::updateRecordCounter()
{
    // Example: going from "#5 / 99" (7 characters) to "#5 / 100" (8 characters) changes the
    // length, so the client area is laid out again.
    const QString counter = QStringLiteral("#%1 / %2").arg(m_slider->value()).arg(m_recordMaximum);
    // A count of more or fewer digits than before may need a counter of another width.
    const bool resized = counter.size() != m_recordCounter->text().size();
    m_recordCounter->setText(counter);
    if (resized)
        static_cast<ClientArea*>(centralWidget())->relayout();
}

void MainWindow::showSliderRecord()
{
    updateRecordCounter();
    showRecord(m_slider->value());
}

void MainWindow::showRecord(int recordNumber)
{
    // The upper bound is inclusive. With the store, any slot from 0 to Capacity is accepted; with
    // an archive, the bound is its row count.
    if (recordNumber < 0 || recordNumber > (m_rows.isArchive() ? m_rows.count() : BeaconStore::Capacity))
        return;
    const BeaconRecord& record = m_rows.record(recordNumber);
    m_panels->showValues(record, m_session.format, &m_limits);
    m_timeLabel->setText(record.timeText);
    m_view.shownRecord = recordNumber;
    m_chart->markRow(recordNumber);
    // The limits note is worked out again for each shown record, so the status line changes even
    // when the status message stays the same.
    m_view.limitNote = outOfLimitsText(countOutOfLimits(m_limits, record));
    m_statusLine->setText(m_view.statusText());
}

void MainWindow::setRows(const BeaconRows& rows)
{
    m_rows = rows;
    m_chart->setSource(m_rows, m_session.format);
}

void MainWindow::setStatus(const QString& message)
{
    m_view.statusMessage = message;
    m_statusLine->setText(m_view.statusText());
}

void MainWindow::selectField(int fieldIndex)
{
    if (fieldIndex < 0 || fieldIndex >= FieldCount)
        return;
    m_view.selectedField = fieldIndex;
    m_view.comparedFields.clear();
    m_panels->highlight(fieldIndex);
    drawFieldChart(fieldIndex);
}

void MainWindow::compareField(int fieldIndex)
{
    // Compared with the field the chart shows, which a KISS load may have charted without selecting it.
    const int charted = m_view.chartedField;
    // Comparison is relative to the charted field, not the selected one, since a KISS load charts
    // FirstChartField without selecting it.
    if (fieldIndex < 0 || fieldIndex >= FieldCount || fieldIndex == charted)
        return;
    if (m_view.comparedFields.contains(fieldIndex))
        m_view.comparedFields.removeOne(fieldIndex);
    else if (m_view.comparedFields.size() + 1 < FieldChart::MaximumFields)
        m_view.comparedFields.append(fieldIndex);
    else
        return setStatus(QStringLiteral("A chart compares at most four fields"));
    drawFieldChart(charted);
}

void MainWindow::compareFocusField()
{
    const int field = m_panels->focusField();
    // A focus field of 0 or below, or the charted field itself, gets the hint instead of a
    // comparison.
    if (field <= 0 || field == m_view.chartedField)
        return setStatus(QStringLiteral("Move the focus to another field with Ctrl and the arrow keys, then press "
                                        "Ctrl+Space to compare it"));
    compareField(field);
}

void MainWindow::updateCompareAction()
{
    const int field = m_panels->focusField();
    if (field <= 0 || field == m_view.chartedField)
        m_compareFocus->setText(QStringLiteral("Compare Field in Focus"));
    else if (m_view.comparedFields.contains(field))
        m_compareFocus->setText(QStringLiteral("Stop Comparing %1").arg(fieldCaption(field)));
    else
        m_compareFocus->setText(QStringLiteral("Compare with %1").arg(fieldCaption(field)));
}

void MainWindow::redrawChart()
{
    // Before any chart, the field a KISS load charts first; Flags' row cannot be seen.
    drawFieldChart(m_view.chartedField > 0 ? m_view.chartedField : FirstChartField);
}

void MainWindow::setLimits(const Limits& limits)
{
    m_limits = limits;
    m_chart->setLimits(&m_limits);
    // shownRecord stays negative until a record has been shown. Only a shown record is displayed
    // again so its boxes reflect the new limits.
    if (m_view.shownRecord >= 0)
        showRecord(m_view.shownRecord);
}

void MainWindow::drawFieldChart(int fieldIndex)
{
    if (fieldIndex < 0 || fieldIndex >= FieldCount)
        return;
    const FieldChart::Style style = m_barCheck->isChecked() ? FieldChart::Style::Bar : FieldChart::Style::Line;
    m_view.chartedField = fieldIndex;
    // The marked field is always the charted one, whichever command charted it.
    m_panels->mark(fieldIndex);
    m_chartFrame->setCaption(fieldChartCaption(fieldIndex));
    m_chart->releaseValues();
    // The column map is rebuilt on each draw. Fields still charted move their kept column over,
    // and columns of fields no longer charted are dropped when m_chartColumns is replaced.
    std::map<int, RowColumn> columns;
    auto series = [&](int field) {
        RowColumn& column = columns[field];
        if (const auto kept = m_chartColumns.find(field); kept != m_chartColumns.end())
            column = std::move(kept->second);
        return buildFieldSeries(m_rows, field, &column);
    };
    // The charted field comes first. A compared entry equal to the charted field is skipped, so no
    // field is charted twice.
    QVector<FieldSeries> fields{series(fieldIndex)};
    for (int compared : m_view.comparedFields)
        if (compared != fieldIndex)
            fields.append(series(compared));
    m_chartColumns = std::move(columns);
    m_chart->draw(std::move(fields), style);
}

void MainWindow::setHexDumpText(const QByteArray& text)
{
    m_hexDump->setText(text);
}

void MainWindow::showInfo()
{
    // The dialog is created on first use. Since m_about is a QPointer, it turns null if the dialog
    // is destroyed, and the next call makes a new one.
    if (!m_about)
        m_about = new AboutDialog(this);
    m_about->show();
    m_about->raise();
    m_about->activateWindow();
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    // Closing the window ends the program, the About window with it.
    if (m_about)
        m_about->close();
    QMainWindow::closeEvent(event);
}

} // namespace tavrik
