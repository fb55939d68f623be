// The chart's time axis: keys, ticks, the data reduced to the plot's pixel columns, the switch
// between the axes and the quick ranges.
#include "ChartMenu.h"
#include "FieldChart.h"
#include "chart/ColumnSpread.h"
#include "chart/TimeAxis.h"

#include <cmath>

namespace tavrik {

namespace {

constexpr double BarShare = 0.8; // of the spacing between beacons, as the record axis' gapped bars

} // namespace

// The menu's check mark is synced even when the axis is unchanged. Clearing m_fields and
// m_rowCount makes draw treat the copied fields as a fresh load.
void FieldChart::setAxis(Axis axis)
{
    m_menu->checkAxis(axis == Axis::Time);
    if (axis == m_axis)
        return;
    m_axis = axis;
    // The data is laid out anew on the other axis, with the whole load in view.
    QVector<FieldSeries> fields = m_fields;
    m_fields.clear();
    m_rowCount = 0;
    draw(std::move(fields), m_style);
    applyEventMarks();
    emit axisChanged(axis);
}

// The gap only shapes the time axis, so the record axis is not redrawn.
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

// Rows are 1-based. On the time axis, row r's key is m_times[r-1] and out-of-range rows give 0.0;
// on the record axis the key is the row number itself.
double FieldChart::rowKey(int row) const
{
    if (m_axis == Axis::Time)
        return row >= 1 && row <= m_times.size() ? m_times[row - 1] : 0.0;
    return row;
}

// A time view holding no beacon is re-centred, at the same width, on the beacon nearest its
// middle. For times 10, 30 and 400 with view 100..200, the middle is 150, the nearest time is 30,
// and the result is -20..80. Ties keep the earlier beacon.
RowRange FieldChart::onData(const RowRange& view) const
{
    if (m_axis != Axis::Time || m_times.isEmpty() || rowsInTimeView(m_times, view).count() > 0)
        return view;
    const double middle = (view.lower + view.upper) / 2;
    double nearest = m_times.first();
    for (double time : m_times)
        if (std::abs(time - middle) < std::abs(nearest - middle))
            nearest = time;
    const double half = view.size() / 2;
    return {nearest - half, nearest + half};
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
    // A key of 7.6 with rows 1..5 shown rounds to 8 and clamps to row 5.
    return static_cast<int>(std::clamp(std::round(key), double(shown.first), double(shown.last)));
}

RowSpan FieldChart::rowsAtKey(double key) const
{
    // Uses the axis rect's pixel width to find the rows that fall under one pixel column at key.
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
    // Before layout gives the axis rect a width, the widget's width stands in.
    const int axisWidth = axisRect()->width() > 0 ? axisRect()->width() : width();
    // Label widths are measured in the tick label font. Without a number format the axis gets no
    // ticks.
    m_ticks = m_format ? timeTicks(
                             m_view, first, last, axisWidth,
                             [&metrics](const QString& text) { return metrics.horizontalAdvance(text); }, *m_format)
                       : AxisTicks{};
    xAxis->setTickLabelRotation(0);
    m_ticker->setTicks(m_ticks.rows, m_ticks.labels);
    xAxis->setLabel(rangeCaption(shown));
}

void FieldChart::fitTimeData(int columns)
{
    const QVector<double>& values = m_fields.first().values;
    const bool bars = m_style == Style::Bar;
    // The spread replaces the bars only when more rows are shown than there are pixel columns. For
    // example, 3000 rows over 800 columns use the spread, while 500 rows use bars.
    showSpread(bars && shownRows().count() > columns && columns > 0);
    m_bars->setVisible(bars && !m_spreadShown);
    m_bars->data()->clear();
    if (m_spreadShown)
        setSpreadData(timeSpread(m_times, values, m_view, columns));
    else if (bars)
        setTimeBars();
    if (m_line->visible()) {
        const TimeLine line = timeLine(m_times, values, m_view, columns, m_gapSeconds);
        // The last argument tells QCustomPlot that the keys already come sorted.
        m_line->setData(line.keys, line.values, true);
    }
    for (qsizetype i = 1; i < m_fields.size(); ++i) {
        const TimeLine line = timeLine(m_times, m_fields[i].values, m_view, columns, m_gapSeconds);
        m_compared[i - 1]->setData(line.keys, line.values, true);
    }
}

void FieldChart::setTimeBars()
{
    // Each beacon a bar as wide as most of the spacing within its pass.
    const QVector<double>& values = m_fields.first().values;
    const RowSpan shown = shownRows();
    // The span is widened by one row on each side, within 1..rowCount, so bars cut by the view's
    // edges are still drawn. Rows whose value is NaN get no bar.
    const RowSpan near{std::max(shown.first - 1, 1), std::min(shown.last + 1, rowCount())};
    QVector<double> keys;
    QVector<double> shownValues;
    for (int r = near.first; r <= near.last; ++r)
        if (!std::isnan(values[r - 1])) {
            keys << m_times[r - 1];
            shownValues << values[r - 1];
        }
    // A median spacing of 10 s gives 8 s wide bars.
    m_bars->setWidth(medianSpacing(m_times, near, m_gapSeconds) * BarShare);
    m_bars->setData(keys, shownValues, true);
}

void FieldChart::showQuickRange(QuickRange range)
{
    // Quick ranges exist only on the time axis, so the chart switches to it first.
    if (m_axis != Axis::Time)
        setAxis(Axis::Time);
    if (m_times.isEmpty() || range == QuickRange::All)
        return showWholeLoad();
    setView(quickTimeRange(m_times, range, m_gapSeconds));
}

QVector<QPointF> FieldChart::drawnLine() const
{
    QVector<QPointF> points;
    for (auto it = m_line->data()->constBegin(); it != m_line->data()->constEnd(); ++it)
        points << QPointF(it->key, it->value);
    return points;
}

// The keys come from the common spread graph while the spread is shown, and from the bars
// otherwise.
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
