#pragma once

#include "chart/RowAxis.h"

#include <QPointF>
#include <QRect>
#include <QString>

#include <vector>

class QCustomPlot;
class QCPItemStraightLine;
class QCPItemText;
class QCPAbstractItem;

namespace tavrik {

// Something that happened, drawn on the time axis: a thin vertical line at time (seconds since
// 1970), or, for a silence, a shaded span of hours before it. text says what it was.
struct EventMark
{
    double time = 0;
    double hours = 0; // a silence: its length
    QString text;
};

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

    // The event marks, drawn when shown; replaces the earlier ones.
    void setEventMarks(const std::vector<EventMark>& marks, bool shown);
    void setEventMarksVisible(bool shown);
    // The texts of the marks within halfWidth keys of key, one per line.
    QString eventTextsNear(double key, double halfWidth) const;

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
    QCustomPlot& m_plot;
    QString m_layer;
    std::vector<EventMark> m_marks;
    class EventMarksItem;
    EventMarksItem* m_markItem = nullptr; // made with the first marks; owned by the plot
};

} // namespace tavrik
