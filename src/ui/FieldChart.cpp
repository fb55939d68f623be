#include "FieldChart.h"

#include "WindowLook.h"
#include "chart/ColumnSpread.h"
#include "chart/TimeAxis.h"
#include "decode/FieldText.h"
#include "settings/Limits.h"

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QRegularExpression>
#include <QRubberBand>
#include <QSvgGenerator>

#include <cmath>

namespace tavrik {

namespace {

constexpr QColor SeriesColor(0, 84, 166);
constexpr QColor SpreadColor(128, 170, 210);
// The compared fields, in the order they are added.
constexpr QColor ComparedColors[] = {{214, 104, 0}, {0, 140, 70}, {150, 40, 160}};
constexpr QColor MarkerColor(200, 0, 0);
constexpr QColor CrosshairColor(90, 90, 90);
constexpr QColor YellowBand(255, 210, 0, 70);
constexpr QColor RedBand(230, 0, 0, 50);
constexpr double GappedBarWidth = 0.8;
constexpr int MinimumGappedBarPixels = 4; // below this bars touch, so that no moire pattern appears
constexpr int CornerRoom = 40;            // right of the plot, for the "B" check box over the corner

QCPGraph* makeImpulseGraph(QCustomPlot& plot, const QColor& color)
{
    QCPGraph* graph = plot.addGraph();
    graph->setLineStyle(QCPGraph::lsImpulse);
    graph->setPen(QPen(color, 1));
    graph->setAdaptiveSampling(false);
    graph->setAntialiased(false);
    graph->setVisible(false);
    graph->removeFromLegend();
    return graph;
}

QCPItemStraightLine* makeVerticalLine(QCustomPlot& plot, const QPen& pen)
{
    auto* line = new QCPItemStraightLine(&plot);
    line->setLayer(FieldChart::OverlayLayer);
    line->setPen(pen);
    line->setSelectable(false);
    line->setVisible(false);
    return line;
}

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
    for (const QColor& color : ComparedColors) {
        QCPGraph* graph = addGraph();
        graph->setPen(QPen(color, 1));
        graph->setVisible(false);
        m_compared << graph;
    }
    legend->clearItems();
    legend->setFont(sansFont(10));
    legend->setBrush(QColor(255, 255, 255));
    legend->setIconSize(14, 8);
    legend->setRowSpacing(0);
    axisRect()->insetLayout()->setInsetAlignment(0, Qt::AlignTop | Qt::AlignLeft);

    for (int i = 0; i < 4; ++i) {
        auto* band = new QCPItemRect(this);
        band->setLayer(QStringLiteral("grid"));
        band->setPen(Qt::NoPen);
        band->setSelectable(false);
        band->setVisible(false);
        band->topLeft->setTypeX(QCPItemPosition::ptAxisRectRatio);
        band->bottomRight->setTypeX(QCPItemPosition::ptAxisRectRatio);
        m_bands << band;
    }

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

    buildOverlay();
    buildEmptyHint();
    // Limit bands lie over bars, which would hide them, and under lines.
    addLayer(BandLayer, layer(QStringLiteral("main")), QCustomPlot::limAbove);

    m_menu = new QMenu(this);
    m_savePng = m_menu->addAction(QStringLiteral("Save Chart as PNG\u2026"));
    m_saveSvg = m_menu->addAction(QStringLiteral("Save Chart as SVG\u2026"));
    m_copyValues = m_menu->addAction(QStringLiteral("Copy Values"));
    connect(m_copyValues, &QAction::triggered, this, [this] { QGuiApplication::clipboard()->setText(valuesText()); });
    buildTimeMenu();

