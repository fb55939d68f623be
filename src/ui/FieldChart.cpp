// The chart's drawing: its series, the view, the record axis' labels, the value axes' ranges, and
// the bar data fitted to the plot's pixel columns. FieldChartTime.cpp draws the time axis,
// FieldChartLook.cpp the look (pens, legend, limit bands, axis titles), FieldChartExplore.cpp hands
// the pointer, keys, menu and pictures to their own units.
#include "FieldChart.h"

#include "ChartInput.h"
#include "ChartMenu.h"
#include "ChartOverlay.h"
#include "WindowLook.h"
#include "chart/ColumnSpread.h"
#include "chart/TimeAxis.h"
#include "decode/FieldText.h"

#include <cmath>

namespace tavrik {

namespace {

constexpr double GappedBarWidth = 0.8;
constexpr int MinimumGappedBarPixels = 4; // below this bars touch, so that no moire pattern appears
constexpr int CornerRoom = 40;            // right of the plot, for the "B" check box over the corner

QVector<double> rowKeys(int rows)
{
    QVector<double> keys(rows);
    for (int r = 0; r < rows; ++r)
        keys[r] = r + 1;
    return keys;
}

} // namespace

FieldChart::FieldChart(QWidget* parent) : QCustomPlot(parent), m_ticker(new QCPAxisTickerText)
{
    setObjectName(QStringLiteral("MSChart1"));
    setToolTip(QStringLiteral("graphical value"));
    setNoAntialiasingOnDrag(true);
    setPlottingHints(QCP::phCacheLabels);
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    // The right button drags a zoom band; the menu opens on its release without a drag.
    setContextMenuPolicy(Qt::PreventContextMenu);

    buildSeries();
    buildLimitBands();
    buildAxes();
    // The overlay has a buffer of its own, so that the pointer and the marker repaint only it.
    m_overlay = std::make_unique<ChartOverlay>(*this, OverlayLayer);
    m_input = std::make_unique<ChartInput>(*this);
    buildEmptyHint();
    // Limit bands lie over bars, which would hide them, and under lines.
    addLayer(BandLayer, layer(QStringLiteral("main")), QCustomPlot::limAbove);
    m_menu = new ChartMenu(*this);

    // The bar data depends on the plot's width in pixels, known once the layout has run.
    connect(this, &QCustomPlot::afterLayout, this, &FieldChart::fitToColumns);
}

FieldChart::~FieldChart() = default;

void FieldChart::buildAxes()
{
    m_ticker->setSubTickCount(0);
    xAxis->setTicker(m_ticker);
    xAxis->grid()->setVisible(false);
    xAxis->setTickLabelFont(sansFont(11));
    xAxis->setLabelFont(sansFont(11));
    xAxis->setLabelPadding(2);
    // One value axis per unit: the first field's left, the next unit right, then a second left and
    // a second right one further out.
    m_valueAxes = {yAxis, yAxis2, axisRect()->addAxis(QCPAxis::atLeft), axisRect()->addAxis(QCPAxis::atRight)};
    for (QCPAxis* axis : m_valueAxes) {
        axis->setTickLabelFont(sansFont(11));
        axis->setLabelFont(sansFont(11));
        axis->setNumberFormat(QStringLiteral("gb"));
        if (axis != yAxis) {
            axis->setVisible(false);
            axis->grid()->setVisible(false);
        }
    }
    xAxis->setRange(0, 1);
    yAxis->setRange(0, 1);
    axisRect()->setMinimumMargins(QMargins(0, 0, CornerRoom, 0));
}

void FieldChart::setSource(const BeaconRows& store, const LocaleFormat& format)
{
    m_store = store;
    m_format = &format;
}

void FieldChart::setLimits(const Limits* limits)
{
    m_limits = limits;
    applyLimitBands();
    replot();
}

QVector<int> FieldChart::fieldIndexes() const
{
    QVector<int> indexes;
    for (const FieldSeries& field : m_fields)
        indexes << field.fieldIndex;
    return indexes;
}

void FieldChart::draw(QVector<FieldSeries> fields, Style style)
{
    const int oldRows = rowCount();
    const RowRange oldWhole = keySpace().whole;
    const double oldNewest = m_times.isEmpty() ? 0.0 : m_times.last();
    if (fields.size() > MaximumFields)
        fields.resize(MaximumFields);
    m_fields = std::move(fields);
    m_style = style;
    m_rowCount = m_fields.isEmpty() ? 0 : static_cast<int>(m_fields.first().values.size());
    takeTimes();
    followView(oldRows, oldWhole, oldNewest);
    setLineData();
    applySeriesLook();
    m_emptyHint->setVisible(rowCount() == 0);
    m_bars->setVisible(false);
    m_bars->data()->clear();
    showSpread(false);
    applyLegend();
    m_overlay->setReadoutVisible(false);
    placeMarker(m_markedRow);
    applyView();
}

void FieldChart::takeTimes()
{
    // On the time axis the data follows the view and the plot's width (fitTimeData).
    const bool timeAxis = m_axis == Axis::Time;
    m_times = {}; // shares no more with the kept column, which then grows in place
    if (timeAxis && m_store && m_store->count() == rowCount()) {
        m_store->updateTimes(m_timeColumn);
        m_times = m_timeColumn.values;
    } else {
        m_timeColumn = {};
        m_times = QVector<double>(timeAxis ? rowCount() : 0);
    }
}

void FieldChart::followView(int oldRows, const RowRange& oldWhole, double oldNewest)
{
    // New rows show the whole load. On the time axis a whole view stays whole as live beacons come
    // (the store's oldest make way for them at 15000), a range zoomed into stays, and one that
    // shows the newest beacon moves along with it; when it also shows the start of the newest
    // pass and nothing before (as "Last Pass" does), it grows with that pass instead.
    const bool timeAxis = m_axis == Axis::Time;
    const int rows = rowCount();
    const bool wasWhole = m_view.lower <= oldWhole.lower && m_view.upper >= oldWhole.upper;
    if (timeAxis && oldRows > 0 && rows > 0 && !wasWhole) {
        if (m_view.upper >= oldNewest) {
            const double shift = std::max(0.0, m_times.last() - oldNewest);
            const bool wholePass = viewStartsNewestPass(m_times, m_view.lower, m_gapSeconds);
            m_view = {wholePass ? m_view.lower : m_view.lower + shift, m_view.upper + shift};
        }
    } else if (rows != oldRows || (timeAxis && wasWhole)) {
        m_view = keySpace().whole;
    }
}

void FieldChart::setLineData()
{
    const bool timeAxis = m_axis == Axis::Time;
    const QVector<double> keys = timeAxis ? QVector<double>() : rowKeys(rowCount());
    m_line->setVisible(m_style == Style::Line && !m_fields.isEmpty());
    if (m_line->visible() && !timeAxis)
        m_line->setData(keys, m_fields.first().values, true);
    else
        m_line->data()->clear();
    const QVector<int> axes = unitAxes(fieldIndexes());
    for (qsizetype i = 0; i < m_compared.size(); ++i) {
        QCPGraph* graph = m_compared[i];
        const bool used = i + 1 < m_fields.size();
        graph->setVisible(used);
        if (!used) {
            graph->data()->clear();
            continue;
        }
        graph->setValueAxis(m_valueAxes[axes[i + 1]]);
        if (timeAxis)
            graph->data()->clear();
        else
            graph->setData(keys, m_fields[i + 1].values, true);
    }
    for (qsizetype a = 1; a < m_valueAxes.size(); ++a)
        m_valueAxes[a]->setVisible(axes.contains(int(a)));
}

void FieldChart::releaseValues()
{
    for (FieldSeries& field : m_fields)
        field.values = {};
}

void FieldChart::showWholeLoad()
{
    // Called on every refresh while live: a view that is already whole is not laid out again.
    const RowRange whole = clampedRange(keySpace().whole, keySpace());
    if (!(m_view == whole))
        setView(whole);
}

void FieldChart::setView(const RowRange& view)
{
    m_view = clampedRange(view, keySpace());
    applyView();
}

void FieldChart::applyView()
{
    m_view = clampedRange(m_view, keySpace());
    m_fittedColumns = -1;
    const RowSpan shown = shownRows();
    applyTicks();
    xAxis->setRange(m_view.lower, m_view.upper);
    applyValueAxes(shown);
    applyLimitBands();
    updateAccessibleName();
    replot();
}

void FieldChart::applyTicks()
{
    if (m_axis == Axis::Time)
        return applyTimeTicks();
    m_ticks = m_store && m_format ? viewTicks(*m_store, m_view, rowCount(), *m_format) : AxisTicks{};
    const QFontMetrics metrics(xAxis->tickLabelFont());
    int labelWidth = metrics.horizontalAdvance(QStringLiteral("00:00:00"));
    if (m_ticks.dated && !m_ticks.labels.isEmpty())
        labelWidth = std::max(labelWidth, metrics.horizontalAdvance(m_ticks.labels.first().section('\n', 0, 0)));
    const int axisWidth = axisRect()->width() > 0 ? axisRect()->width() : width();
    const double rotation = tickLabelRotation(static_cast<int>(m_ticks.rows.size()), labelWidth, axisWidth);
    xAxis->setTickLabelRotation(rotation);
    QVector<QString> labels = m_ticks.labels;
    // Upward labels carry date and time on one line, so that they stay as narrow as the others.
    if (rotation != 0)
        for (QString& label : labels)
            label.replace(QLatin1Char('\n'), QLatin1Char(' '));
    m_ticker->setTicks(m_ticks.rows, labels);
    xAxis->setLabel(rangeCaption(rowsInView(m_view, rowCount())));
}

QString FieldChart::rangeCaption(const RowSpan& rows) const
{
    return m_store && m_format ? dateRangeCaption(*m_store, rows, *m_format) : QString();
}

void FieldChart::applyValueAxes(const RowSpan& shown)
{
    const qsizetype first = shown.first - 1;
    for (qsizetype a = 0; a < m_valueAxes.size(); ++a) {
        QVector<double> values;
        for (qsizetype i = 0; i < m_fields.size(); ++i)
            if (valueAxisOf(int(i)) == m_valueAxes[a])
                values += m_fields[i].values.mid(first, shown.count());
        // Bars stand on 0, so the bar field's axis holds 0.
        const ValueRange range = valueRange(values, a == 0 && m_style == Style::Bar);
        m_valueAxes[a]->setRange(range.lower, range.upper);
    }
    applyAxisTitles(hasSeveralValueAxes());
}

void FieldChart::fitToColumns()
{
    if ((m_style != Style::Bar && m_axis != Axis::Time) || m_fields.isEmpty())
        return;
    const int columns = axisRect()->width();
    if (columns == m_fittedColumns)
        return;
    m_fittedColumns = columns;
    if (m_axis == Axis::Time)
        return fitTimeData(columns);
    setBarData(columns);
}

void FieldChart::setBarData(int columns)
{
    const QVector<double>& values = m_fields.first().values;
    const RowSpan shown = rowsInView(m_view, rowCount());
    showSpread(shown.count() > columns && columns > 0);
    m_bars->setVisible(!m_spreadShown);
    if (m_spreadShown) {
        m_bars->data()->clear();
        setSpreadData(columnSpread(values, columns, m_view.lower, m_view.upper));
        return;
    }
    // The rows in view and one beyond each edge, so that a bar cut by the edge still shows.
    const int first = std::max(shown.first - 1, 1);
    const int last = std::min(shown.last + 1, rowCount());
    QVector<double> keys;
    QVector<double> shownValues;
    keys.reserve(last - first + 1);
    shownValues.reserve(last - first + 1);
    for (int r = first; r <= last; ++r) {
        // A gap in the data leaves no bar.
        if (std::isnan(values[r - 1]))
            continue;
        keys << r;
        shownValues << values[r - 1];
    }
    const bool gapped = shown.count() > 0 && columns >= shown.count() * MinimumGappedBarPixels;
    m_bars->setWidth(gapped ? GappedBarWidth : 1.0);
    m_bars->setData(keys, shownValues, true);
}

void FieldChart::showSpread(bool shown)
{
    m_spreadShown = shown;
    m_spreadOuter->setVisible(shown);
    m_spreadCommon->setVisible(shown);
    if (!shown) {
        m_spreadOuter->data()->clear();
        m_spreadCommon->data()->clear();
    }
}

void FieldChart::setSpreadData(const ColumnSpread& spread)
{
    // Two impulses per column from 0, to its lowest and to its highest value, cover what all the
    // column's bars would cover; the common part is drawn over them in the bar colour.
    QVector<double> keys;
    QVector<double> lowHigh;
    keys.reserve(spread.keys.size() * 2);
    lowHigh.reserve(spread.keys.size() * 2);
    for (qsizetype c = 0; c < spread.keys.size(); ++c) {
        keys << spread.keys[c] << spread.keys[c];
        lowHigh << spread.low[c] << spread.high[c];
    }
    m_spreadOuter->setData(keys, lowHigh, true);
    m_spreadCommon->setData(spread.keys, spread.common, true);
}

} // namespace tavrik
