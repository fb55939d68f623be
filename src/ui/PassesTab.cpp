/*
 * Builds the Passes tab, with a row table above and, below it, an export button and a label.
 * setLines keeps the lines before firstLine, replaces the rest, and rewrites only the table rows
 * from firstLine on. It also keeps the selection and widens columns for appended rows. The label
 * follows the current row through showMissing. Enter, through the event filter, and a double-click
 * both emit passChosen with the row, which indexes lines().
 */
#include "PassesTab.h"

#include "RowTable.h"
#include "decode/FieldText.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <array>

namespace tavrik {

namespace {

// The table's columns, in the order of passLineCells.
enum Column { Start, End, Duration, Beacons, Stations, Missing, Minimum, Maximum, ColumnCount };
// passLineCells must give exactly one text per column.
static_assert(ColumnCount == PassColumnCount);

} // namespace

PassesTab::PassesTab(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("PassesTab"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_table = makeRowTable(this, QStringLiteral("PassTable"), QStringLiteral("Passes"),
                           {QStringLiteral("Start (UTC)"), QStringLiteral("End (UTC)"), QStringLiteral("Duration"),
                            QStringLiteral("Beacons"), QStringLiteral("Stations"), QStringLiteral("Missing"),
                            QStringLiteral("Min"), QStringLiteral("Max")});
    m_table->installEventFilter(this);
    layout->addWidget(m_table);
    auto* below = new QHBoxLayout;
    m_export = new QPushButton(QStringLiteral("Export CSV\u2026"), this);
    m_export->setObjectName(QStringLiteral("PassExportCsv"));
    below->addWidget(m_export);
    m_missingLine = new QLabel(this);
    m_missingLine->setObjectName(QStringLiteral("PassMissingLine"));
    below->addWidget(m_missingLine, 1);
    layout->addLayout(below);
    // currentCellChanged sends the row first; the lambda takes only that argument.
    connect(m_table, &QTableWidget::currentCellChanged, this, [this](int row) { showMissing(row); });
    connect(m_table, &QTableWidget::cellDoubleClicked, this, [this](int row) { emit passChosen(row); });
    connect(m_export, &QPushButton::clicked, this, &PassesTab::exportRequested);
}

void PassesTab::setLines(std::vector<PassLine> lines, int fieldIndex, const LocaleFormat& format, size_t firstLine)
{
    // Clamping means resize only ever shrinks m_lines. Example: with 10 lines, firstLine 8 and 3
    // new lines give 11 lines, and rows 8 to 10 are rewritten. With firstLine 20, the new lines
    // are appended after all 10.
    firstLine = std::min(firstLine, m_lines.size());
    m_lines.resize(firstLine);
    m_lines.insert(m_lines.end(), std::make_move_iterator(lines.begin()), std::make_move_iterator(lines.end()));
    // The current row is read before setRowCount, which may move or drop it. It is restored below
    // only if that row still exists.
    const int selected = m_table->currentRow();
    m_table->setRowCount(static_cast<int>(m_lines.size()));
    // The Min and Max headers take the chosen field's unit, and their tooltips take its chart
    // caption. The header items exist because makeRowTable set the labels.
    m_table->horizontalHeaderItem(Minimum)->setText(QStringLiteral("Min ") + fieldUnit(fieldIndex));
    m_table->horizontalHeaderItem(Maximum)->setText(QStringLiteral("Max ") + fieldUnit(fieldIndex));
    m_table->horizontalHeaderItem(Minimum)->setToolTip(fieldChartCaption(fieldIndex));
    m_table->horizontalHeaderItem(Maximum)->setToolTip(fieldChartCaption(fieldIndex));
    for (int i = static_cast<int>(firstLine); i < static_cast<int>(m_lines.size()); ++i) {
        const PassLine& line = m_lines[static_cast<size_t>(i)];
        const std::array<QString, PassColumnCount> cells = passLineCells(line, format);
        for (int c = 0; c < ColumnCount; ++c) {
            QTableWidgetItem* item = m_table->item(i, c);
            // Rows kept from an earlier call already have items and only get new text. New items
            // are right-aligned in every column except Start, End and Stations.
            if (!item) {
                item = new QTableWidgetItem;
                if (c != Start && c != End && c != Stations)
                    item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
                m_table->setItem(i, c, item);
            }
            item->setText(cells[c]);
        }
        const QString missing = missingTimesText(line);
        // The Missing item was created in the loop above. A line with no missing times gets an
        // empty tooltip.
        m_table->item(i, Missing)->setToolTip(missing.isEmpty() ? QString() : QStringLiteral("Due: ") + missing);
    }
    // The current line's content may have changed, so the label is refreshed even when the row
    // stays the same.
    showMissing(m_table->currentRow());
    if (selected >= 0 && selected < m_table->rowCount())
        m_table->setCurrentCell(selected, 0);
    // Lines added to the end (live beacons into an archive) widen a column only as far as they need.
    if (firstLine == 0) {
        m_table->resizeColumnsToContents();
        return;
    }
    // Widths only grow. Each column takes the widest size hint among the new rows, plus one pixel
    // when the grid is drawn.
    for (int c = 0; c < ColumnCount; ++c) {
        int width = m_table->columnWidth(c);
        for (int i = static_cast<int>(firstLine); i < m_table->rowCount(); ++i)
            width = std::max(width, m_table->sizeHintForIndex(m_table->model()->index(i, c)).width() +
                                        (m_table->showGrid() ? 1 : 0));
        m_table->setColumnWidth(c, width);
    }
}

void PassesTab::showMissing(int line)
{
    // A row of -1, meaning no current row, also clears the label.
    if (line < 0 || line >= static_cast<int>(m_lines.size())) {
        m_missingLine->clear();
        return;
    }
    const QString times = missingTimesText(m_lines[static_cast<size_t>(line)]);
    m_missingLine->setText(times.isEmpty() ? QStringLiteral("No beacon missing in this pass")
                                           : QStringLiteral("Missing beacons due (UTC): ") + times);
}

bool PassesTab::eventFilter(QObject* watched, QEvent* event)
{
    // Enter is consumed only with a current row; otherwise the key goes on to the table.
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
