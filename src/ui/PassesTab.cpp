#include "PassesTab.h"

#include "archive/Archive.h"
#include "archive/ArchiveBeacons.h"
#include "decode/FieldText.h"
#include "decode/LocaleFormat.h"

#include <QDateTime>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <array>
#include <cmath>
#include <limits>

namespace tavrik {

namespace {

enum Column { Start, End, Duration, Beacons, Stations, Missing, Minimum, Maximum, ColumnCount };

QString utcText(qint64 seconds)
{
    return QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

QString rangeNumber(double value, const LocaleFormat& format)
{
    return std::isnan(value) ? QString() : format.numberText(value);
}

// A CSV cell: quoted when it holds the separator, a quote or a line break.
QByteArray csvCell(const QString& text)
{
    QByteArray cell = text.toUtf8();
    if (cell.contains(';') || cell.contains('"') || cell.contains('\n') || cell.contains('\r'))
        cell = '"' + cell.replace("\"", "\"\"") + '"';
    return cell;
}

} // namespace

std::vector<PassLine> passLines(const BeaconRows& rows, const QVector<double>& times, const QVector<double>& values,
                                const std::vector<Pass>& passes, const Archive* archive, size_t firstPass)
{
    std::vector<PassLine> lines;
    lines.reserve(passes.size() - std::min(firstPass, passes.size()));
    const ArchiveBeacons* beacons = rows.archive();
    for (size_t p = firstPass; p < passes.size(); ++p) {
        const Pass& pass = passes[p];
        PassLine line;
        line.pass = pass;
        line.start = static_cast<qint64>(times[pass.firstRow - 1]);
        line.end = static_cast<qint64>(times[pass.lastRow - 1]);
        line.missing = missingBeacons(times, pass);
        double low = std::numeric_limits<double>::infinity();
        double high = -low;
        std::vector<quint16> stations;
        for (int r = pass.firstRow; r <= pass.lastRow; ++r) {
            const double value = values[r - 1];
            if (!std::isnan(value)) {
                low = std::min(low, value);
                high = std::max(high, value);
            }
            if (beacons)
                for (quint16 id : beacons->stations(r))
                    if (std::find(stations.begin(), stations.end(), id) == stations.end())
                        stations.push_back(id);
        }
        line.minimum = low > high ? std::numeric_limits<double>::quiet_NaN() : low;
        line.maximum = low > high ? std::numeric_limits<double>::quiet_NaN() : high;
        if (archive)
            for (quint16 id : stations)
                line.stations << archive->stationName(id);
        lines.push_back(std::move(line));
    }
    return lines;
}

QString durationText(qint64 seconds)
{
    return QStringLiteral("%1:%2:%3")
        .arg(seconds / 3600)
        .arg(seconds / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

// The texts of a pass's line, by column, as the table shows them and the CSV export writes them.
static std::array<QString, ColumnCount> lineCells(const PassLine& line, const LocaleFormat& format)
{
    return {utcText(line.start),
            utcText(line.end),
            durationText(line.end - line.start),
            QString::number(line.pass.beacons()),
            line.stations.join(QStringLiteral(", ")),
            QString::number(line.missing),
            rangeNumber(line.minimum, format),
            rangeNumber(line.maximum, format)};
}

QByteArray passesCsvText(const std::vector<PassLine>& lines, int fieldIndex, const LocaleFormat& format)
{
    const QString field = fieldChartCaption(fieldIndex);
    QByteArray text = "Start (UTC);End (UTC);Duration;Beacons;Stations;Missing;" + csvCell("Min " + field) + ';' +
                      csvCell("Max " + field) + ";\r\n";
    for (const PassLine& line : lines) {
        const std::array<QString, ColumnCount> cells = lineCells(line, format);
        for (const QString& cell : cells)
            text += csvCell(cell) + ';';
        text += "\r\n";
    }
    return text;
}

PassesTab::PassesTab(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("PassesTab"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_table = new QTableWidget(0, ColumnCount, this);
    m_table->setObjectName(QStringLiteral("PassTable"));
    m_table->setHorizontalHeaderLabels({QStringLiteral("Start (UTC)"), QStringLiteral("End (UTC)"),
                                        QStringLiteral("Duration"), QStringLiteral("Beacons"),
                                        QStringLiteral("Stations"), QStringLiteral("Missing"), QStringLiteral("Min"),
                                        QStringLiteral("Max")});
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->verticalHeader()->setDefaultSectionSize(18);
    m_table->verticalHeader()->hide();
    m_table->horizontalHeader()->setStretchLastSection(true);
    m_table->installEventFilter(this);
    layout->addWidget(m_table);
    m_export = new QPushButton(QStringLiteral("Export CSV\u2026"), this);
    m_export->setObjectName(QStringLiteral("PassExportCsv"));
    layout->addWidget(m_export, 0, Qt::AlignLeft);
    connect(m_table, &QTableWidget::cellDoubleClicked, this, [this](int row) { emit passChosen(row); });
    connect(m_export, &QPushButton::clicked, this, &PassesTab::exportRequested);
}

void PassesTab::setLines(std::vector<PassLine> lines, int fieldIndex, const LocaleFormat& format, size_t firstLine)
{
    firstLine = std::min(firstLine, m_lines.size());
    m_lines.resize(firstLine);
    m_lines.insert(m_lines.end(), std::make_move_iterator(lines.begin()), std::make_move_iterator(lines.end()));
    const int selected = m_table->currentRow();
    m_table->setRowCount(static_cast<int>(m_lines.size()));
    m_table->horizontalHeaderItem(Minimum)->setText(QStringLiteral("Min ") + fieldUnit(fieldIndex));
    m_table->horizontalHeaderItem(Maximum)->setText(QStringLiteral("Max ") + fieldUnit(fieldIndex));
    m_table->horizontalHeaderItem(Minimum)->setToolTip(fieldChartCaption(fieldIndex));
    m_table->horizontalHeaderItem(Maximum)->setToolTip(fieldChartCaption(fieldIndex));
    for (int i = static_cast<int>(firstLine); i < static_cast<int>(m_lines.size()); ++i) {
        const PassLine& line = m_lines[static_cast<size_t>(i)];
        const std::array<QString, ColumnCount> cells = lineCells(line, format);
        for (int c = 0; c < ColumnCount; ++c) {
            QTableWidgetItem* item = m_table->item(i, c);
            if (!item) {
                item = new QTableWidgetItem;
                if (c != Start && c != End && c != Stations)
                    item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
                m_table->setItem(i, c, item);
            }
            item->setText(cells[c]);
        }
    }
    if (selected >= 0 && selected < m_table->rowCount())
        m_table->setCurrentCell(selected, 0);
    // Lines added to the end (live beacons into an archive) widen a column only as far as they need.
    if (firstLine == 0) {
        m_table->resizeColumnsToContents();
        return;
    }
    for (int c = 0; c < ColumnCount; ++c) {
        int width = m_table->columnWidth(c);
        for (int i = static_cast<int>(firstLine); i < m_table->rowCount(); ++i)
            width = std::max(width, m_table->sizeHintForIndex(m_table->model()->index(i, c)).width() +
                                        (m_table->showGrid() ? 1 : 0));
        m_table->setColumnWidth(c, width);
    }
}

bool PassesTab::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_table && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && m_table->currentRow() >= 0) {
            emit passChosen(m_table->currentRow());
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace tavrik
