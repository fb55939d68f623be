// The chart's exploring by pointer and keys: the marker of the shown record, the hover readout
// with its crosshair, the values table, and the mouse and key events that zoom, pan and pick.
#include "FieldChart.h"
#include "chart/ChartReadout.h"

#include <QApplication>
#include <QClipboard>
#include <QPainter>
#include <QRubberBand>
#include <QStyle>
#include <QStyleOptionFocusRect>

#include <cmath>

namespace tavrik {

namespace {

constexpr int ReadoutOffset = 12;     // pixels between the pointer and the readout box
constexpr double KeyZoomFactor = 0.5; // + shows half the rows in view, - twice as many
constexpr double KeyPanShare = 0.1;   // the arrow keys move the view by a tenth of its rows

} // namespace

void FieldChart::markRow(int row)
{
    placeMarker(row);
    layer(OverlayLayer)->replot();
}

void FieldChart::placeMarker(int row)
{
    m_markedRow = row;
    const bool shown = row >= 1 && row <= rowCount();
    m_marker->setVisible(shown);
    if (shown) {
        m_marker->point1->setCoords(rowKey(row), 0);
        m_marker->point2->setCoords(rowKey(row), 1);
    }
}

QString FieldChart::readout() const
{
    return m_readout->visible() ? m_readout->text() : QString();
}

void FieldChart::showReadout(const QPointF& pos)
{
    if (!m_store || !m_format || rowCount() == 0 || !inPlot(pos))
        return hideReadout();
    const RowSpan span = rowsAtKey(keyAt(pos.x()));
    if (span.count() == 0)
        return hideReadout();
    const double key = span.count() == 1 ? rowKey(span.first) : keyAt(pos.x());
    const double value = yAxis->pixelToCoord(pos.y());
    m_crossKey->point1->setCoords(key, 0);
    m_crossKey->point2->setCoords(key, 1);
    m_crossValue->point1->setCoords(m_view.lower, value);
    m_crossValue->point2->setCoords(m_view.upper, value);
    m_readout->setText(readoutText(*m_store, *m_format, fieldIndexes(), span));
    // The box sits below right of the pointer, or on the other side where the plot ends.
    const QRect plot = axisRect()->rect();
    const QSize box = QFontMetrics(m_readout->font()).size(0, m_readout->text()) + QSize(10, 6);
    const bool left = pos.x() + ReadoutOffset + box.width() > plot.right();
    const bool up = pos.y() + ReadoutOffset + box.height() > plot.bottom();
    m_readout->setPositionAlignment((left ? Qt::AlignRight : Qt::AlignLeft) | (up ? Qt::AlignBottom : Qt::AlignTop));
    m_readout->position->setCoords(pos.x() + (left ? -ReadoutOffset : ReadoutOffset),
                                   std::max(pos.y() + (up ? -ReadoutOffset : ReadoutOffset), double(plot.top())));
    setHoverVisible(true);
    layer(OverlayLayer)->replot();
}

void FieldChart::setHoverVisible(bool visible)
{
    m_crossKey->setVisible(visible);
    m_crossValue->setVisible(visible);
    m_readout->setVisible(visible);
}

void FieldChart::hideReadout()
{
    if (!m_readout->visible())
        return;
    setHoverVisible(false);
    layer(OverlayLayer)->replot();
}

QString FieldChart::valuesText() const
{
    if (!m_store || !m_format)
        return {};
    return valuesTableText(*m_store, *m_format, fieldIndexes(), shownRows());
}

bool FieldChart::event(QEvent* event)
{
    // Over the plot the readout tells more than the tooltip.
    if (event->type() == QEvent::ToolTip && m_readout->visible())
        return true;
    return QCustomPlot::event(event);
}

void FieldChart::wheelEvent(QWheelEvent* event)
{
    if (rowCount() == 0)
        return;
    const double notches = event->angleDelta().y() / 120.0;
    setView(zoomedRange(m_view, keyAt(event->position().x()), std::pow(WheelZoomFactor, notches), keySpace()));
    showReadout(event->position());
    event->accept();
}

void FieldChart::mousePressEvent(QMouseEvent* event)
{
    m_pressPos = event->position();
    m_pressView = m_view;
    const bool band = event->button() == Qt::RightButton ||
                      (event->button() == Qt::LeftButton && event->modifiers().testFlag(Qt::ShiftModifier));
    m_drag = band ? Drag::PendingBand : event->button() == Qt::LeftButton ? Drag::Click : Drag::None;
    event->accept();
}

void FieldChart::mouseMoveEvent(QMouseEvent* event)
{
    const QPointF pos = event->position();
    const bool moved = (pos - m_pressPos).manhattanLength() >= QApplication::startDragDistance();
    if (m_drag == Drag::Click && moved)
        m_drag = Drag::Pan;
    if (m_drag == Drag::PendingBand && moved)
        m_drag = Drag::Band;
    if (m_drag == Drag::Pan && axisRect()->width() > 0) {
        const double keysPerPixel = m_pressView.size() / axisRect()->width();
        setView(pannedRange(m_pressView, (m_pressPos.x() - pos.x()) * keysPerPixel, keySpace()));
    } else if (m_drag == Drag::Band) {
        const QRect plot = axisRect()->rect();
        const int left = std::clamp(int(std::min(pos.x(), m_pressPos.x())), plot.left(), plot.right());
        const int right = std::clamp(int(std::max(pos.x(), m_pressPos.x())), plot.left(), plot.right());
        m_rubberBand->setGeometry(QRect(QPoint(left, plot.top()), QPoint(right, plot.bottom())));
        m_rubberBand->show();
    }
    showReadout(pos);
}

void FieldChart::mouseReleaseEvent(QMouseEvent* event)
{
    const Drag drag = std::exchange(m_drag, Drag::None);
    const QPointF pos = event->position();
    switch (drag) {
    case Drag::Click:
        if (rowCount() > 0 && inPlot(pos))
            if (const int row = rowAtKey(keyAt(pos.x()))) {
                m_markedAtPress = m_markedRow;
                emit rowClicked(row);
            }
        break;
    case Drag::Band:
        m_rubberBand->hide();
        if (rowCount() > 0 && m_axis == Axis::Time)
            setView({std::min(keyAt(m_pressPos.x()), keyAt(pos.x())), std::max(keyAt(m_pressPos.x()), keyAt(pos.x()))});
        else if (rowCount() > 0)
            setView(bandRange(keyAt(m_pressPos.x()), keyAt(pos.x()), rowCount()));
        break;
    case Drag::PendingBand:
        if (event->button() == Qt::RightButton)
            m_menu->popup(event->globalPosition().toPoint());
        break;
    case Drag::Pan:
    case Drag::None: break;
    }
    event->accept();
}

void FieldChart::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        // The double-click's first click picked a record: the record shown before comes back.
        m_drag = Drag::None;
        if (m_markedAtPress >= 1 && m_markedAtPress <= rowCount() && m_markedAtPress != m_markedRow)
            emit rowClicked(m_markedAtPress);
        showWholeLoad();
    }
    event->accept();
}

