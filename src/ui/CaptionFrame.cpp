/*
 * Paints a group frame by hand: two rectangles one pixel apart, dark then light, give the etched
 * look, and the caption is drawn over the top edge on a patch of window colour that hides the line
 * beneath it. The setters only store a value and ask for a repaint; paintEvent reads all of the
 * state again each time.
 */
#include "CaptionFrame.h"

#include <QPainter>

namespace tavrik {

namespace {

constexpr QColor EtchDark(160, 160, 160);
constexpr QColor EtchLight(255, 255, 255);
constexpr int CaptionX = 8;
constexpr int CaptionPadding = 2;

} // namespace

CaptionFrame::CaptionFrame(const QString& caption, QWidget* parent) : QWidget(parent), m_caption(caption) {}

void CaptionFrame::setCaption(const QString& caption)
{
    if (caption == m_caption)
        return;
    m_caption = caption;
    update();
}

void CaptionFrame::setCaptionColor(const QColor& color)
{
    m_captionColor = color;
    update();
}

void CaptionFrame::setCaptionFont(const QFont& font)
{
    m_captionFont = font;
    m_hasCaptionFont = true;
    update();
}

void CaptionFrame::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QFont captionFont = m_hasCaptionFont ? m_captionFont : font();
    painter.setFont(captionFont);
    const QFontMetrics metrics(captionFont);
    // The top line runs through the middle of the caption.
    const int top = metrics.height() / 2;
    // Subtracting 2 from width and height leaves room for the light copy shifted one pixel right
    // and down, so both rectangles stay inside the widget.
    const QRect box(0, top, width() - 2, height() - top - 2);
    painter.setPen(EtchDark);
    painter.drawRect(box);
    painter.setPen(EtchLight);
    painter.drawRect(box.translated(1, 1));
    if (m_caption.isEmpty())
        return;
    // The patch is the caption's width plus padding on each side: a caption 40 pixels wide gives a
    // 44-pixel patch starting at x 8, keeping the broken line clear of the glyphs.
    const QRect text(CaptionX, 0, metrics.horizontalAdvance(m_caption) + 2 * CaptionPadding, metrics.height());
    painter.fillRect(text, palette().window());
    painter.setPen(m_captionColor.isValid() ? m_captionColor : palette().color(QPalette::WindowText));
    painter.drawText(text, Qt::AlignCenter, m_caption);
}

} // namespace tavrik
