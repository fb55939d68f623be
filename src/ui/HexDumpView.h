#pragma once

#include <QAbstractScrollArea>
#include <QByteArray>

#include <vector>

namespace tavrik {

// The Hexdump tab's text box: a read-only view of a Latin-1 text of any size, lines ending in
// LF or CR LF. Only the lines on screen are laid out, so a text of many megabytes shows at once and
// takes no memory beyond the text itself (shared, not copied) and one offset per line. Lines are
// selected with the mouse or Shift+arrows; Ctrl+C copies them, Ctrl+A selects all.
class HexDumpView : public QAbstractScrollArea
{
    Q_OBJECT
public:
    explicit HexDumpView(QWidget* parent = nullptr);

    // Shows text, replacing what was shown; the view returns to the first line.
    void setText(const QByteArray& text);
    // Adds text at the end; when more than maxLines lines are shown, the oldest leave (maxLines < 1:
    // no limit). A view that showed the last line follows the new last line.
    void appendText(QByteArrayView text, qsizetype maxLines = 0);
    // The text as a text box would give it: lines joined by LF, without CR.
    QString toPlainText() const;
    // Lines of the text, as a text box counts them: an empty text has one empty line, and a text
    // that ends in a line end has an empty line after it.
    qsizetype lineCount() const { return qsizetype(m_lineStarts.size()); }
    QString line(qsizetype index) const;
    // The selected lines, first and last; none selected when first > last.
    qsizetype selectionFirst() const { return std::min(m_anchor, m_cursor); }
    qsizetype selectionLast() const { return m_anchor < 0 ? -1 : std::max(m_anchor, m_cursor); }
    QString selectedText() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QByteArrayView lineBytes(qsizetype index) const;
    qsizetype lineAt(int y) const;
    int lineHeight() const;
    void updateScrollBars();
    void moveCursor(qsizetype line, bool extend);

    QByteArray m_text;
    std::vector<qsizetype> m_lineStarts; // offset of every line's first byte
    int m_longestLine = 0;               // in characters
    qsizetype m_anchor = -1;             // selection: the line it started from, -1 for none
    qsizetype m_cursor = -1;
};

} // namespace tavrik