void FieldChart::keyPressEvent(QKeyEvent* event)
{
    const int key = event->key();
    const bool shift = event->modifiers().testFlag(Qt::ShiftModifier);
    if (key == Qt::Key_Home)
        showWholeLoad();
    else if (key == Qt::Key_Plus || key == Qt::Key_Equal)
        zoomByKey(KeyZoomFactor);
    else if (key == Qt::Key_Minus || key == Qt::Key_Underscore)
        zoomByKey(1 / KeyZoomFactor);
    else if ((key == Qt::Key_Left || key == Qt::Key_Right) && rowCount() > 0)
        setView(pannedRange(m_view, (key == Qt::Key_Left ? -1 : 1) * std::max(1.0, m_view.size() * KeyPanShare),
                            keySpace()));
    else if (key == Qt::Key_Menu || (key == Qt::Key_F10 && shift))
        openMenuByKey();
    else
        return QCustomPlot::keyPressEvent(event);
    hideReadout();
    event->accept();
}

void FieldChart::zoomByKey(double factor)
{
    if (rowCount() == 0)
        return;
    // Around the shown record while it is in view, so that zooming in keeps it there.
    const double marked = rowKey(m_markedRow);
    const bool markedInView = m_markedRow >= 1 && marked >= m_view.lower && marked <= m_view.upper;
    const double anchor = markedInView ? marked : (m_view.lower + m_view.upper) / 2;
    setView(zoomedRange(m_view, anchor, factor, keySpace()));
}

void FieldChart::openMenuByKey()
{
    // At the shown record's marker when it is in view, else in the middle of the plot.
    const QRect plot = axisRect()->rect();
    QPoint at = plot.center();
    if (m_marker->visible() && m_markedRow >= m_view.lower && m_markedRow <= m_view.upper)
        at.setX(qRound(xAxis->coordToPixel(m_markedRow)));
    m_menu->popup(mapToGlobal(at));
}

void FieldChart::focusInEvent(QFocusEvent* event)
{
    QCustomPlot::focusInEvent(event);
    update();
}

void FieldChart::focusOutEvent(QFocusEvent* event)
{
    QCustomPlot::focusOutEvent(event);
    update();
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

void FieldChart::leaveEvent(QEvent* event)
{
    hideReadout();
    QCustomPlot::leaveEvent(event);
}

} // namespace tavrik
