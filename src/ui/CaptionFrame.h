#pragma once

#include <QColor>
#include <QFont>
#include <QWidget>

namespace tavrik {

// A labelled group frame: an etched rectangle whose top line is broken
// by the caption near the left end. Children are placed by pixel position from the frame's top left
// corner. An empty caption draws the rectangle alone.
class CaptionFrame : public QWidget
{
    Q_OBJECT
public:
    explicit CaptionFrame(const QString& caption, QWidget* parent = nullptr);

    QString caption() const { return m_caption; }
    void setCaption(const QString& caption);

    // Colour of the caption text; the palette's window text until set.
    void setCaptionColor(const QColor& color);

    // Font of the caption alone; the children keep the frame's font. The widget's font until set.
    void setCaptionFont(const QFont& font);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_caption;
    QColor m_captionColor;
    QFont m_captionFont;
    bool m_hasCaptionFont = false;
};

} // namespace tavrik
