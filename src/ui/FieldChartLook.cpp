// How the chart looks: the series' pens and brushes, the limit bands, the legend, the value axes
// per unit and their titles, and the text of the empty chart.
#include "FieldChart.h"
#include "WindowLook.h"
#include "decode/FieldText.h"
#include "decode/LocaleFormat.h"
#include "settings/Limits.h"

#include <algorithm>
#include <cmath>

namespace tavrik {

namespace {

constexpr QColor HintColor(110, 110, 110);
constexpr QColor SeriesColor(0, 84, 166);
constexpr QColor SpreadColor(128, 170, 210);
// The compared fields, in the order they are added.
constexpr QColor ComparedColors[] = {{214, 104, 0}, {0, 140, 70}, {150, 40, 160}};
constexpr QColor YellowBand(255, 210, 0, 70);
constexpr QColor RedBand(230, 0, 0, 50);

// Builds a hidden impulse graph, which draws each point as a vertical stroke. Adaptive sampling is
// off so every point QCustomPlot receives is drawn as given. The graph stays out of the legend
// until applyLegend adds something.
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

} // namespace

// Plottables are created in drawing order: the light outer spread first, the common spread over
// it, then the bars, the line and one compared graph per entry of ComparedColors. applyLegend,
// applySeriesLook and fitTimeData all index m_compared by field position minus one.
void FieldChart::buildSeries()
{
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
    // The legend sits inside the axis rect, in its top left corner.
    axisRect()->insetLayout()->setInsetAlignment(0, Qt::AlignTop | Qt::AlignLeft);
}

// Four reusable band rectangles. Only their x positions use axis-rect ratios, so x 0 to 1 always
// spans the full plot width whatever the key range; their y positions stay in value coordinates.
// The "grid" layer keeps them under the plotted data.
void FieldChart::buildLimitBands()
{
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
}

// Bands come only from the first field's limits, clipped to the current y range, so this must run
// after the y axis range is set. Without limits, fields or rows, every rectangle is hidden.
void FieldChart::applyLimitBands()
{
    QVector<LimitBand> bands;
    if (m_limits && !m_fields.isEmpty() && rowCount() > 0)
        if (const std::optional<FieldLimits>& limits = m_limits->field(m_fields.first().fieldIndex))
            bands = limitBands(*limits, {yAxis->range().lower, yAxis->range().upper});
    // If limitBands returns two bands, rectangles 0 and 1 are shown and 2 and 3 are hidden. Any
    // band beyond the fourth is not drawn.
    for (qsizetype i = 0; i < m_bands.size(); ++i) {
        QCPItemRect* rect = m_bands[i];
        rect->setVisible(i < bands.size());
        if (i >= bands.size())
            continue;
        // In Bar style the bands go onto BandLayer instead of "grid".
        rect->setLayer(m_style == Style::Bar ? BandLayer : QStringLiteral("grid"));
        rect->setBrush(bands[i].level == LimitLevel::Red ? RedBand : YellowBand);
        // Corners span ratio 0 to 1 across the plot and the band's upper to lower value down it.
        rect->topLeft->setCoords(0, bands[i].upper);
        rect->bottomRight->setCoords(1, bands[i].lower);
    }
}

// With bars and at least one compared field, the bars and both spread graphs drop to alpha 110 and
// the compared lines widen to 2 px. Otherwise everything is opaque and 1 px wide.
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

// The legend is shown only from two fields up. Its first entry is the bars in Bar style and the
// line otherwise, and compared fields follow in field order. Clearing first keeps a style change
// from leaving the old first plottable listed.
void FieldChart::applyLegend()
{
    legend->clearItems();
    m_line->removeFromLegend();
    m_bars->removeFromLegend();
    legend->setVisible(m_fields.size() > 1);
    if (m_fields.size() < 2)
        return;
    // The cast gives both branches of the conditional the same pointer type.
    QCPAbstractPlottable* first = m_style == Style::Bar ? static_cast<QCPAbstractPlottable*>(m_bars) : m_line;
    first->setName(fieldChartCaption(m_fields.first().fieldIndex));
    first->addToLegend();
    for (qsizetype i = 1; i < m_fields.size(); ++i) {
        m_compared[i - 1]->setName(fieldChartCaption(m_fields[i].fieldIndex));
        m_compared[i - 1]->addToLegend();
    }
}

// Empty while the legend is hidden; otherwise lists the names of its plottable items in legend
// order.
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

// Field 0 is drawn on yAxis and field i on the value axis of compared graph i-1. Indices outside
// the field list give nullptr.
QCPAxis* FieldChart::valueAxisOf(int i) const
{
    if (i < 0 || i >= m_fields.size())
        return nullptr;
    return i == 0 ? yAxis : m_compared[i - 1]->valueAxis();
}

// Each distinct unit takes the next axis index in first-seen order, capped at the last axis. With
// two axes, the units V, A, V, °C give 0, 1, 0, 1.
QVector<int> FieldChart::unitAxes(const QVector<int>& fields) const
{
    QStringList units;
    QVector<int> axes;
    for (int field : fields) {
        const QString unit = fieldUnit(field);
        if (!units.contains(unit))
            units << unit;
        axes << std::min(int(units.indexOf(unit)), int(m_valueAxes.size()) - 1);
    }
    return axes;
}

// Each axis gets a title built from the fields drawn on it; the unit shown is the last such
// field's unit. With full titles, Batt Voltage and Bus Voltage in V give "Batt Voltage, Bus
// Voltage (V)". With several axes and short titles the result is just "V". An axis with no fields
// gets an empty title.
void FieldChart::applyAxisTitles(bool several)
{
    for (QCPAxis* axis : m_valueAxes) {
        QStringList captions;
        QString unit;
        for (qsizetype i = 0; i < m_fields.size(); ++i) {
            if (valueAxisOf(int(i)) != axis)
                continue;
            captions << fieldCaption(m_fields[i].fieldIndex);
            unit = fieldUnit(m_fields[i].fieldIndex);
        }
        QString title;
        if (m_fullAxisTitles && !captions.isEmpty())
            title =
                captions.join(QStringLiteral(", ")) + (unit.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(unit));
        else if (several && !captions.isEmpty())
            title = unit.isEmpty() ? captions.join(QStringLiteral(", ")) : unit;
        axis->setLabel(title);
    }
}

void FieldChart::setFullAxisTitles(bool full)
{
    m_fullAxisTitles = full;
    // Full titles are built even when only one value axis is visible.
    applyAxisTitles(full || hasSeveralValueAxes());
}

// True when any value axis after the first is visible.
bool FieldChart::hasSeveralValueAxes() const
{
    for (qsizetype a = 1; a < m_valueAxes.size(); ++a)
        if (m_valueAxes[a]->visible())
            return true;
    return false;
}

// The hint is centred on the axis rect. It is not clipped, so its long lines may run past the
// plot's edges.
void FieldChart::buildEmptyHint()
{
    m_emptyHint = new QCPItemText(this);
    m_emptyHint->setSelectable(false);
    m_emptyHint->setClipToAxisRect(false);
    m_emptyHint->position->setType(QCPItemPosition::ptAxisRectRatio);
    m_emptyHint->position->setCoords(0.5, 0.5);
    m_emptyHint->setPositionAlignment(Qt::AlignCenter);
    m_emptyHint->setTextAlignment(Qt::AlignCenter);
    m_emptyHint->setFont(sansFont(11));
    m_emptyHint->setColor(HintColor);
    m_emptyHint->setText(
        QStringLiteral("No beacons loaded.\n"
                       "Open a recording with File \u203a Open KISS File (Ctrl+O) or another Open command,\n"
                       "drop recordings onto the window, or File \u203a Connect to KISS Server\u2026"));
}

QString FieldChart::emptyHint() const
{
    // Gives an empty string whenever the hint is hidden, whatever text it holds.
    return m_emptyHint->visible() ? m_emptyHint->text() : QString();
}

void FieldChart::updateAccessibleName()
{
    // "Chart of Batt Voltage (V), 17.12.2017 04:40 – 18.12.2017 10:42 UTC, newest 8.118 V"
    if (m_fields.isEmpty()) {
        setAccessibleName(QStringLiteral("Chart, empty"));
        return;
    }
    QStringList captions;
    for (const FieldSeries& field : m_fields)
        captions << fieldChartCaption(field.fieldIndex);
    QString name = QStringLiteral("Chart of ") + captions.join(QStringLiteral(" with "));
    // The range caption can span two lines; the accessible name joins them with a space.
    const QString range = rangeCaption(shownRows());
    if (!range.isEmpty())
        name += QStringLiteral(", ") + QString(range).replace(QLatin1Char('\n'), QLatin1Char(' '));
    // "Newest" is the last element of the first field's whole value list, not of the shown rows.
    // It is left out when that value is NaN or no number format is set.
    const QVector<double>& values = m_fields.first().values;
    if (!values.isEmpty() && !std::isnan(values.last()) && m_format) {
        const QString unit = fieldUnit(m_fields.first().fieldIndex);
        name += QStringLiteral(", newest ") + m_format->numberText(values.last()) +
                (unit.isEmpty() ? QString() : QLatin1Char(' ') + unit);
    }
    if (name != accessibleName())
        setAccessibleName(name);
}

} // namespace tavrik
