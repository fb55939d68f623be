#include "ValueBox.h"

#include "WindowLook.h"

#include <QAccessible>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFrame>

namespace tavrik {

namespace {

constexpr int BorderWidth = 2;
// Pixels QLineEdit keeps between its contents and the text on either side.
constexpr int TextMargin = 2;

} // namespace

ValueBox::ValueBox(QWidget* parent) : QLineEdit(parent) {}

void ValueBox::setValueText(const QString& text)
{
    setText(text);
    // A text longer than its box shows its beginning, sign and leading digits.
    setCursorPosition(0);
    QStyleOptionFrame option;
    initStyleOption(&option);
    const QRect contents = style()->subElementRect(QStyle::SE_LineEditContents, &option, this);
    const bool fits = fontMetrics().horizontalAdvance(text) <= contents.width() - 2 * TextMargin;
    setToolTip(fits ? QString() : text);
    updateAccessibleName();
    // A screen reader reads out the new value of the box it is on.
    if (hasFocus() && QAccessible::isActive()) {
        QAccessibleValueChangeEvent changed(this, text);
        QAccessible::updateAccessibility(&changed);
    }
}

void ValueBox::setField(const QString& caption, const QString& unit)
{
    m_caption = caption;
    m_unit = unit;
    updateAccessibleName();
}

void ValueBox::clearValue()
{
    clear();
    setToolTip(QString());
    setLimitLevel(LimitLevel::Normal);
    updateAccessibleName();
}

void ValueBox::updateAccessibleName()
{
    QString name = m_caption;
    if (!text().isEmpty()) {
        name += QLatin1Char(' ') + text();
        if (!m_unit.isEmpty())
            name += QLatin1Char(' ') + m_unit;
        if (m_level != LimitLevel::Normal)
            name += m_level == LimitLevel::Red ? QStringLiteral(", red") : QStringLiteral(", yellow");
    }
    if (name != accessibleName())
        setAccessibleName(name);
}

void ValueBox::setSelected(bool selected)
{
    if (m_selected == selected)
        return;
    m_selected = selected;
    applyLook();
}

void ValueBox::setLimitLevel(LimitLevel level)
{
    if (m_level == level)
        return;
    m_level = level;
    applyLook();
    updateAccessibleName();
}

void ValueBox::applyLook()
{
    const QColor limit = m_level == LimitLevel::Red ? LimitRed : LimitYellow;
    QPalette look;
    // Only the base colour is set, so the box keeps following the window's palette otherwise.
    if (m_selected.value_or(false))
        look.setColor(QPalette::Base, HighlightYellow);
    else if (m_level != LimitLevel::Normal)
        look.setColor(QPalette::Base, limit);
    else if (m_selected)
        look.setColor(QPalette::Base, Qt::white);
    setPalette(look);
    update();
}

void ValueBox::paintEvent(QPaintEvent* event)
{
    QLineEdit::paintEvent(event);
    if (!m_selected.value_or(false) || m_level == LimitLevel::Normal)
        return;
    QPainter painter(this);
    QPen pen(m_level == LimitLevel::Red ? LimitRed : LimitYellow, BorderWidth);
    pen.setJoinStyle(Qt::MiterJoin);
    painter.setPen(pen);
    painter.drawRect(
        QRectF(rect()).adjusted(BorderWidth / 2.0, BorderWidth / 2.0, -BorderWidth / 2.0, -BorderWidth / 2.0));
}

} // namespace tavrik
