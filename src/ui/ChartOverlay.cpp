#include "ChartOverlay.h"

#include "WindowLook.h"

#include <qcustomplot.h>

#include <algorithm>

namespace tavrik {

namespace {

constexpr QColor MarkerColor(200, 0, 0);
constexpr QColor CrosshairColor(90, 90, 90);
constexpr int ReadoutOffset = 12; // pixels between the pointer and the readout box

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

ChartOverlay::ChartOverlay(QCustomPlot& plot, const QString& layer)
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
