#include "ClientArea.h"

#include <QApplication>
#include <QFocusEvent>
#include <QLineEdit>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QTabWidget>

#include <algorithm>

namespace tavrik {

namespace {

constexpr int BeaconRowHeight = 16; // "Beacon A" and the time, between the panels and the chart
constexpr int BottomRowHeight = 39; // from the chart frame's bottom edge to the area's
constexpr int DesignChartHeight = 281;
// Room a line edit keeps around its text, frame included.
constexpr int CounterMargins = 10;
// Title bar and borders of a window whose frame is not known yet (before it is first shown).
constexpr QSize UsualDecoration(16, 39);

} // namespace

ClientPlaces clientPlaces(QSize size, int counterWidth)
{
    const int width = std::max(size.width(), MinimumClientSize.width());
    const int height = std::max(size.height(), MinimumClientSize.height());
    const int extra = height - DesignClientSize.height();
    const int panelsHeight =
        extra >= 0 ? DesignPanelsHeight : std::max(MinimumPanelsHeight, DesignPanelsHeight + extra);
    const int chartHeight = height - panelsHeight - BeaconRowHeight - BottomRowHeight;
    const int frameWidth = width - 13;
    const int bottom = height - 32;

    ClientPlaces places;
    places.panels = QRect(0, 0, width, panelsHeight);
    places.beaconLabel = QRect(16, panelsHeight, 73, 17);
    places.timeLabel = QRect(width - 190, panelsHeight, 185, 17);
    places.beaconNote = QRect(96, panelsHeight, width - 294, 17);
    places.chartFrame = QRect(8, panelsHeight + BeaconRowHeight, frameWidth, chartHeight);
    places.chart = QRect(8, 16, frameWidth - 24, chartHeight - 24);
    places.barCheck = QRect(frameWidth - 49, chartHeight - 25, 25, 17);
    places.screenshot = QRect(8, bottom, 33, 21);
    // Wider than the design, the slider takes half the extra width (a pass stays a few pixels wide
    // over a long mission); a counter of long numbers takes what it needs from the status line.
    const int sliderWidth = DesignSliderWidth + std::max(0, width - DesignClientSize.width()) / 2;
    counterWidth = std::clamp(counterWidth, DesignCounterWidth, width / 3);
    places.recordSlider = QRect(width - 5 - sliderWidth, bottom, sliderWidth, 25);
    places.recordCounter = QRect(places.recordSlider.left() - 7 - counterWidth, bottom, counterWidth, 19);
    places.statusLine = QRect(48, bottom, std::max(0, places.recordCounter.left() - 55), 19);
    static_assert(DesignPanelsHeight + BeaconRowHeight + DesignChartHeight + BottomRowHeight ==
                  DesignClientSize.height());
    return places;
}

QSize fittedWindowSize(QSize wanted, QSize minimum, QSize available, QSize decoration)
{
    const QSize room = available - decoration;
    return wanted.boundedTo(room).expandedTo(minimum);
}

int panelScroll(int scroll, int view, int top, int bottom, int headersTop)
{
    constexpr int Margin = 8;
    if (bottom - top + 2 * Margin <= view) {
        if (top >= scroll && bottom <= scroll + view)
            return scroll;
        const int from = bottom - headersTop + 2 * Margin <= view ? headersTop - Margin : top - Margin;
        return from < scroll ? from : bottom + Margin - view;
    }
    const int shown = std::min(bottom, scroll + view) - std::max(top, scroll);
    return shown >= view / 2 ? scroll : headersTop - Margin;
}

ClientArea::ClientArea(QWidget* parent) : QWidget(parent)
{
    setMinimumSize(MinimumClientSize);
    // A control that takes the focus inside the panels scrolls into view, by Tab or by arrow keys.
    qApp->installEventFilter(this);
}

namespace {

// Whether the focus came by the keyboard or by the program. By the mouse, by the window coming to
// the front (its first click) or by a closing list, the control stays under the pointer: moved
// away, it would lose the click.
bool followsFocus(Qt::FocusReason reason)
{
    switch (reason) {
    case Qt::MouseFocusReason:
    case Qt::ActiveWindowFocusReason:
    case Qt::PopupFocusReason: return false;
    default: return true;
    }
}

} // namespace

bool ClientArea::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusIn && followsFocus(static_cast<QFocusEvent*>(event)->reason())) {
        QScrollArea* panels = m_parts.panels;
        QWidget* canvas = panels ? panels->widget() : nullptr;
        auto* now = qobject_cast<QWidget*>(watched);
        if (now && canvas && canvas->isAncestorOf(now))
            showInPanels(*panels, *now);
    }
    return QWidget::eventFilter(watched, event);
}

