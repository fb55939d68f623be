// The chart's parts that explore it, as it hands them on: the events to ChartInput, the marker and
// readout to ChartOverlay, the menu's commands to ChartMenu and the pictures to ChartPicture; and
// the frame that shows the keys act on the chart.
#include "ChartInput.h"
#include "ChartMenu.h"
#include "ChartOverlay.h"
#include "ChartPicture.h"
#include "FieldChart.h"
#include "chart/ChartReadout.h"

#include <QPainter>
#include <QStyle>
#include <QStyleOptionFocusRect>

#include <cmath>

namespace tavrik {

namespace {

constexpr double EventReach = 4; // pixels from an event mark at which the readout names it

} // namespace

void FieldChart::markRow(int row)
{
    placeMarker(row);
    layer(OverlayLayer)->replot();
}

void FieldChart::placeMarker(int row)
{
    m_markedRow = row;
    m_overlay->placeMarker(rowKey(row), row >= 1 && row <= rowCount());
}

bool FieldChart::markerShown() const
{
    return m_overlay->markerVisible();
}

void FieldChart::showReadout(const QPointF& pos)
{
    if (!m_store || !m_format || rowCount() == 0 || !inPlot(pos))
        return hideReadout();
    const RowSpan span = rowsAtKey(keyAt(pos.x()));
    if (span.count() == 0)
        return hideReadout();
    const double key = span.count() == 1 ? rowKey(span.first) : keyAt(pos.x());
    QString text = readoutText(*m_store, *m_format, fieldIndexes(), span);
    if (m_axis == Axis::Time && m_eventMarksShown) {
        // The marks within a few pixels of the pointer.
        const QString events =
            m_overlay->eventTextsNear(keyAt(pos.x()), std::abs(keyAt(pos.x() + EventReach) - keyAt(pos.x())));
        if (!events.isEmpty())
            text += QLatin1Char('\n') + events;
    }
    m_overlay->showReadout(pos, key, yAxis->pixelToCoord(pos.y()), m_view, text, axisRect()->rect());
    layer(OverlayLayer)->replot();
}

void FieldChart::setEventMarks(const std::vector<EventMark>& marks)
{
    m_eventMarkCount = int(marks.size());
    m_overlay->setEventMarks(marks, false);
    applyEventMarks();
}

void FieldChart::setEventMarksShown(bool shown)
{
    m_eventMarksShown = shown;
    m_menu->checkEvents(shown);
    applyEventMarks();
}

void FieldChart::applyEventMarks()
{
    m_overlay->setEventMarksVisible(m_eventMarksShown && m_axis == Axis::Time);
    replot();
}

void FieldChart::hideReadout()
{
    if (!m_overlay->readoutVisible())
        return;
    m_overlay->setReadoutVisible(false);
    layer(OverlayLayer)->replot();
}

QString FieldChart::readout() const
{
    return m_overlay->readoutVisible() ? m_overlay->readoutText() : QString();
}

QString FieldChart::valuesText() const
{
    if (!m_store || !m_format)
        return {};
    return valuesTableText(*m_store, *m_format, fieldIndexes(), shownRows());
}

QByteArray FieldChart::pngBytes()
{
    return chartPng(*this);
}

QByteArray FieldChart::svgBytes()
{
    return chartSvg(*this);
}

QMenu* FieldChart::contextMenu() const
{
    return m_menu->menu();
}

bool FieldChart::event(QEvent* event)
{
    // Over the plot the readout tells more than the tooltip.
    if (event->type() == QEvent::ToolTip && m_overlay->readoutVisible())
        return true;
    // The focus frame comes and goes with the focus.
    if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)
        update();
    return QCustomPlot::event(event);
}

void FieldChart::wheelEvent(QWheelEvent* event)
{
    m_input->wheel(*event);
}

void FieldChart::mousePressEvent(QMouseEvent* event)
{
    m_input->press(*event);
}

void FieldChart::mouseMoveEvent(QMouseEvent* event)
{
    m_input->move(*event);
}

void FieldChart::mouseReleaseEvent(QMouseEvent* event)
{
    m_input->release(*event);
}

void FieldChart::mouseDoubleClickEvent(QMouseEvent* event)
{
    m_input->doubleClick(*event);
}

void FieldChart::keyPressEvent(QKeyEvent* event)
{
    if (!m_input->key(*event))
        QCustomPlot::keyPressEvent(event);
}

void FieldChart::leaveEvent(QEvent* event)
{
    hideReadout();
    QCustomPlot::leaveEvent(event);
}

void FieldChart::paintEvent(QPaintEvent* event)
{
    QCustomPlot::paintEvent(event);
    if (!hasFocus())
        return;
    // The keys act on the chart: a dotted frame round the plot says so.
    QPainter painter(this);
    QStyleOptionFocusRect option;
    option.initFrom(this);
    option.rect = axisRect()->rect().adjusted(-2, -2, 2, 2);
    QWidget::style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter, this);
}

} // namespace tavrik
