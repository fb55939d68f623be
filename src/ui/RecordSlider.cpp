#include "RecordSlider.h"

#include <QKeyEvent>
#include <QPainter>

namespace tavrik {

RecordSlider::RecordSlider(QWidget* parent) : QScrollBar(Qt::Horizontal, parent)
{
    setFocusPolicy(Qt::StrongFocus);
}

void RecordSlider::keyPressEvent(QKeyEvent* event)
{
    // Back towards the first record with Left, Up and Page Up, forward with Right, Down and Page
    // Down, whatever the slider's orientation: Qt's scroll bars turn some of them round.
    switch (event->key()) {
    case Qt::Key_Left:
    case Qt::Key_Up: triggerAction(SliderSingleStepSub); break;
    case Qt::Key_Right:
    case Qt::Key_Down: triggerAction(SliderSingleStepAdd); break;
    case Qt::Key_PageUp: pageTo(false); break;
    case Qt::Key_PageDown: pageTo(true); break;
    case Qt::Key_Home: triggerAction(SliderToMinimum); break;
    case Qt::Key_End: triggerAction(SliderToMaximum); break;
    default: QScrollBar::keyPressEvent(event); return;
    }
    event->accept();
}

void RecordSlider::pageTo(bool forward)
{
    if (!m_pageTarget)
        return triggerAction(forward ? SliderPageStepAdd : SliderPageStepSub);
    setValue(m_pageTarget(value(), forward));
    emit actionTriggered(SliderMove);
}

void RecordSlider::paintEvent(QPaintEvent* event)
{
    QScrollBar::paintEvent(event);
    if (!hasFocus())
        return;
    // The style's focus frame appears only after keyboard moves; this one also after a click.
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::Highlight));
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

} // namespace tavrik
