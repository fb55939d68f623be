/*
 * Fills the Stations table from a StationReport and turns a chosen row back into its station's
 * archive id. setReport switches sorting off and replaces every row with StationItem cells. Each
 * cell carries a sort key in Qt::UserRole beside its shown text. It then switches sorting back on,
 * so the rows are reordered once by the current sort column. The station cell also keeps the
 * archive id under Qt::UserRole + 1, so the id follows its row through any sort. stationOfRow
 * reads that id, and a change of current cell emits stationChosen with it.
 */
#include "StationsTab.h"

#include "RowTable.h"
#include "decode/UtcTime.h"

#include <QHeaderView>
#include <QStringList>
#include <QTableWidget>
#include <QVBoxLayout>

#include <cmath>

namespace tavrik {

namespace {

// The order must match the captions handed to makeRowTable in the constructor, since setItem and
// the sort indicator address columns by these values.
enum Column { Station, Beacons, OnlyHere, Passes, First, Last, Untimed, Offset, Shared, Spread, Forms, ColumnCount };

// Sorts by its number (or its text for the station and forms), not by the text shown.
class StationItem : public QTableWidgetItem
{
public:
    // The key sits in Qt::UserRole, apart from the display text, so a cell shown as "flagged
    // +120.0" or as a UTC time still sorts by its number.
    StationItem(const QString& text, const QVariant& key) : QTableWidgetItem(text) { setData(Qt::UserRole, key); }
    bool operator<(const QTableWidgetItem& other) const override
    {
        const QVariant mine = data(Qt::UserRole);
        const QVariant theirs = other.data(Qt::UserRole);
        // This item's key decides the kind of comparison; station and forms cells carry string
        // keys in both cells of their column, so they compare as text.
        if (mine.typeId() == QMetaType::QString)
            return mine.toString() < theirs.toString();
        // Cells without a number sort before every number.
        if (!mine.isValid() || !theirs.isValid())
            return !mine.isValid() && theirs.isValid();
        // Reached only when both keys are valid; two cells without a number return false both ways
        // above, so they count as equal.
        return mine.toDouble() < theirs.toDouble();
    }
};

// An empty optional gives an invalid QVariant, the key that sorts before every number.
QVariant numberKey(const std::optional<double>& value)
{
    return value ? QVariant(*value) : QVariant();
}

// The whole seconds are multiplied by 1000 for utcMillisecondsText; no value gives an empty cell.
QString timeText(const std::optional<qint64>& seconds)
{
    return seconds ? utcMillisecondsText(quint64(*seconds) * 1000) : QString();
}

// Lists the forms in the map's key order, e.g. {"A": 3, "B": 1} gives "A 3, B 1"; the same text is
// also the cell's sort key.
QString formsText(const std::map<QString, qint64>& forms)
{
    QStringList parts;
    for (const auto& [form, count] : forms)
        parts << form + QLatin1Char(' ') + QString::number(count);
    return parts.join(QStringLiteral(", "));
}

} // namespace

StationsTab::StationsTab(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("StationsTab"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_table = makeRowTable(this, QStringLiteral("StationTable"), QStringLiteral("Stations"),
                           {QStringLiteral("Station"), QStringLiteral("Beacons"), QStringLiteral("Only here"),
                            QStringLiteral("Passes"), QStringLiteral("First (UTC)"), QStringLiteral("Last (UTC)"),
                            QStringLiteral("Untimed"), QStringLiteral("Clock offset (s)"),
                            QStringLiteral("Shared beacons"), QStringLiteral("Spread (s)"), QStringLiteral("Forms")});
    m_table->setAccessibleDescription(QStringLiteral("Every station of the archive; choose one to mark on the "
                                                     "chart the beacons only it heard"));
    // The indicator is set before sorting is switched on, so the table starts sorted by station,
    // ascending.
    m_table->horizontalHeader()->setSortIndicator(Station, Qt::AscendingOrder);
    m_table->setSortingEnabled(true);
    layout->addWidget(m_table);
    // The first argument is the new current row; with no current cell it is -1, stationOfRow
    // returns -1 and nothing is emitted.
    connect(m_table, &QTableWidget::currentCellChanged, this, [this](int row) {
        if (const int station = stationOfRow(row); station >= 0)
            emit stationChosen(station);
    });
}

QString StationsTab::offsetText(const std::optional<double>& seconds)
{
    if (!seconds)
        return {};
    // -0.04 shows as 0.0, not -0.0.
    const double tenths = std::round(*seconds * 10) / 10;
    // Rounding to tenths first makes the sign follow the shown value: 0.04 rounds to 0.0 with no
    // plus, 120.04 becomes "+120.0", and a negative value carries its own minus.
    return (tenths > 0 ? QStringLiteral("+") : QString()) + QString::number(tenths == 0 ? 0.0 : tenths, 'f', 1);
}

void StationsTab::setReport(const StationReport& report)
{
    // With sorting on, each setItem could move the row being filled, and the later cells meant for
    // row i would land in another row.
    m_table->setSortingEnabled(false);
    // clearContents deletes the previous items; setRowCount then sizes the table for this report.
    m_table->clearContents();
    const int count = static_cast<int>(report.stations.size());
    m_table->setRowCount(count);
    for (int i = 0; i < count; ++i) {
        // names and forms are indexed by the same i, so each needs at least as many entries as
        // stations.
        const StationStats& stats = report.stations[size_t(i)];
        const auto set = [&](int column, const QString& text, const QVariant& key) {
            auto* item = new StationItem(text, key);
            // An empty cell is read out as "none" by a screen reader rather than as nothing.
            if (text.isEmpty())
                item->setData(Qt::AccessibleTextRole, QStringLiteral("none"));
            if (column != Station && column != Forms)
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            m_table->setItem(i, column, item);
            return item;
        };
        const auto number = [&](int column, qint64 value) { set(column, QString::number(value), double(value)); };
        QTableWidgetItem* name = set(Station, report.names[size_t(i)], report.names[size_t(i)]);
        // The archive id goes under UserRole + 1 so it does not disturb the sort key in UserRole.
        name->setData(Qt::UserRole + 1, stats.station);
        number(Beacons, stats.beacons);
        number(OnlyHere, stats.onlyHere);
        number(Passes, stats.passes);
        set(First, timeText(stats.first), stats.first ? QVariant(double(*stats.first)) : QVariant());
        set(Last, timeText(stats.last), stats.last ? QVariant(double(*stats.last)) : QVariant());
        number(Untimed, stats.untimed);
        QString offset = offsetText(stats.clockOffset);
        // The word is added only to the text; the sort key stays the bare offset, so a flagged row
        // sorts among the others by its number.
        if (stats.flagged)
            offset = QStringLiteral("flagged ") + offset;
        QTableWidgetItem* clock = set(Offset, offset, numberKey(stats.clockOffset));
        if (stats.flagged) {
            clock->setForeground(FlaggedText);
            clock->setBackground(FlaggedBack);
            clock->setToolTip(QStringLiteral("This station's clock is off the other stations' by more than the "
                                             "tolerance (CLOCK_TOLERANCE_S)"));
        }
        number(Shared, stats.offsetBeacons);
        set(Spread, stats.clockSpread ? QString::number(*stats.clockSpread, 'f', 1) : QString(),
            numberKey(stats.clockSpread));
        set(Forms, formsText(report.forms[size_t(i)]), formsText(report.forms[size_t(i)]));
    }
    // Turning sorting on again reorders all rows once by the header's current column and order.
    m_table->setSortingEnabled(true);
    m_table->resizeColumnsToContents();
}

int StationsTab::stationOfRow(int row) const
{
    const QTableWidgetItem* item = row >= 0 ? m_table->item(row, Station) : nullptr;
    // An empty row index or a row without a station cell gives -1.
    return item ? item->data(Qt::UserRole + 1).toInt() : -1;
}

} // namespace tavrik
