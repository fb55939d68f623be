#include "FieldPanels.h"

#include "CaptionFrame.h"
#include "PanelLayout.h"
#include "TabContainer.h"
#include "WindowLook.h"
#include "decode/BeaconStore.h"
#include "decode/FieldText.h"

#include <QButtonGroup>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>

namespace tavrik {

namespace {

QRect toRect(const PixelRect& r)
{
    return {r.x, r.y, r.width, r.height};
}

QString indexedName(const char* name, int index)
{
    return QStringLiteral("%1_%2").arg(QLatin1String(name)).arg(index);
}

} // namespace

FieldPanels::FieldPanels(TabContainer& tabs, QWidget& window) : m_group(new QButtonGroup(&window))
{
    m_group->setExclusive(true);
    for (size_t p = 0; p < PanelTable.size(); ++p)
        buildPanel(static_cast<int>(p), tabs, window);
    buildRow(0, window, window);
    m_options[0]->setChecked(true);

    // Only the base colour is set, so the boxes keep following the window's palette otherwise.
    m_whiteBox.setColor(QPalette::Base, Qt::white);
    m_yellowBox.setColor(QPalette::Base, HighlightYellow);
}

void FieldPanels::buildPanel(int panelIndex, TabContainer& tabs, QWidget& window)
{
    const PanelDef& def = PanelTable[static_cast<size_t>(panelIndex)];
    auto* frame = new CaptionFrame(QString::fromLatin1(def.caption.data(), qsizetype(def.caption.size())));
    frame->setObjectName(QString::fromLatin1(def.name.data(), qsizetype(def.name.size())));
    frame->setCaptionFont(sansFont(11, true));
    frame->setCaptionColor(CaptionGrey);
    tabs.place(def.tab, frame, QRect(PanelX, def.y, PanelWidth, def.height));
    m_panels[static_cast<size_t>(panelIndex)] = frame;
    for (int r = 0; r < def.rowCount; ++r) {
        for (int field : def.rows[static_cast<size_t>(r)]) {
            if (field != NoField)
                buildRow(field, *frame, window);
        }
    }
}

void FieldPanels::buildRow(int fieldIndex, QWidget& rowParent, QWidget& window)
{
    const FieldPlace place = fieldPlace(fieldIndex);
    const auto i = static_cast<size_t>(fieldIndex);

    auto* option = new QRadioButton(&rowParent);
    option->setObjectName(indexedName("Option1", fieldIndex));
    option->setGeometry(toRect(place.optionButton));
    m_group->addButton(option, fieldIndex);
    m_options[i] = option;

    auto* value = new QLineEdit(&rowParent);
    value->setObjectName(indexedName("Text1", fieldIndex));
    value->setGeometry(toRect(place.valueBox));
    value->setTextMargins(0, 0, 0, 0);
    m_values[i] = value;

    if (place.unitLabel) {
        auto* unit = new QLabel(place.unitLabelInWindow ? &window : &rowParent);
        unit->setObjectName(indexedName("Label1", fieldIndex));
        unit->setGeometry(toRect(*place.unitLabel));
        m_units[i] = unit;
    }
}

void FieldPanels::applyFieldTable()
{
    for (int i = 0; i < FieldCount; ++i) {
        m_options[static_cast<size_t>(i)]->setText(fieldCaption(i));
        const QString unit = fieldUnit(i);
        if (QLabel* label = m_units[static_cast<size_t>(i)]; label != nullptr && !unit.isEmpty())
            label->setText(unit);
    }
}

void FieldPanels::showValues(const BeaconRecord& record, const LocaleFormat& format)
{
    for (int i = 0; i < FieldCount; ++i) {
        QLineEdit* box = m_values[static_cast<size_t>(i)];
        box->setText(fieldValueText(record, i, format));
        // A text longer than its box shows its beginning, sign and leading digits.
        box->setCursorPosition(0);
    }
}

void FieldPanels::clearValues()
{
    for (QLineEdit* box : m_values)
        box->clear();
}

void FieldPanels::highlight(int fieldIndex)
{
    for (int i = 0; i < FieldCount; ++i)
        m_values[static_cast<size_t>(i)]->setPalette(i == fieldIndex ? m_yellowBox : m_whiteBox);
    // The group is exclusive, so its checked button can only be cleared with the group opened.
    QAbstractButton* checked = m_group->checkedButton();
    if (checked != nullptr && m_group->id(checked) != fieldIndex) {
        m_group->setExclusive(false);
        checked->setChecked(false);
        m_group->setExclusive(true);
    }
}

} // namespace tavrik
