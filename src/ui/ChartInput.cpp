/*
 * Turns the chart's mouse and key events into view changes through a small drag state machine.
 * press records the position and the view. move turns Click into Pan, or PendingBand into Band,
 * once the pointer has travelled the platform's drag distance. release acts on the final state and
 * resets it to None. Pans are measured from the view saved at press, not the current one, so the
 * data stays tied to the pointer; the range arithmetic is left to the range helpers and the chart.
 */
#include "ChartInput.h"

#include "FieldChart.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QRubberBand>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <utility>

namespace tavrik {

namespace {

constexpr double KeyZoomFactor = 0.5; // + shows half the rows in view, - twice as many
constexpr double KeyPanShare = 0.1;   // the arrow keys move the view by a tenth of its rows

} // namespace

ChartInput::ChartInput(FieldChart& chart)
    : m_chart(chart), m_rubberBand(new QRubberBand(QRubberBand::Rectangle, &chart))
{
}

void ChartInput::wheel(QWheelEvent& event)
{
    if (m_chart.rowCount() == 0)
        return;
    // One wheel notch reports 120 in angleDelta, so notches is signed and may be fractional on
    // fine-grained devices; the factor is raised to that power, so two notches give
    // WheelZoomFactor squared.
    const double notches = event.angleDelta().y() / 120.0;
    const RowRange view = m_chart.view();
    // The zoom is anchored at the key under the pointer, so that point stays in place, and the
    // result is passed through onData before it is set.
    m_chart.setView(m_chart.onData(zoomedRange(view, m_chart.keyAt(event.position().x()),
                                               std::pow(WheelZoomFactor, notches), m_chart.keySpace())));
    m_chart.showReadout(event.position());
    event.accept();
}

void ChartInput::press(QMouseEvent& event)
{
    m_pressPos = event.position();
    m_pressView = m_chart.view();
    // The right button, or Shift with the left, may become a band zoom; a plain left press may
    // become a click or a pan; any other button does nothing until release.
    const bool band = event.button() == Qt::RightButton ||
                      (event.button() == Qt::LeftButton && event.modifiers().testFlag(Qt::ShiftModifier));
    m_drag = band ? Drag::PendingBand : event.button() == Qt::LeftButton ? Drag::Click : Drag::None;
    event.accept();
}

void ChartInput::move(QMouseEvent& event)
{
    const QPointF pos = event.position();
    // A move shorter than the drag distance leaves a click a click, so a slightly shaky click
    // still picks a record.
    const bool moved = (pos - m_pressPos).manhattanLength() >= QApplication::startDragDistance();
    if (m_drag == Drag::Click && moved)
        m_drag = Drag::Pan;
    if (m_drag == Drag::PendingBand && moved)
        m_drag = Drag::Band;
    const int plotWidth = m_chart.axisRect()->width();
    if (m_drag == Drag::Pan && plotWidth > 0) {
        // Keys per pixel come from the view at press: a 200-key view over 400 pixels turns a
        // 40-pixel drag to the left into a shift of 20 keys toward higher keys. The plotWidth
        // check avoids a division by zero.
        const double keysPerPixel = m_pressView.size() / plotWidth;
        m_chart.setView(pannedRange(m_pressView, (m_pressPos.x() - pos.x()) * keysPerPixel, m_chart.keySpace()));
    } else if (m_drag == Drag::Band) {
        showBand(pos);
    }
    m_chart.showReadout(pos);
}

void ChartInput::showBand(const QPointF& pos)
{
    const QRect plot = m_chart.axisRect()->rect();
    // The band spans the press x and the current x in either order, clamped to the plot, and
    // always covers the plot's full height.
    const int left = std::clamp(int(std::min(pos.x(), m_pressPos.x())), plot.left(), plot.right());
    const int right = std::clamp(int(std::max(pos.x(), m_pressPos.x())), plot.left(), plot.right());
    m_rubberBand->setGeometry(QRect(QPoint(left, plot.top()), QPoint(right, plot.bottom())));
    m_rubberBand->show();
}

void ChartInput::release(QMouseEvent& event)
{
    // The state is reset before anything else, so every release ends the drag whichever case runs.
    const Drag drag = std::exchange(m_drag, Drag::None);
    const QPointF pos = event.position();
    switch (drag) {
    case Drag::Click:
        if (m_chart.rowCount() > 0 && m_chart.inPlot(pos))
            if (const int row = m_chart.rowAtKey(m_chart.keyAt(pos.x()))) {
                m_markedAtPress = m_chart.markedRow();
                emit m_chart.rowClicked(row);
            }
        break;
    case Drag::Band:
        m_rubberBand->hide();
        zoomToBand(pos);
        break;
    case Drag::PendingBand:
        // A right press released without moving opens the menu; a Shift+left press released
        // without moving does nothing.
        if (event.button() == Qt::RightButton)
            m_chart.contextMenu()->popup(event.globalPosition().toPoint());
        break;
    case Drag::Pan:
    case Drag::None: break;
    }
    event.accept();
}

void ChartInput::zoomToBand(const QPointF& pos)
{
    if (m_chart.rowCount() == 0)
        return;
    const double from = m_chart.keyAt(m_pressPos.x());
    const double to = m_chart.keyAt(pos.x());
    // On the time axis any range of times; on the record axis the whole rows under the band.
    if (m_chart.axis() == FieldChart::Axis::Time)
        m_chart.setView({std::min(from, to), std::max(from, to)});
    else
        m_chart.setView(bandRange(from, to, m_chart.rowCount()));
}

void ChartInput::doubleClick(QMouseEvent& event)
{
    if (event.button() == Qt::LeftButton) {
        // The double-click's first click picked a record: the record shown before comes back.
        m_drag = Drag::None;
        // Gives the earlier record back only when it is a valid row and differs from the one the
        // first click marked.
        if (m_markedAtPress >= 1 && m_markedAtPress <= m_chart.rowCount() && m_markedAtPress != m_chart.markedRow())
            emit m_chart.rowClicked(m_markedAtPress);
        m_chart.showWholeLoad();
    }
    event.accept();
}

bool ChartInput::key(QKeyEvent& event)
{
    const int key = event.key();
    const bool shift = event.modifiers().testFlag(Qt::ShiftModifier);
    if (key == Qt::Key_Home) {
        m_chart.showWholeLoad();
    } else if (key == Qt::Key_Plus || key == Qt::Key_Equal) {
        zoomByKey(KeyZoomFactor);
    } else if (key == Qt::Key_Minus || key == Qt::Key_Underscore) {
        zoomByKey(1 / KeyZoomFactor);
    } else if ((key == Qt::Key_Left || key == Qt::Key_Right) && m_chart.rowCount() > 0) {
        const RowRange view = m_chart.view();
        // A step is at least one key, so a narrow view still moves: a 30-row view moves 3, a 5-row
        // view moves 1.
        const double step = (key == Qt::Key_Left ? -1 : 1) * std::max(1.0, view.size() * KeyPanShare);
        m_chart.setView(pannedRange(view, step, m_chart.keySpace()));
    } else if (key == Qt::Key_Menu || (key == Qt::Key_F10 && shift)) {
        openMenuByKey();
    } else {
        return false;
    }
    // Every key the chart handles hides the readout.
    m_chart.hideReadout();
    event.accept();
    return true;
}

void ChartInput::zoomByKey(double factor)
{
    if (m_chart.rowCount() == 0)
        return;
    // Around the shown record while it is in view, so that zooming in keeps it there.
    const RowRange view = m_chart.view();
    const int markedRow = m_chart.markedRow();
    const double marked = m_chart.rowKey(markedRow);
    // A marked row below 1 means no record is shown, and the zoom is then anchored at the middle
    // of the view.
    const bool markedInView = markedRow >= 1 && marked >= view.lower && marked <= view.upper;
    const double anchor = markedInView ? marked : (view.lower + view.upper) / 2;
    m_chart.setView(m_chart.onData(zoomedRange(view, anchor, factor, m_chart.keySpace())));
}

void ChartInput::openMenuByKey()
{
    // At the shown record's marker when it is in view, else in the middle of the plot.
    const QRect plot = m_chart.axisRect()->rect();
    const RowRange view = m_chart.view();
    const int markedRow = m_chart.markedRow();
    QPoint at = plot.center();
    if (m_chart.markerShown() && markedRow >= view.lower && markedRow <= view.upper)
        at.setX(qRound(m_chart.xAxis->coordToPixel(markedRow)));
    // popup takes global coordinates, so the point in the chart is mapped first.
    m_chart.contextMenu()->popup(m_chart.mapToGlobal(at));
}

} // namespace tavrik
