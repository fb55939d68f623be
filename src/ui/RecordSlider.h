#pragma once

#include <QScrollBar>

#include <functional>

namespace tavrik {

// The record slider at the bottom right of the window: a horizontal scroll bar that takes the focus by click and by
// Tab. Left/Up and Page Up step back, Right/Down and Page Down forward (by the single and the page step the window
// sets), Home and End go to the minimum and the maximum; each change of value is an ordinary valueChanged. It shows a
// focus frame while it has the focus.
class RecordSlider : public QScrollBar
{
    Q_OBJECT
public:
    explicit RecordSlider(QWidget* parent = nullptr);

    // Where Page Up (forward false) and Page Down (forward true) go from a value, in place of the
    // page step; none: the page step. The move counts as the user's, as a page step would.
    using PageTarget = std::function<int(int value, bool forward)>;
    void setPageTarget(PageTarget target) { m_pageTarget = std::move(target); }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void pageTo(bool forward);

    PageTarget m_pageTarget;
};

} // namespace tavrik
