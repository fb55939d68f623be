// The chart's time axis: keys, ticks and the data reduced to the plot's pixel columns, and the
// menu's axis switch and quick ranges.
#include "FieldChart.h"
#include "chart/ColumnSpread.h"
#include "chart/TimeAxis.h"

#include <QDateTimeEdit>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>

#include <cmath>
#include <limits>

namespace tavrik {

namespace {

constexpr double SecondsPerDay = 86400;
constexpr double BarShare = 0.8; // of the spacing between beacons, as the record axis' gapped bars

QDateTimeEdit* makeUtcEdit(double seconds, QWidget& parent)
{
    auto* edit = new QDateTimeEdit(QDateTime::fromSecsSinceEpoch(static_cast<qint64>(seconds), Qt::UTC), &parent);
    edit->setTimeSpec(Qt::UTC);
    edit->setDisplayFormat(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    edit->setCalendarPopup(true);
    return edit;
}

// Asks for a from-to range in UTC, starting from current.
std::optional<RowRange> askTimeRange(QWidget* parent, const RowRange& current)
{
    QDialog dialog(parent);
    dialog.setWindowTitle(QStringLiteral("Show Time Range"));
    auto* form = new QFormLayout(&dialog);
    QDateTimeEdit* from = makeUtcEdit(current.lower, dialog);
    QDateTimeEdit* to = makeUtcEdit(current.upper, dialog);
    form->addRow(QStringLiteral("From (UTC):"), from);
    form->addRow(QStringLiteral("To (UTC):"), to);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    form->addRow(buttons);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    const double a = static_cast<double>(from->dateTime().toSecsSinceEpoch());
    const double b = static_cast<double>(to->dateTime().toSecsSinceEpoch());
    return RowRange{std::min(a, b), std::max(a, b)};
}

} // namespace

void FieldChart::buildTimeMenu()
{
    m_menu->addSeparator();
    auto* axes = new QActionGroup(this);
    m_recordAxis = m_menu->addAction(QStringLiteral("Record Axis"));
    m_timeAxis = m_menu->addAction(QStringLiteral("Time Axis (UTC)"));
    for (QAction* action : {m_recordAxis, m_timeAxis}) {
        action->setCheckable(true);
        axes->addAction(action);
    }
    m_recordAxis->setChecked(true);
    connect(m_recordAxis, &QAction::triggered, this, [this] { setAxis(Axis::Record); });
    connect(m_timeAxis, &QAction::triggered, this, [this] { setAxis(Axis::Time); });
    m_rangeMenu = m_menu->addMenu(QStringLiteral("Show"));
    const std::pair<const char*, QuickRange> ranges[] = {{"Last Pass", QuickRange::LastPass},
                                                         {"Last Day", QuickRange::LastDay},
                                                         {"Last 7 Days", QuickRange::LastWeek},
                                                         {"All", QuickRange::All}};
    for (const auto& [text, range] : ranges)
        connect(m_rangeMenu->addAction(QLatin1String(text)), &QAction::triggered, this,
                [this, range] { showQuickRange(range); });
    connect(m_rangeMenu->addAction(QStringLiteral("From \u2013 To\u2026")), &QAction::triggered, this,
            &FieldChart::showCustomRange);
    m_rangePrompt = [this](const RowRange& current) { return askTimeRange(this, current); };
}

void FieldChart::setAxis(Axis axis)
{
    m_recordAxis->setChecked(axis == Axis::Record);
    m_timeAxis->setChecked(axis == Axis::Time);
    if (axis == m_axis)
        return;
    m_axis = axis;
    // The data is laid out anew on the other axis, with the whole load in view.
    QVector<FieldSeries> fields = m_fields;
    m_fields.clear();
    m_rowCount = 0;
    draw(std::move(fields), m_style);
    emit axisChanged(axis);
}

void FieldChart::setGapSeconds(double seconds)
{
    m_gapSeconds = seconds;
    if (m_axis == Axis::Time)
        applyView();
}

KeySpace FieldChart::keySpace() const
{
    return m_axis == Axis::Time ? timeSpace(m_times) : rowSpace(rowCount());
}

double FieldChart::rowKey(int row) const
{
    if (m_axis == Axis::Time)
        return row >= 1 && row <= m_times.size() ? m_times[row - 1] : 0.0;
    return row;
}

RowSpan FieldChart::shownRows() const
{
    return m_axis == Axis::Time ? rowsInTimeView(m_times, m_view) : rowsInView(m_view, rowCount());
}

int FieldChart::rowAtKey(double key) const
{
    const RowSpan shown = shownRows();
    if (shown.count() == 0)
        return 0;
    if (m_axis == Axis::Time)
        return rowNearTime(m_times, key, shown);
    return static_cast<int>(std::clamp(std::round(key), double(shown.first), double(shown.last)));
}

RowSpan FieldChart::rowsAtKey(double key) const
{
    if (m_axis == Axis::Time)
        return rowsUnderTime(m_times, m_view, axisRect()->width(), key);
    return rowsUnder(m_view, rowCount(), axisRect()->width(), key);
}

void FieldChart::applyTimeTicks()
{
    const RowSpan shown = shownRows();
    const double first = shown.count() ? m_times[shown.first - 1] : m_view.lower;
    const double last = shown.count() ? m_times[shown.last - 1] : m_view.upper;
    const QFontMetrics metrics(xAxis->tickLabelFont());
    const int axisWidth = axisRect()->width() > 0 ? axisRect()->width() : width();
    m_ticks = m_format ? timeTicks(
                             m_view, first, last, axisWidth,
                             [&metrics](const QString& text) { return metrics.horizontalAdvance(text); }, *m_format)
                       : AxisTicks{};
    xAxis->setTickLabelRotation(0);
    m_ticker->setTicks(m_ticks.rows, m_ticks.labels);
    xAxis->setLabel(m_store && m_format ? dateRangeCaption(*m_store, shown, *m_format) : QString());
}

void FieldChart::fitTimeData(int columns)
{
    const QVector<double>& values = m_fields.first().values;
    const bool bars = m_style == Style::Bar;
    const RowSpan shown = shownRows();
    m_spreadShown = bars && shown.count() > columns && columns > 0;
    m_bars->setVisible(bars && !m_spreadShown);
    m_spreadOuter->setVisible(m_spreadShown);
    m_spreadCommon->setVisible(m_spreadShown);
    m_bars->data()->clear();
    m_spreadOuter->data()->clear();
    m_spreadCommon->data()->clear();
    if (m_spreadShown) {
        const ColumnSpread spread = timeSpread(m_times, values, m_view, columns);
        QVector<double> keys;
        QVector<double> lowHigh;
        for (qsizetype c = 0; c < spread.keys.size(); ++c) {
            keys << spread.keys[c] << spread.keys[c];
            lowHigh << spread.low[c] << spread.high[c];
        }
        m_spreadOuter->setData(keys, lowHigh, true);
        m_spreadCommon->setData(spread.keys, spread.common, true);
    } else if (bars) {
        // Each beacon a bar as wide as most of the spacing within its pass.
        const RowSpan near{std::max(shown.first - 1, 1), std::min(shown.last + 1, rowCount())};
        QVector<double> keys;
        QVector<double> shownValues;
        for (int r = near.first; r <= near.last; ++r)
            if (!std::isnan(values[r - 1])) {
                keys << m_times[r - 1];
                shownValues << values[r - 1];
            }
        m_bars->setWidth(medianSpacing(m_times, near, m_gapSeconds) * BarShare);
        m_bars->setData(keys, shownValues, true);
    }
    if (m_line->visible()) {
        const TimeLine line = timeLine(m_times, values, m_view, columns, m_gapSeconds);
        m_line->setData(line.keys, line.values, true);
    }
    for (qsizetype i = 1; i < m_fields.size(); ++i) {
        const TimeLine line = timeLine(m_times, m_fields[i].values, m_view, columns, m_gapSeconds);
        m_compared[i - 1]->setData(line.keys, line.values, true);
    }
}

void FieldChart::showQuickRange(QuickRange range)
{
    if (m_axis != Axis::Time)
        setAxis(Axis::Time);
    if (m_times.isEmpty() || range == QuickRange::All)
        return showWholeLoad();
    const double last = m_times.last();
    double first = last;
    double before = -std::numeric_limits<double>::infinity(); // the beacon before the last pass
    switch (range) {
    case QuickRange::LastPass: {
        qsizetype r = m_times.size() - 1;
        while (r > 0 && m_times[r] - m_times[r - 1] <= m_gapSeconds)
            --r;
        first = m_times[r];
        if (r > 0)
            before = m_times[r - 1];
        break;
    }
    case QuickRange::LastDay: first = last - SecondsPerDay; break;
    case QuickRange::LastWeek: first = last - 7 * SecondsPerDay; break;
    case QuickRange::All: break;
    }
    // A long pass's margin stays short of the pass before it.
    const double margin = std::min(std::max(MinimumViewSeconds / 2, (last - first) * 0.02), (first - before) / 2);
    setView({first - margin, last + margin});
}

void FieldChart::showCustomRange()
{
    if (!m_rangePrompt)
        return;
    if (m_axis != Axis::Time)
        setAxis(Axis::Time);
    if (const std::optional<RowRange> range = m_rangePrompt(m_view))
        setView(*range);
}

QVector<QPointF> FieldChart::drawnLine() const
{
    QVector<QPointF> points;
    for (auto it = m_line->data()->constBegin(); it != m_line->data()->constEnd(); ++it)
        points << QPointF(it->key, it->value);
    return points;
}

QVector<double> FieldChart::drawnBarKeys() const
{
    QVector<double> keys;
    if (m_spreadShown) {
        for (auto it = m_spreadCommon->data()->constBegin(); it != m_spreadCommon->data()->constEnd(); ++it)
            keys << it->key;
    } else {
        for (auto it = m_bars->data()->constBegin(); it != m_bars->data()->constEnd(); ++it)
            keys << it->key;
    }
    return keys;
}

} // namespace tavrik
