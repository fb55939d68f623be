#include "FieldPanels.h"

#include "CaptionFrame.h"
#include "PanelLayout.h"
#include "TabContainer.h"
#include "ValueBox.h"
#include "WindowLook.h"
#include "decode/BeaconStore.h"
#include "decode/FieldText.h"

#include <QButtonGroup>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QRadioButton>

#include <algorithm>
#include <functional>
#include <optional>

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

// Turns a left click with Ctrl held on an option button into a call of the handler; the button
// neither takes the click nor becomes selected.
class CtrlClickFilter : public QObject
{
public:
    std::function<void(int)> handler;

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const QEvent::Type type = event->type();
        if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonRelease &&
            type != QEvent::MouseButtonDblClick)
            return false;
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() != Qt::LeftButton || !mouse->modifiers().testFlag(Qt::ControlModifier))
            return false;
        // A quick second click arrives as a double click; it is a click of its own here.
        if (type != QEvent::MouseButtonRelease && handler)
            handler(watched->property(FieldProperty).toInt());
        return true;
    }

    static constexpr const char* FieldProperty = "fieldIndex";
};

std::optional<PanelStep> arrowStep(int key)
{
    switch (key) {
    case Qt::Key_Up: return PanelStep::Up;
    case Qt::Key_Down: return PanelStep::Down;
    case Qt::Key_Left: return PanelStep::Left;
    case Qt::Key_Right: return PanelStep::Right;
    default: return std::nullopt;
    }
}

// A field's option button. The arrow keys select the neighbouring field of the same panel (with
// Ctrl they only move the focus there); the
// button group would otherwise move among all 95 buttons, into other panels and onto the hidden
// tab. A button that takes the focus leaves the panels' Tab stops as restoreTabStops sets them:
// Qt would make it the only stop of the whole group.
class OptionButton : public QRadioButton
{
public:
    OptionButton(std::function<void()> restoreTabStops, QWidget* parent)
        : QRadioButton(parent), m_restoreTabStops(std::move(restoreTabStops))
    {
    }

protected:
    void focusInEvent(QFocusEvent* event) override
    {
        QRadioButton::focusInEvent(event);
        m_restoreTabStops();
    }

    void keyPressEvent(QKeyEvent* event) override
    {
        const std::optional<PanelStep> step = arrowStep(event->key());
        if (!step || group() == nullptr) {
            QRadioButton::keyPressEvent(event);
            return;
        }
        const int neighbour = panelNeighbour(group()->id(this), *step);
        if (QAbstractButton* next = neighbour != NoField ? group()->button(neighbour) : nullptr) {
            next->setFocus(Qt::OtherFocusReason);
            // With Ctrl the focus moves alone, to a field that is then compared by key.
            if (!event->modifiers().testFlag(Qt::ControlModifier))
                next->setChecked(true);
        }
    }

private:
    std::function<void()> m_restoreTabStops;
};

} // namespace

FieldPanels::~FieldPanels() = default;

void FieldPanels::setCompareHandler(std::function<void(int fieldIndex)> handler)
{
    static_cast<CtrlClickFilter*>(m_ctrlClicks.get())->handler = std::move(handler);
}

FieldPanels::FieldPanels(TabContainer& tabs, QWidget& window)
    : m_group(new QButtonGroup(&window)), m_ctrlClicks(std::make_unique<CtrlClickFilter>())
{
    m_group->setExclusive(true);
    for (size_t p = 0; p < PanelTable.size(); ++p)
        buildPanel(static_cast<int>(p), tabs, window);
    buildRow(0, window, window);
    m_options[0]->setChecked(true);
    // Field 0's row lies outside the visible area, where nothing may take the focus.
    m_options[0]->setFocusPolicy(Qt::NoFocus);
    m_values[0]->setFocusPolicy(Qt::NoFocus);
    updateTabStops();
    QObject::connect(m_group, &QButtonGroup::idToggled, m_group, [this](int, bool checked) {
        if (checked)
            updateTabStops();
    });
}

