/*
 * Keeps the chart's transient drawings on one buffered layer, so moving the pointer repaints that
 * layer and not the data. The layer holds a red marker line for the shown record, a dashed
 * crosshair with a text readout, and a single custom item for every event mark. The lines are
 * straight-line items through two points, so they extend across the whole plot. The overlay keeps
 * its own time-sorted copy of the marks, and the item draws from that copy.
 */
#include "ChartOverlay.h"

#include "WindowLook.h"

#include <QStringList>
#include <qcustomplot.h>

#include <algorithm>
#include <limits>

namespace tavrik {

namespace {

constexpr QColor MarkerColor(200, 0, 0);
constexpr QColor CrosshairColor(90, 90, 90);
constexpr int ReadoutOffset = 12; // pixels between the pointer and the readout box
constexpr QColor EventColor(70, 70, 200);
constexpr QColor SilenceColor(120, 120, 120, 45);

QCPItemStraightLine* makeVerticalLine(QCustomPlot& plot, const QString& layer, const QPen& pen)
{
    auto* line = new QCPItemStraightLine(&plot);
    line->setLayer(layer);
    line->setPen(pen);
    line->setSelectable(false);
    // Each line stays hidden until it is placed.
    line->setVisible(false);
    return line;
}

} // namespace

// Every event mark in one item: a mission has tens of thousands of events, and an item each would
// cost a kilobyte and a draw call apiece on every repaint of the overlay. Draws the marks in the
// key axis' range, at most one line per pixel column, and the silences as shaded spans.
class ChartOverlay::EventMarksItem : public QCPAbstractItem
{
public:
    explicit EventMarksItem(QCustomPlot* plot) : QCPAbstractItem(plot) { setSelectable(false); }

    // marks in time order; they must outlive the item's use of them.
    void setMarks(const std::vector<EventMark>* marks) { m_marks = marks; }

