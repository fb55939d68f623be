#pragma once

#include "settings/Limits.h"

#include <QLineEdit>

namespace tavrik {

// Limit colours of the value boxes.
inline constexpr QColor LimitYellow(255, 215, 0);
inline constexpr QColor LimitRed(255, 105, 105);

// A field's value box in its row: a line edit that shows its value text from the start, offers the
// whole text as a tooltip when it does not fit, and paints itself for the selection and the
// field's limits. The selected field's box is pale yellow; a box outside its limits is yellow or
// red, and when it is also the selected one it stays pale yellow inside a border of that colour.
// To a screen reader it is named by its field, value, unit and limit ("Batt Voltage 8.118 V,
// yellow"), and a new value is announced while the box has the focus.
class ValueBox : public QLineEdit
{
    Q_OBJECT
public:
    explicit ValueBox(QWidget* parent = nullptr);

    // Shows text from its first character; the tooltip holds it when it is wider than the box.
    void setValueText(const QString& text);
    // The field's caption and unit, for the box's accessible name.
    void setField(const QString& caption, const QString& unit);
    // Empties the box and its tooltip, and leaves it without a limit colour.
    void clearValue();

    // Until the first selection the box keeps the style's own background.
    void setSelected(bool selected);
    void setLimitLevel(LimitLevel level);
    LimitLevel limitLevel() const { return m_level; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void applyLook();
    void updateAccessibleName();

    QString m_caption;
    QString m_unit;

    std::optional<bool> m_selected;
    LimitLevel m_level = LimitLevel::Normal;
};

} // namespace tavrik
