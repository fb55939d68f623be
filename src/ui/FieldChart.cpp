#include "FieldChart.h"

#include "WindowLook.h"

#include <cmath>

namespace tavrik {

namespace {

constexpr QColor SeriesColor(0, 84, 166);
constexpr QColor SpreadColor(128, 170, 210);
constexpr double GappedBarWidth = 0.8;
constexpr int MinimumGappedBarPixels = 4; // below this bars touch, so that no moire pattern appears

QCPGraph* makeImpulseGraph(QCustomPlot& plot, const QColor& color)
{
    QCPGraph* graph = plot.addGraph();
    graph->setLineStyle(QCPGraph::lsImpulse);
    graph->setPen(QPen(color, 1));
    graph->setAdaptiveSampling(false);
    graph->setAntialiased(false);
    graph->setVisible(false);
    return graph;
}

} // namespace

FieldChart::FieldChart(QWidget* parent) : QCustomPlot(parent), m_ticker(new QCPAxisTickerText)
{
    setObjectName(QStringLiteral("MSChart1"));
    setToolTip(QStringLiteral("graphical value"));
    setNoAntialiasingOnDrag(true);
    setPlottingHints(QCP::phCacheLabels);

    m_spreadOuter = makeImpulseGraph(*this, SpreadColor);
    m_spreadCommon = makeImpulseGraph(*this, SeriesColor);

    m_bars = new QCPBars(xAxis, yAxis);
    m_bars->setPen(Qt::NoPen);
    m_bars->setBrush(SeriesColor);
    m_bars->setAntialiased(false);
    m_bars->setAntialiasedFill(false);

    m_line = addGraph();
    m_line->setPen(QPen(SeriesColor, 1));
    m_line->setVisible(false);

    m_ticker->setSubTickCount(0);
    xAxis->setTicker(m_ticker);
    xAxis->grid()->setVisible(false);
    xAxis->setTickLabelFont(sansFont(11));
    yAxis->setTickLabelFont(sansFont(11));
    yAxis->setNumberFormat(QStringLiteral("gb"));
    xAxis->setRange(0, 1);
    yAxis->setRange(0, 1);

    // The bar data depends on the plot's width in pixels, known once the layout has run.
    connect(this, &QCustomPlot::afterLayout, this, &FieldChart::fitToColumns);
}

void FieldChart::draw(FieldSeries series, Style style)
{
    m_series = std::move(series);
    m_style = style;
    m_fittedColumns = -1;
    const int rows = rowCount();

    m_ticker->setTicks(m_series.tickRows, m_series.tickLabels);
    const int labelWidth = QFontMetrics(xAxis->tickLabelFont()).horizontalAdvance(QStringLiteral("00:00:00"));
    const int axisWidth = axisRect()->width() > 0 ? axisRect()->width() : width();
    xAxis->setTickLabelRotation(tickLabelRotation(static_cast<int>(m_series.tickRows.size()), labelWidth, axisWidth));
    if (rows > 0)
        xAxis->setRange(0.5, rows + 0.5);
    else
        xAxis->setRange(0, 1);
    const ValueRange range = valueRange(m_series.values, style == Style::Bar);
    yAxis->setRange(range.lower, range.upper);

    m_line->setVisible(style == Style::Line);
    if (style == Style::Line) {
        QVector<double> keys(rows);
        for (int r = 0; r < rows; ++r)
            keys[r] = r + 1;
        m_line->setData(keys, m_series.values, true);
    } else {
        m_line->data()->clear();
    }
    m_bars->setVisible(false);
    m_bars->data()->clear();
    m_spreadOuter->setVisible(false);
    m_spreadCommon->setVisible(false);
    m_spreadShown = false;
    replot();
}

void FieldChart::fitToColumns()
{
    if (m_style != Style::Bar)
        return;
    const int columns = axisRect()->width();
    if (columns == m_fittedColumns)
        return;
    m_fittedColumns = columns;
    setBarData(columns);
}

void FieldChart::setBarData(int columns)
{
    const int rows = rowCount();
    m_spreadShown = rows > columns && columns > 0;
    m_bars->setVisible(!m_spreadShown);
    m_spreadOuter->setVisible(m_spreadShown);
    m_spreadCommon->setVisible(m_spreadShown);
    if (m_spreadShown) {
        m_bars->data()->clear();
        const ColumnSpread spread = columnSpread(m_series.values, columns);
        // Two impulses per column from 0, to its lowest and to its highest value, cover what all the
        // column's bars would cover; the common part is drawn over them in the bar colour.
        QVector<double> keys;
        QVector<double> values;
        keys.reserve(spread.keys.size() * 2);
        values.reserve(spread.keys.size() * 2);
        for (qsizetype c = 0; c < spread.keys.size(); ++c) {
            keys << spread.keys[c] << spread.keys[c];
            values << spread.low[c] << spread.high[c];
        }
        m_spreadOuter->setData(keys, values, true);
        m_spreadCommon->setData(spread.keys, spread.common, true);
        return;
    }
    m_spreadOuter->data()->clear();
    m_spreadCommon->data()->clear();
    QVector<double> keys;
    QVector<double> values;
    keys.reserve(rows);
    values.reserve(rows);
    for (int r = 0; r < rows; ++r) {
        // A gap in the data leaves no bar.
        if (std::isnan(m_series.values[r]))
            continue;
        keys << r + 1;
        values << m_series.values[r];
    }
    const bool gapped = rows > 0 && columns >= rows * MinimumGappedBarPixels;
    m_bars->setWidth(gapped ? GappedBarWidth : 1.0);
    m_bars->setData(keys, values, true);
}

} // namespace tavrik