void FieldPanels::buildPanel(int panelIndex, TabContainer& tabs, QWidget& window)
{
    const PanelDef& def = PanelTable[static_cast<size_t>(panelIndex)];
    auto* frame = new CaptionFrame(QString::fromLatin1(def.caption.data(), qsizetype(def.caption.size())));
    frame->setObjectName(QString::fromLatin1(def.name.data(), qsizetype(def.name.size())));
    frame->setCaptionFont(sansFont(11, true));
    frame->setCaptionColor(CaptionGrey);
    tabs.place(def.tab, frame, QRect(PanelX, def.y, PanelWidth, def.height));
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

    auto* option = new OptionButton(
        [this, fieldIndex] {
            m_focusField = fieldIndex;
            updateTabStops();
        },
        &rowParent);
    option->setObjectName(indexedName("Option1", fieldIndex));
    option->setGeometry(toRect(place.optionButton));
    m_group->addButton(option, fieldIndex);
    option->setProperty(CtrlClickFilter::FieldProperty, fieldIndex);
    option->installEventFilter(m_ctrlClicks.get());
    m_options[i] = option;

    auto* value = new ValueBox(&rowParent);
    value->setObjectName(indexedName("Text1", fieldIndex));
    value->setGeometry(toRect(place.valueBox));
    value->setTextMargins(0, 0, 0, 0);
    // The boxes take typing after a click, but Tab walks the option buttons only.
    value->setFocusPolicy(Qt::ClickFocus);
    m_values[i] = value;

    if (place.unitLabel) {
        auto* unit = new QLabel(place.unitLabelInWindow ? &window : &rowParent);
        unit->setObjectName(indexedName("Label1", fieldIndex));
        unit->setGeometry(toRect(*place.unitLabel));
        m_units[i] = unit;
    }
}

std::vector<QRadioButton*> FieldPanels::panelButtons() const
{
    std::vector<QRadioButton*> buttons;
    for (size_t p = 0; p < PanelTable.size(); ++p) {
        for (int field : panelFields(static_cast<int>(p)))
            buttons.push_back(m_options[static_cast<size_t>(field)]);
    }
    return buttons;
}

void FieldPanels::updateTabStops()
{
    const int selected = m_group->checkedId();
    for (size_t p = 0; p < PanelTable.size(); ++p) {
        const std::vector<int> fields = panelFields(static_cast<int>(p));
        const bool selectedHere = std::find(fields.begin(), fields.end(), selected) != fields.end();
        const int entry = selectedHere ? selected : fields.front();
        for (int field : fields)
            m_options[static_cast<size_t>(field)]->setFocusPolicy(field == entry ? Qt::StrongFocus : Qt::ClickFocus);
    }
}

void FieldPanels::applyFieldTable()
{
    for (int i = 0; i < FieldCount; ++i) {
        m_options[static_cast<size_t>(i)]->setText(fieldCaption(i));
        const QString unit = fieldUnit(i);
        m_values[static_cast<size_t>(i)]->setField(fieldCaption(i), unit);
        if (QLabel* label = m_units[static_cast<size_t>(i)]; label != nullptr && !unit.isEmpty())
            label->setText(unit);
    }
}

void FieldPanels::showValues(const BeaconRecord& record, const LocaleFormat& format, const Limits* limits)
{
    for (int i = 0; i < FieldCount; ++i) {
        ValueBox* box = m_values[static_cast<size_t>(i)];
        box->setValueText(fieldValueText(record, i, format));
        box->setLimitLevel(limits ? limits->level(i, record.values[static_cast<size_t>(i)]) : LimitLevel::Normal);
    }
}

void FieldPanels::clearValues()
{
    for (ValueBox* box : m_values)
        box->clearValue();
}

void FieldPanels::highlight(int fieldIndex)
{
    for (int i = 0; i < FieldCount; ++i)
        m_values[static_cast<size_t>(i)]->setSelected(i == fieldIndex);
    // The group is exclusive, so its checked button can only be cleared with the group opened.
    QAbstractButton* checked = m_group->checkedButton();
    if (checked != nullptr && m_group->id(checked) != fieldIndex) {
        m_group->setExclusive(false);
        checked->setChecked(false);
        m_group->setExclusive(true);
    }
}

void FieldPanels::mark(int fieldIndex)
{
    highlight(fieldIndex);
    QAbstractButton* button = m_group->button(fieldIndex);
    if (button == nullptr || button->isChecked())
        return;
    {
        const QSignalBlocker quiet(m_group);
        button->setChecked(true);
    }
    updateTabStops();
}

} // namespace tavrik
