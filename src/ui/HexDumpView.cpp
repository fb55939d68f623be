/*
 * Shows a large text by keeping it as one byte array plus the offset where each line begins, and
 * painting only the lines the viewport reaches. setText rebuilds the offsets, and appendText
 * extends them and trims the oldest lines; both refresh the scroll bars, whose vertical unit is a
 * line and horizontal unit a pixel. The selection is the line range between m_anchor and m_cursor,
 * moved by mouse and keys through moveCursor, which also scrolls the cursor into view.
 */
#include "HexDumpView.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>
#include <cstring>

namespace tavrik {

namespace {

// Pixel gap around the text, used alike by painting, hit testing and the scroll ranges.
constexpr int Margin = 4;

} // namespace

HexDumpView::HexDumpView(QWidget* parent) : QAbstractScrollArea(parent)
{
    // The Hexdump tab's one stop of the Tab key: its lines are selected and copied by keyboard too.
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setCursor(Qt::IBeamCursor);
    viewport()->setBackgroundRole(QPalette::Base);
    // An empty text still gets one line start, so lineCount() is at least 1 and appendText can
    // read the last start.
    setText({});
}

void HexDumpView::setText(const QByteArray& text)
{
    m_text = text;
    m_lineStarts.clear();
    m_longestLine = 0;
    const char* data = m_text.constData();
    const qsizetype size = m_text.size();
    qsizetype start = 0;
    // A start is recorded before each search, so a text ending in LF gets an empty last line: ab
    // LF cd LF gives starts 0, 3 and 6.
    for (;;) {
        m_lineStarts.push_back(start);
        const void* lf = std::memchr(data + start, '\n', static_cast<size_t>(size - start));
        const qsizetype end = lf ? static_cast<const char*>(lf) - data : size;
        // Lengths are capped at 1 << 20 characters so the int, and the pixel width computed from
        // it, stay bounded.
        m_longestLine = std::max<int>(m_longestLine, static_cast<int>(std::min<qsizetype>(end - start, 1 << 20)));
        if (!lf)
            break;
        start = end + 1;
    }
    // Old line indexes mean nothing in the new text, so the selection is cleared.
    m_anchor = m_cursor = -1;
    verticalScrollBar()->setValue(0);
    horizontalScrollBar()->setValue(0);
    updateScrollBars();
    viewport()->update();
}

void HexDumpView::appendText(QByteArrayView text, qsizetype maxLines)
{
    QScrollBar* bar = verticalScrollBar();
    // Read before the range grows, else a view at the old bottom would no longer count as being at
    // the end.
    const bool atEnd = bar->value() >= bar->maximum();
    // The last line goes on with the new text.
    qsizetype lineStart = m_lineStarts.back();
    const qsizetype oldSize = m_text.size();
    m_text.append(text);
    // Live beacons in a flood bring megabytes at a time: the line ends are found with memchr.
    const char* const data = m_text.constData();
    const char* const stop = data + m_text.size();
    // The scan begins at the old end, since the bytes before it were already scanned.
    for (const char* p = data + oldSize;;) {
        const auto* end = static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(stop - p)));
        if (!end)
            break;
        const qsizetype i = end - data;
        m_longestLine = std::max<int>(m_longestLine, static_cast<int>(std::min<qsizetype>(i - lineStart, 1 << 20)));
        lineStart = i + 1;
        m_lineStarts.push_back(lineStart);
        p = end + 1;
    }
    // Dropping the oldest lines only once they are twice too many keeps each append cheap.
    if (maxLines > 0 && lineCount() > 2 * maxLines) {
        // With maxLines 100 the text grows to 201 lines, then drops back to 100.
        const qsizetype dropLines = lineCount() - maxLines;
        // The first kept line's offset equals the number of bytes before it, so removing that many
        // bytes and subtracting it from each start keeps every offset right.
        const qsizetype dropBytes = m_lineStarts[static_cast<size_t>(dropLines)];
        m_text.remove(0, dropBytes);
        m_lineStarts.erase(m_lineStarts.begin(), m_lineStarts.begin() + dropLines);
        for (qsizetype& start : m_lineStarts)
            start -= dropBytes;
        m_anchor = m_cursor = -1;
    }
    updateScrollBars();
    if (atEnd)
        bar->setValue(bar->maximum());
    viewport()->update();
}

QByteArrayView HexDumpView::lineBytes(qsizetype index) const
{
    if (index < 0 || index >= lineCount())
        return {};
    const qsizetype start = m_lineStarts[static_cast<size_t>(index)];
    qsizetype end = index + 1 < lineCount() ? m_lineStarts[static_cast<size_t>(index + 1)] : m_text.size();
    // LF and CR LF endings both leave only the line's own bytes.
    if (end > start && m_text.at(end - 1) == '\n')
        --end;
    if (end > start && m_text.at(end - 1) == '\r')
        --end;
    return QByteArrayView(m_text.constData() + start, end - start);
}

QString HexDumpView::line(qsizetype index) const
{
    return QString::fromLatin1(lineBytes(index));
}

