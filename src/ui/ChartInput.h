#pragma once

#include "chart/RowAxis.h"

#include <QPointF>

class QKeyEvent;
class QMouseEvent;
class QRubberBand;
class QWheelEvent;

namespace tavrik {

class FieldChart;

// How the operator explores the chart with the mouse and the keys. The wheel zooms around the
// pointer; dragging pans; a right-button (or Shift) drag zooms to the band dragged; a click picks
// the record under the pointer and a double-click shows the whole load again, giving back the
// record shown before its first click; the right button without a drag opens the chart's menu;
// moving shows the readout. Keys: + and - zoom around the shown record (or the middle), Left and
// Right pan by a tenth of the view, Home shows the whole load, the Menu key or Shift+F10 opens the
// menu.
class ChartInput
{
public:
    explicit ChartInput(FieldChart& chart);

    void wheel(QWheelEvent& event);
    void press(QMouseEvent& event);
    void move(QMouseEvent& event);
    void release(QMouseEvent& event);
    void doubleClick(QMouseEvent& event);
    // Acts on the event and accepts it when its key is one of the chart's; false otherwise.
    bool key(QKeyEvent& event);

private:
    enum class Drag { None, Click, Pan, PendingBand, Band };

    void showBand(const QPointF& pos);
    void zoomToBand(const QPointF& pos);
    void zoomByKey(double factor);
    void openMenuByKey();

    FieldChart& m_chart;
    Drag m_drag = Drag::None;
    QPointF m_pressPos;
    RowRange m_pressView;
    int m_markedAtPress = 0; // the record shown before a click, shown again by a double-click
    QRubberBand* m_rubberBand = nullptr;
};

} // namespace tavrik
