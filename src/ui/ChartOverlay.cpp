#include "ChartOverlay.h"

#include "WindowLook.h"

#include <QStringList>
#include <qcustomplot.h>

#include <algorithm>

namespace tavrik {

namespace {

constexpr QColor MarkerColor(200, 0, 0);
constexpr QColor CrosshairColor(90, 90, 90);
constexpr int ReadoutOffset = 12; // pixels between the pointer and the readout box
constexpr QColor EventColor(70, 70, 200);
constexpr QColor SilenceColor(120, 120, 120, 45);

QCPItemStraightLine* makeVerticalLine(QCustomPlot& plot, const QString& layer, const QPen& pen)
{
    auto* line = new QCPItemStraightLine(&plot);
    line->setLayer(layer);
    line->setPen(pen);
    line->setSelectable(false);
    line->setVisible(false);
    return line;
}

} // namespace

ChartOverlay::ChartOverlay(QCustomPlot& plot, const QString& layer) : m_plot(plot), m_layer(layer)
{
    plot.layer(layer)->setMode(QCPLayer::lmBuffered);
    m_marker = makeVerticalLine(plot, layer, QPen(MarkerColor, 1));
    m_crossKey = makeVerticalLine(plot, layer, QPen(CrosshairColor, 1, Qt::DashLine));
    m_crossValue = makeVerticalLine(plot, layer, QPen(CrosshairColor, 1, Qt::DashLine));
    m_readout = new QCPItemText(&plot);
    m_readout->setLayer(layer);
    m_readout->setSelectable(false);
    m_readout->setVisible(false);
    m_readout->setClipToAxisRect(false);
    m_readout->position->setType(QCPItemPosition::ptAbsolute);
    m_readout->setFont(sansFont(11));
    m_readout->setTextAlignment(Qt::AlignLeft);
    m_readout->setPadding(QMargins(5, 3, 5, 3));
    m_readout->setBrush(QColor(255, 255, 240, 235));
    m_readout->setPen(QPen(CrosshairColor));
}

void ChartOverlay::placeMarker(double key, bool shown)
{
    m_marker->setVisible(shown);
    if (shown) {
        m_marker->point1->setCoords(key, 0);
        m_marker->point2->setCoords(key, 1);
    }
}

bool ChartOverlay::markerVisible() const
{
    return m_marker->visible();
}

void ChartOverlay::setEventMarks(const std::vector<EventMark>& marks, bool shown)
{
    for (QCPAbstractItem* item : m_markItems)
        m_plot.removeItem(item);
    m_markItems.clear();
    m_marks = marks;
    for (const EventMark& mark : m_marks) {
        if (mark.hours > 0) {
            auto* span = new QCPItemRect(&m_plot);
            span->setLayer(m_layer);
            span->setSelectable(false);
            span->setPen(Qt::NoPen);
            span->setBrush(SilenceColor);
            span->topLeft->setTypeY(QCPItemPosition::ptAxisRectRatio);
            span->bottomRight->setTypeY(QCPItemPosition::ptAxisRectRatio);
            span->topLeft->setCoords(mark.time - mark.hours * 3600, 0);
            span->bottomRight->setCoords(mark.time, 1);
            m_markItems.push_back(span);
        } else {
            auto* line = makeVerticalLine(m_plot, m_layer, QPen(EventColor, 1, Qt::DotLine));
            line->point1->setCoords(mark.time, 0);
            line->point2->setCoords(mark.time, 1);
            m_markItems.push_back(line);
        }
    }
    setEventMarksVisible(shown);
}

void ChartOverlay::setEventMarksVisible(bool shown)
{
    for (QCPAbstractItem* item : m_markItems)
        item->setVisible(shown);
}

QString ChartOverlay::eventTextsNear(double key, double halfWidth) const
{
    QStringList texts;
    for (const EventMark& mark : m_marks)
        if (key >= mark.time - mark.hours * 3600 - halfWidth && key <= mark.time + halfWidth)
            texts << mark.text;
    return texts.join(QLatin1Char('\n'));
}

void ChartOverlay::showReadout(const QPointF& pos, double key, double value, const RowRange& view, const QString& text,
                               const QRect& plot)
{
    m_crossKey->point1->setCoords(key, 0);
    m_crossKey->point2->setCoords(key, 1);
    m_crossValue->point1->setCoords(view.lower, value);
    m_crossValue->point2->setCoords(view.upper, value);
    m_readout->setText(text);
    const QSize box = QFontMetrics(m_readout->font()).size(0, text) + QSize(10, 6);
    const bool left = pos.x() + ReadoutOffset + box.width() > plot.right();
    const bool up = pos.y() + ReadoutOffset + box.height() > plot.bottom();
    m_readout->setPositionAlignment((left ? Qt::AlignRight : Qt::AlignLeft) | (up ? Qt::AlignBottom : Qt::AlignTop));
    m_readout->position->setCoords(pos.x() + (left ? -ReadoutOffset : ReadoutOffset),
                                   std::max(pos.y() + (up ? -ReadoutOffset : ReadoutOffset), double(plot.top())));
    setReadoutVisible(true);
}

void ChartOverlay::setReadoutVisible(bool visible)
{
    m_crossKey->setVisible(visible);
    m_crossValue->setVisible(visible);
    m_readout->setVisible(visible);
}

bool ChartOverlay::readoutVisible() const
{
    return m_readout->visible();
}

QString ChartOverlay::readoutText() const
{
    return m_readout->text();
}

} // namespace tavrik
