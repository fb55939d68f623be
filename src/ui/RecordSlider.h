#pragma once

#include <QScrollBar>

namespace tavrik {

// The record slider HScroll1: a horizontal scroll bar that takes the focus by click and by Tab.
// Left/Up and Page Up step back, Right/Down and Page Down forward (by the single and the page step
// the window sets), Home and End go to the minimum and the maximum; each change of value is an
// ordinary valueChanged. It shows a focus frame while it has the focus.
class RecordSlider : public QScrollBar
{
    Q_OBJECT
public:
    explicit RecordSlider(QWidget* parent = nullptr);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
};

} // namespace tavrik
