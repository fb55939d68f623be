#pragma once

#include "chart/RowAxis.h"

#include <QPointF>
#include <QRect>
#include <QString>

class QCustomPlot;
class QCPItemStraightLine;
class QCPItemText;

namespace tavrik {

// What the chart draws over its data on a layer of its own, so that moving the pointer repaints
// that layer alone: the thin line that marks the shown record, and while the pointer hovers the
// plot a crosshair and a readout box beside the pointer.
class ChartOverlay
{
public:
    // Makes the items on plot's layer `layer`, hidden, and gives that layer a buffer of its own.
    ChartOverlay(QCustomPlot& plot, const QString& layer);

    // The marker at key; hidden when shown is false.
    void placeMarker(double key, bool shown);
    bool markerVisible() const;

    // The crosshair through key and value (the value line across view) and text in a box below
    // right of pos, or on the other side where that would leave plot; shown at once.
    void showReadout(const QPointF& pos, double key, double value, const RowRange& view, const QString& text,
                     const QRect& plot);
    void setReadoutVisible(bool visible);
    bool readoutVisible() const;
    // The readout's text, shown or not.
    QString readoutText() const;

private:
    QCPItemStraightLine* m_marker = nullptr;
    QCPItemStraightLine* m_crossKey = nullptr;
    QCPItemStraightLine* m_crossValue = nullptr;
    QCPItemText* m_readout = nullptr;
};

} // namespace tavrik
