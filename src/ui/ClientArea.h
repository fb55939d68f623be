#pragma once

#include <QRect>
#include <QSize>
#include <QWidget>

class QScrollArea;

namespace tavrik {

// Where the parts of the main window's client area stand at a given size. At the design size,
// 750 x 768, every rectangle is the design's own. A smaller area takes the height from the panels
// first (they scroll) and keeps the chart, the beacon row and the bottom row whole; a larger one
// gives the extra room to the chart. The bottom row and the time label keep their distance from
// the right edge, the status line takes what the width leaves.
struct ClientPlaces
{
    QRect panels;      // the scrolling area of the tab container
    QRect beaconLabel; // "Beacon A"
    QRect timeLabel;   // the shown record's time
    QRect beaconNote;  // between the two: who heard the beacon of an archive
    QRect chartFrame;
    QRect chart;    // in the chart frame
    QRect barCheck; // "B", in the chart frame, over the chart's lower right corner
    QRect screenshot;
    QRect statusLine;
    QRect recordCounter;
    QRect recordSlider;
};

inline constexpr QSize DesignClientSize(750, 768);
// The height of the panels' area at the design size: the tab container and the margin under it.
inline constexpr int DesignPanelsHeight = 432;
// Below this the window shrinks no further.
inline constexpr QSize MinimumClientSize(480, 360);
inline constexpr int MinimumPanelsHeight = 120;

inline constexpr int DesignCounterWidth = 81;
inline constexpr int DesignSliderWidth = 89;

// The places for a client area of size, which is taken as at least MinimumClientSize, with a
// record counter whose text needs counterWidth (at least the design's width, at most a third of
// the area's).
ClientPlaces clientPlaces(QSize size, int counterWidth = DesignCounterWidth);

// The size a window of frame-less size `wanted` gets on a screen whose free area (without task
// bars) is `available`, when the window's title bar and borders take `decoration`: wanted, made
// smaller where the screen is smaller, but never below `minimum`.
QSize fittedWindowSize(QSize wanted, QSize minimum, QSize available, QSize decoration);

// Where the panels scroll to when the control spanning rows [top, bottom) of the panels takes the
// focus, in a view of height `view` now scrolled to `scroll`. A control that fits is brought whole
// into view, with the tab headers above it at `headersTop` when they fit too. One taller than the
// view (a table, the hex dump) stays where it is while it fills half the view or more; otherwise
// the view goes to the headers, so that the tab it lies on stays named.
int panelScroll(int scroll, int view, int top, int bottom, int headersTop);

// The main window's client area: it places the parts by clientPlaces whenever its size changes.
// Its children that are not parts and stand right of the design width (the hidden rows of the
// design) stay hidden however wide the window becomes.
class ClientArea : public QWidget
{
    Q_OBJECT
public:
    struct Parts
    {
        QScrollArea* panels = nullptr;
        QWidget* beaconLabel = nullptr;
        QWidget* timeLabel = nullptr;
        QWidget* beaconNote = nullptr;
        QWidget* chartFrame = nullptr;
        QWidget* chart = nullptr;
        QWidget* barCheck = nullptr;
        QWidget* screenshot = nullptr;
        QWidget* statusLine = nullptr;
        QWidget* recordCounter = nullptr;
        QWidget* recordSlider = nullptr;
    };

    explicit ClientArea(QWidget* parent = nullptr);

    void setParts(const Parts& parts);
    // A part added later (the window's parts are set before the archive's commands exist).
    void setBeaconNote(QWidget* note);
    // Places the parts again: the record counter's text grew or shrank.
    void relayout() { placeParts(); }
    QScrollArea* panelArea() const { return m_parts.panels; }

    QSize sizeHint() const override { return DesignClientSize; }
    QSize minimumSizeHint() const override { return MinimumClientSize; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void placeParts();
    static void showInPanels(QScrollArea& panels, QWidget& control);
    void hideBeyondDesign();
    bool isPart(const QWidget* widget) const;

    Parts m_parts;
};

// Resizes and moves window so that it fits the free area of its screen with its title bar, centred.
void fitWindowToScreen(QWidget& window);

} // namespace tavrik
