#pragma once

#include <QPointer>
#include <QRect>
#include <QTabWidget>

#include <vector>

namespace tavrik {

// The tab container of the main window. Its tab headers all have the width tabWidth, and controls
// on a tab are placed by their position from the container's top left corner, above the headers,
// so that a layout can be written in the window's own coordinates; the container shifts them onto
// the tab's page.
class TabContainer : public QTabWidget
{
    Q_OBJECT
public:
    explicit TabContainer(int tabWidth, QWidget* parent = nullptr);

    // Adds a tab with this caption and returns its page.
    QWidget* addPage(const QString& caption);

    // Gives every tab header this width.
    void setHeaderWidth(int width);

    // The row of tab headers, a stop of the Tab key.
    QTabBar* headers() const { return tabBar(); }

    // Puts widget onto the page of tab `tab` at rect, measured from the container's corner.
    void place(int tab, QWidget* widget, const QRect& rect);

protected:
    // A resize or a show places the controls again.
    bool event(QEvent* event) override;

private:
    void updatePlaces();

    struct Placed
    {
        QPointer<QWidget> widget;
        QRect rect;
    };
    std::vector<Placed> m_placed;
};

} // namespace tavrik