    // The bar data depends on the plot's width in pixels, known once the layout has run.
    connect(this, &QCustomPlot::afterLayout, this, &FieldChart::fitToColumns);
}

void FieldChart::buildOverlay()
{
    // The overlay has a buffer of its own, so that the pointer and the marker repaint only it.
    layer(OverlayLayer)->setMode(QCPLayer::lmBuffered);
    m_marker = makeVerticalLine(*this, QPen(MarkerColor, 1));
    m_crossKey = makeVerticalLine(*this, QPen(CrosshairColor, 1, Qt::DashLine));
    m_crossValue = makeVerticalLine(*this, QPen(CrosshairColor, 1, Qt::DashLine));
    m_readout = new QCPItemText(this);
    m_readout->setLayer(OverlayLayer);
    m_readout->setSelectable(false);
    m_readout->setVisible(false);
    m_readout->setClipToAxisRect(false);
    m_readout->position->setType(QCPItemPosition::ptAbsolute);
    m_readout->setFont(sansFont(11));
    m_readout->setTextAlignment(Qt::AlignLeft);
    m_readout->setPadding(QMargins(5, 3, 5, 3));
    m_readout->setBrush(QColor(255, 255, 240, 235));
    m_readout->setPen(QPen(CrosshairColor));
    m_rubberBand = new QRubberBand(QRubberBand::Rectangle, this);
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
    const int rows = rowCount();
    // On the time axis the data follows the view and the plot's width (fitTimeData).
    const bool timeAxis = m_axis == Axis::Time;
    m_times = {}; // shares no more with the kept column, which then grows in place
    if (timeAxis && m_store && m_store->count() == rows) {
        m_store->updateTimes(m_timeColumn);
        m_times = m_timeColumn.values;
    } else {
        m_timeColumn = {};
        m_times = QVector<double>(timeAxis ? rows : 0);
    }
    // New rows show the whole load. On the time axis a whole view stays whole as live beacons come
    // (the store's oldest make way for them at 15000), a range zoomed into stays, and one that
    // shows the newest beacon moves along with it; when it also shows the start of the newest
    // pass and nothing before (as "Last Pass" does), it grows with that pass instead.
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

    const QVector<double> keys = timeAxis ? QVector<double>() : rowKeys(rows);
    m_line->setVisible(style == Style::Line && !m_fields.isEmpty());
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
    applySeriesLook();
    m_emptyHint->setVisible(rows == 0);
    m_bars->setVisible(false);
    m_bars->data()->clear();
    m_spreadOuter->setVisible(false);
    m_spreadCommon->setVisible(false);
    m_spreadShown = false;
    applyLegend();
    setHoverVisible(false);
    placeMarker(m_markedRow);
    applyView();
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
    xAxis->setLabel(m_store && m_format ? dateRangeCaption(*m_store, rowsInView(m_view, rowCount()), *m_format)
                                        : QString());
}

void FieldChart::applyValueAxes(const RowSpan& shown)
{
    const qsizetype first = shown.first - 1;
    bool several = false;
    for (qsizetype a = 0; a < m_valueAxes.size(); ++a) {
        QVector<double> values;
        for (qsizetype i = 0; i < m_fields.size(); ++i)
            if (valueAxisOf(int(i)) == m_valueAxes[a])
                values += m_fields[i].values.mid(first, shown.count());
        // Bars stand on 0, so the bar field's axis holds 0.
        const ValueRange range = valueRange(values, a == 0 && m_style == Style::Bar);
        m_valueAxes[a]->setRange(range.lower, range.upper);
        several = several || (a > 0 && m_valueAxes[a]->visible());
    }
    applyAxisTitles(several);
}

void FieldChart::applyLimitBands()
{
    QVector<LimitBand> bands;
    if (m_limits && !m_fields.isEmpty() && rowCount() > 0)
        if (const std::optional<FieldLimits>& limits = m_limits->field(m_fields.first().fieldIndex))
            bands = limitBands(*limits, {yAxis->range().lower, yAxis->range().upper});
    for (qsizetype i = 0; i < m_bands.size(); ++i) {
        QCPItemRect* rect = m_bands[i];
        rect->setVisible(i < bands.size());
        if (i >= bands.size())
            continue;
        rect->setLayer(m_style == Style::Bar ? BandLayer : QStringLiteral("grid"));
        rect->setBrush(bands[i].level == LimitLevel::Red ? RedBand : YellowBand);
        rect->topLeft->setCoords(0, bands[i].upper);
        rect->bottomRight->setCoords(1, bands[i].lower);
    }
}

void FieldChart::applySeriesLook()
{
    // Over bars a compared line is drawn wider and the bars lighter, so that the line stays readable.
    const bool overBars = m_style == Style::Bar && m_fields.size() > 1;
    const int alpha = overBars ? 110 : 255;
    QColor bar = SeriesColor;
    bar.setAlpha(alpha);
    QColor spread = SpreadColor;
    spread.setAlpha(alpha);
    m_bars->setBrush(bar);
    m_spreadCommon->setPen(QPen(bar, 1));
    m_spreadOuter->setPen(QPen(spread, 1));
    for (qsizetype i = 0; i < m_compared.size(); ++i)
        m_compared[i]->setPen(QPen(ComparedColors[i], overBars ? 2 : 1));
}

void FieldChart::applyLegend()
{
    legend->clearItems();
    m_line->removeFromLegend();
    m_bars->removeFromLegend();
    legend->setVisible(m_fields.size() > 1);
    if (m_fields.size() < 2)
        return;
    QCPAbstractPlottable* first = m_style == Style::Bar ? static_cast<QCPAbstractPlottable*>(m_bars) : m_line;
    first->setName(fieldChartCaption(m_fields.first().fieldIndex));
    first->addToLegend();
    for (qsizetype i = 1; i < m_fields.size(); ++i) {
        m_compared[i - 1]->setName(fieldChartCaption(m_fields[i].fieldIndex));
        m_compared[i - 1]->addToLegend();
    }
}

QStringList FieldChart::legendTexts() const
{
    QStringList texts;
    if (!legend->visible())
        return texts;
    for (int i = 0; i < legend->itemCount(); ++i)
        if (auto* item = qobject_cast<QCPPlottableLegendItem*>(legend->item(i)))
            texts << item->plottable()->name();
    return texts;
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
    m_spreadShown = shown.count() > columns && columns > 0;
    m_bars->setVisible(!m_spreadShown);
    m_spreadOuter->setVisible(m_spreadShown);
    m_spreadCommon->setVisible(m_spreadShown);
    if (m_spreadShown) {
        m_bars->data()->clear();
        const ColumnSpread spread = columnSpread(values, columns, m_view.lower, m_view.upper);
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
        return;
    }
    m_spreadOuter->data()->clear();
    m_spreadCommon->data()->clear();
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

QByteArray FieldChart::pngBytes()
{
    hideReadout();
    const int titleHeight = addExportTitles();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    toPixmap(width(), height() + titleHeight).toImage().save(&buffer, "PNG");
    removeExportTitles();
    return bytes;
}

QByteArray FieldChart::svgBytes()
{
    hideReadout();
    const QSize out = size() + QSize(0, addExportTitles());
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QSvgGenerator generator;
    generator.setOutputDevice(&buffer);
    generator.setSize(out);
    generator.setViewBox(QRect(QPoint(0, 0), out));
    QCPPainter painter;
    if (painter.begin(&generator)) {
        painter.setMode(QCPPainter::pmVectorized);
        painter.setMode(QCPPainter::pmNoCaching);
        toPainter(&painter, out.width(), out.height());
        painter.end();
    }
    removeExportTitles();
    if (bytes.isEmpty())
        return {};
    // The generator gives the size in millimetres; in pixels it opens at the chart's own size.
    const qsizetype svgEnd = bytes.indexOf('>', bytes.indexOf("<svg"));
    QString head = QString::fromUtf8(bytes.left(svgEnd));
    head.replace(QRegularExpression(QStringLiteral(" width=\"[^\"]*\"")),
                 QStringLiteral(" width=\"%1px\"").arg(out.width()));
    head.replace(QRegularExpression(QStringLiteral(" height=\"[^\"]*\"")),
                 QStringLiteral(" height=\"%1px\"").arg(out.height()));
    return head.toUtf8() + bytes.mid(svgEnd);
}

} // namespace tavrik