    double selectTest(const QPointF&, bool, QVariant*) const override { return -1; }

protected:
    void draw(QCPPainter* painter) override
    {
        QCPAxis* keyAxis = clipAxisRect()->axis(QCPAxis::atBottom);
        if (!m_marks || !keyAxis)
            return;
        const QRect plot = clipRect();
        const QCPRange range = keyAxis->range();
        painter->setPen(Qt::NoPen);
        painter->setBrush(SilenceColor);
        for (const EventMark& mark : *m_marks)
            if (mark.hours > 0 && mark.time >= range.lower && mark.time - mark.hours * 3600 <= range.upper) {
                const double from = keyAxis->coordToPixel(mark.time - mark.hours * 3600);
                const double to = keyAxis->coordToPixel(mark.time);
                painter->drawRect(QRectF(QPointF(from, plot.top()), QPointF(to, plot.bottom())).intersected(plot));
            }
        painter->setPen(QPen(EventColor, 1, Qt::DotLine));
        // Because the marks are sorted by time, a binary search finds the first one in range and
        // the loop stops past the upper end.
        auto mark = std::lower_bound(m_marks->begin(), m_marks->end(), range.lower,
                                     [](const EventMark& m, double time) { return m.time < time; });
        int lastColumn = std::numeric_limits<int>::min();
        for (; mark != m_marks->end() && mark->time <= range.upper; ++mark) {
            const int column = qRound(keyAxis->coordToPixel(mark->time));
            // Silences are skipped here, and a point mark in the column already drawn is not drawn
            // again, so dense marks cost at most one line per pixel column.
            if (mark->hours > 0 || column == lastColumn)
                continue;
            lastColumn = column;
            painter->drawLine(QLineF(column, plot.top(), column, plot.bottom()));
        }
    }

private:
    const std::vector<EventMark>* m_marks = nullptr;
};

ChartOverlay::ChartOverlay(QCustomPlot& plot, const QString& layer) : m_plot(plot), m_layer(layer)
{
    // With a buffered layer the overlay can be repainted without redrawing the data layers.
    plot.layer(layer)->setMode(QCPLayer::lmBuffered);
    m_marker = makeVerticalLine(plot, layer, QPen(MarkerColor, 1));
    m_crossKey = makeVerticalLine(plot, layer, QPen(CrosshairColor, 1, Qt::DashLine));
    m_crossValue = makeVerticalLine(plot, layer, QPen(CrosshairColor, 1, Qt::DashLine));
    m_readout = new QCPItemText(&plot);
    m_readout->setLayer(layer);
    m_readout->setSelectable(false);
    m_readout->setVisible(false);
    m_readout->setClipToAxisRect(false);
    m_readout->position->setType(QCPItemPosition::ptAbsolute);
    m_readout->setFont(sansFont(11));
    m_readout->setTextAlignment(Qt::AlignLeft);
    m_readout->setPadding(QMargins(5, 3, 5, 3));
    m_readout->setBrush(QColor(255, 255, 240, 235));
    m_readout->setPen(QPen(CrosshairColor));
}

void ChartOverlay::placeMarker(double key, bool shown)
{
    m_marker->setVisible(shown);
    if (shown) {
        m_marker->point1->setCoords(key, 0);
        m_marker->point2->setCoords(key, 1);
    }
}

bool ChartOverlay::markerVisible() const
{
    return m_marker->visible();
}

void ChartOverlay::setEventMarks(const std::vector<EventMark>& marks, bool shown)
{
    m_marks = marks;
    // stable_sort keeps marks with equal times in the order given, which is also the order
    // eventTextsNear lists them in.
    std::stable_sort(m_marks.begin(), m_marks.end(),
                     [](const EventMark& a, const EventMark& b) { return a.time < b.time; });
    // The item is created on the first marks and reused for later ones.
    if (!m_markItem) {
        m_markItem = new EventMarksItem(&m_plot);
        m_markItem->setLayer(m_layer);
    }
    m_markItem->setMarks(&m_marks);
    setEventMarksVisible(shown);
}

void ChartOverlay::setEventMarksVisible(bool shown)
{
    if (m_markItem)
        m_markItem->setVisible(shown);
}

QString ChartOverlay::eventTextsNear(double key, double halfWidth) const
{
    QStringList texts;
    for (const EventMark& mark : m_marks)
        if (key >= mark.time - mark.hours * 3600 - halfWidth && key <= mark.time + halfWidth)
            texts << mark.text;
    return texts.join(QLatin1Char('\n'));
}

void ChartOverlay::showReadout(const QPointF& pos, double key, double value, const RowRange& view, const QString& text,
                               const QRect& plot)
{
    m_crossKey->point1->setCoords(key, 0);
    m_crossKey->point2->setCoords(key, 1);
    // Two points at the same value make the line horizontal; it extends past them.
    m_crossValue->point1->setCoords(view.lower, value);
    m_crossValue->point2->setCoords(view.upper, value);
    m_readout->setText(text);
    // The box is the text's size plus the readout's padding of 5+5 by 3+3.
    const QSize box = QFontMetrics(m_readout->font()).size(0, text) + QSize(10, 6);
    // The box flips to the left of the pointer or above it when it would cross the plot's right or
    // bottom edge: a pointer at x 500 with a 120-wide box and plot right 600 flips left, because
    // 500+12+120 > 600.
    const bool left = pos.x() + ReadoutOffset + box.width() > plot.right();
    const bool up = pos.y() + ReadoutOffset + box.height() > plot.bottom();
    m_readout->setPositionAlignment((left ? Qt::AlignRight : Qt::AlignLeft) | (up ? Qt::AlignBottom : Qt::AlignTop));
    m_readout->position->setCoords(pos.x() + (left ? -ReadoutOffset : ReadoutOffset),
                                   std::max(pos.y() + (up ? -ReadoutOffset : ReadoutOffset), double(plot.top())));
    setReadoutVisible(true);
}

void ChartOverlay::setReadoutVisible(bool visible)
{
    // The two crosshair lines and the readout are shown and hidden together.
    m_crossKey->setVisible(visible);
    m_crossValue->setVisible(visible);
    m_readout->setVisible(visible);
}

bool ChartOverlay::readoutVisible() const
{
    return m_readout->visible();
}

QString ChartOverlay::readoutText() const
{
    return m_readout->text();
}

} // namespace tavrik