QString HexDumpView::toPlainText() const
{
    QString text;
    for (qsizetype i = 0; i < lineCount(); ++i) {
        if (i > 0)
            text += QLatin1Char('\n');
        text += line(i);
    }
    return text;
}

QString HexDumpView::selectedText() const
{
    QString text;
    // Without a selection first is negative and the loop adds nothing; each line, the last too, is
    // followed by LF.
    for (qsizetype i = selectionFirst(); i >= 0 && i <= selectionLast(); ++i)
        text += line(i) + QLatin1Char('\n');
    return text;
}

int HexDumpView::lineHeight() const
{
    return fontMetrics().lineSpacing();
}

qsizetype HexDumpView::lineAt(int y) const
{
    // The scroll value is the first line shown; a y above the top margin or past the last line is
    // clamped to a real line.
    const qsizetype line = verticalScrollBar()->value() + (y - Margin) / lineHeight();
    return std::clamp<qsizetype>(line, 0, lineCount() - 1);
}

void HexDumpView::updateScrollBars()
{
    // At least one line counts as visible; the vertical maximum lets the last line reach the
    // bottom, and the page step in lines is what moveCursor and Page Up/Down use.
    const int visibleLines = std::max(1, (viewport()->height() - 2 * Margin) / lineHeight());
    verticalScrollBar()->setRange(0, static_cast<int>(std::max<qsizetype>(0, lineCount() - visibleLines)));
    verticalScrollBar()->setPageStep(visibleLines);
    // The width is estimated as the longest line times the advance of the digit 0.
    const int width = m_longestLine * fontMetrics().horizontalAdvance(QLatin1Char('0')) + 2 * Margin;
    horizontalScrollBar()->setRange(0, std::max(0, width - viewport()->width()));
    horizontalScrollBar()->setPageStep(viewport()->width());
}

void HexDumpView::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    updateScrollBars();
}

void HexDumpView::paintEvent(QPaintEvent*)
{
    QPainter painter(viewport());
    painter.setFont(font());
    const int height = lineHeight();
    const int ascent = fontMetrics().ascent();
    const qsizetype first = verticalScrollBar()->value();
    const int x = Margin - horizontalScrollBar()->value();
    // Drawing stops at the viewport's bottom, so its cost depends on the window, not on the text
    // size.
    for (qsizetype i = first, y = Margin; i < lineCount() && y < viewport()->height(); ++i, y += height) {
        const bool selected = i >= selectionFirst() && i <= selectionLast();
        if (selected) {
            painter.fillRect(QRect(0, int(y), viewport()->width(), height), palette().highlight());
            painter.setPen(palette().color(QPalette::HighlightedText));
        } else {
            painter.setPen(palette().color(QPalette::Text));
        }
        painter.drawText(x, int(y) + ascent, line(i));
    }
}

void HexDumpView::moveCursor(qsizetype line, bool extend)
{
    m_cursor = std::clamp<qsizetype>(line, 0, lineCount() - 1);
    // Extending keeps the anchor unless none exists yet, in which case the selection starts at the
    // cursor.
    if (!extend || m_anchor < 0)
        m_anchor = m_cursor;
    // Keep the cursor's line on screen.
    QScrollBar* bar = verticalScrollBar();
    // Above the view it scrolls up to the cursor; below, just far enough to show the cursor on the
    // last visible line.
    if (m_cursor < bar->value())
        bar->setValue(static_cast<int>(m_cursor));
    else if (m_cursor >= bar->value() + bar->pageStep())
        bar->setValue(static_cast<int>(m_cursor - bar->pageStep() + 1));
    viewport()->update();
}

void HexDumpView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        moveCursor(lineAt(event->position().toPoint().y()), event->modifiers() & Qt::ShiftModifier);
}

void HexDumpView::mouseMoveEvent(QMouseEvent* event)
{
    if (event->buttons() & Qt::LeftButton)
        moveCursor(lineAt(event->position().toPoint().y()), true);
}

void HexDumpView::keyPressEvent(QKeyEvent* event)
{
    if (event->matches(QKeySequence::Copy)) {
        if (selectionLast() >= 0)
            QApplication::clipboard()->setText(selectedText());
        return;
    }
    if (event->matches(QKeySequence::SelectAll)) {
        m_anchor = 0;
        m_cursor = lineCount() - 1;
        viewport()->update();
        return;
    }
    const bool extend = event->modifiers() & Qt::ShiftModifier;
    const qsizetype cursor = std::max<qsizetype>(m_cursor, 0);
    switch (event->key()) {
    case Qt::Key_Up: return moveCursor(cursor - 1, extend);
    case Qt::Key_Down: return moveCursor(cursor + 1, extend);
    case Qt::Key_PageUp: return moveCursor(cursor - verticalScrollBar()->pageStep(), extend);
    case Qt::Key_PageDown: return moveCursor(cursor + verticalScrollBar()->pageStep(), extend);
    case Qt::Key_Home: return moveCursor(0, extend);
    case Qt::Key_End: return moveCursor(lineCount() - 1, extend);
    default: QAbstractScrollArea::keyPressEvent(event);
    }
}

} // namespace tavrik
