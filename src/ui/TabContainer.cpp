#include "TabContainer.h"

#include "WindowLook.h"

#include <QApplication>
#include <QStackedWidget>
#include <QTabBar>

#include <algorithm>

namespace tavrik {

namespace {

// A tab bar whose tabs all have the same width, as long as every caption fits into it. When one does
// not, each tab gets its caption's own width and an equal share of what is left of the bar's
// width, so that no caption is cut and the tabs still span the bar.
class EqualTabBar : public QTabBar
{
public:
    EqualTabBar(int tabWidth, QWidget* parent) : QTabBar(parent), m_tabWidth(tabWidth) {}
    void setTabWidth(int width)
    {
        m_tabWidth = width;
        updateGeometry();
        // The bar lays its tabs out again when their captions change.
        for (int i = 0; i < count(); ++i)
            setTabText(i, tabText(i));
    }

protected:
    QSize tabSizeHint(int index) const override
    {
        QSize size = QTabBar::tabSizeHint(index);
        int captions = 0;
        bool allFit = true;
        for (int i = 0; i < count(); ++i) {
            const int caption = QTabBar::tabSizeHint(i).width();
            captions += caption;
            allFit = allFit && caption <= m_tabWidth;
        }
        if (allFit)
            size.setWidth(m_tabWidth);
        else
            size.setWidth(size.width() + std::max(0, m_tabWidth * count() - captions) / count());
        return size;
    }

private:
    int m_tabWidth;
};

} // namespace

TabContainer::TabContainer(int tabWidth, QWidget* parent) : QTabWidget(parent)
{
    setTabBar(new EqualTabBar(tabWidth, this));
    // The tab bar is the container's one stop of the Tab key. Standing for its bar, the container
    // would be a second stop, where the window's focus chain begins.
    setFocusProxy(nullptr);
    setFocusPolicy(Qt::NoFocus);
    // The pane and the selected tab in the window's grey, like everything around them.
    QPalette pane = palette();
    pane.setColor(QPalette::Button, TabPaneButtonGrey);
    setPalette(pane);
}

void TabContainer::setHeaderWidth(int width)
{
    static_cast<EqualTabBar*>(tabBar())->setTabWidth(width);
}

QWidget* TabContainer::addPage(const QString& caption)
{
    auto* page = new QWidget;
    // The controls on the page keep the application's button colour.
    QPalette own;
    own.setColor(QPalette::Button, QApplication::palette().color(QPalette::Button));
    page->setPalette(own);
    addTab(page, caption);
    return page;
}

void TabContainer::place(int tab, QWidget* w, const QRect& rect)
{
    w->setParent(widget(tab));
    m_placed.push_back({w, rect});
    updatePlaces();
}

bool TabContainer::event(QEvent* event)
{
    const bool handled = QTabWidget::event(event);
    if (event->type() == QEvent::Resize || event->type() == QEvent::Show)
        updatePlaces();
    return handled;
}

void TabContainer::updatePlaces()
{
    // Every page fills the stack, so one offset serves all tabs.
    const auto* stack = findChild<QStackedWidget*>(QString(), Qt::FindDirectChildrenOnly);
    const QPoint offset = stack != nullptr ? stack->geometry().topLeft() : QPoint();
    for (const Placed& placed : m_placed) {
        if (placed.widget)
            placed.widget->setGeometry(placed.rect.translated(-offset));
    }
}

} // namespace tavrik