void ClientArea::showInPanels(QScrollArea& panels, QWidget& control)
{
    QWidget* canvas = panels.widget();
    const QRect place(control.mapTo(canvas, QPoint(0, 0)), control.size());
    int headersTop = place.top();
    for (QWidget* w = control.parentWidget(); w && w != canvas; w = w->parentWidget()) {
        if (qobject_cast<QTabWidget*>(w))
            headersTop = w->mapTo(canvas, QPoint(0, 0)).y();
    }
    const QSize view = panels.viewport()->size();
    QScrollBar* down = panels.verticalScrollBar();
    down->setValue(panelScroll(down->value(), view.height(), place.top(), place.bottom() + 1, headersTop));
    // Across, in a window narrower than the design, the same rule with no headers.
    QScrollBar* across = panels.horizontalScrollBar();
    across->setValue(panelScroll(across->value(), view.width(), place.left(), place.right() + 1, place.left()));
}

void ClientArea::setParts(const Parts& parts)
{
    m_parts = parts;
    placeParts();
}

void ClientArea::setBeaconNote(QWidget* note)
{
    m_parts.beaconNote = note;
    placeParts();
}

void ClientArea::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placeParts();
}

void ClientArea::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    hideBeyondDesign();
}

bool ClientArea::isPart(const QWidget* widget) const
{
    const QWidget* parts[] = {m_parts.panels,     m_parts.beaconLabel,   m_parts.timeLabel,
                              m_parts.beaconNote, m_parts.chartFrame,    m_parts.screenshot,
                              m_parts.statusLine, m_parts.recordCounter, m_parts.recordSlider};
    return std::find(std::begin(parts), std::end(parts), widget) != std::end(parts);
}

void ClientArea::hideBeyondDesign()
{
    // Placed from the design's corner, they would show once the window is wider than the design.
    for (QWidget* child : findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (!child->isWindow() && !isPart(child) && child->x() >= DesignClientSize.width())
            child->hide();
    }
}

void ClientArea::placeParts()
{
    // The counter as wide as its text needs ("#200059 / 200059").
    int counterWidth = DesignCounterWidth;
    if (auto* counter = qobject_cast<QLineEdit*>(m_parts.recordCounter))
        counterWidth = counter->fontMetrics().horizontalAdvance(counter->text()) + CounterMargins;
    const ClientPlaces places = clientPlaces(size(), counterWidth);
    auto place = [](QWidget* widget, const QRect& rect) {
        if (widget)
            widget->setGeometry(rect);
    };
    place(m_parts.panels, places.panels);
    place(m_parts.beaconLabel, places.beaconLabel);
    place(m_parts.timeLabel, places.timeLabel);
    place(m_parts.beaconNote, places.beaconNote);
    place(m_parts.chartFrame, places.chartFrame);
    place(m_parts.chart, places.chart);
    place(m_parts.barCheck, places.barCheck);
    place(m_parts.screenshot, places.screenshot);
    place(m_parts.statusLine, places.statusLine);
    place(m_parts.recordCounter, places.recordCounter);
    place(m_parts.recordSlider, places.recordSlider);
    hideBeyondDesign();
}

void fitWindowToScreen(QWidget& window)
{
    const QScreen* screen = window.screen();
    if (screen == nullptr)
        return;
    const QRect available = screen->availableGeometry();
    QSize decoration = window.frameGeometry().size() - window.geometry().size();
    if (decoration.isEmpty())
        decoration = UsualDecoration;
    QSize wanted = window.size();
    // Lower than wanted, the panels scroll: their scroll bar gets room beside them, so that no
    // horizontal one is needed.
    if (wanted.height() + decoration.height() > available.height())
        wanted.rwidth() += window.style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    window.resize(fittedWindowSize(wanted, window.minimumSizeHint(), available.size(), decoration));
    // move() places the frame: centred, its title bar never above the free area.
    const QSize frame = window.size() + decoration;
    window.move(available.left() + std::max(0, (available.width() - frame.width()) / 2),
                available.top() + std::max(0, (available.height() - frame.height()) / 2));
}

} // namespace tavrik
