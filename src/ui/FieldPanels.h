#pragma once

#include "decode/FieldTable.h"

#include <array>
#include <functional>
#include <memory>
#include <vector>

class QButtonGroup;
class QLabel;
class QObject;
class QRadioButton;
class QWidget;

namespace tavrik {

class Limits;
class LocaleFormat;
class ValueBox;
class TabContainer;
struct BeaconRecord;

// The 95 field rows of the main window: for every field index an option button, a value box and a
// unit label, laid out from the PanelTable in six panels on the
// first two tabs. Field 0's row and field 60's unit label lie in the window right of its visible
// area; field 59 has no unit label. The 95 option buttons form one exclusive group across panels
// and tabs, with field 0's button selected at start. A click with Ctrl held on an option button
// does not select its field but asks for it to be compared (setCompareHandler). The arrow keys
// move the selection inside a panel; each panel is one stop of the Tab key, at its selected button
// or else its first.
class FieldPanels
{
public:
    // Builds the panels on pages 0 and 1 of tabs and the hidden controls in window.
    FieldPanels(TabContainer& tabs, QWidget& window);
    ~FieldPanels();

    QRadioButton* optionButton(int fieldIndex) const { return m_options[static_cast<size_t>(fieldIndex)]; }
    ValueBox* valueBox(int fieldIndex) const { return m_values[static_cast<size_t>(fieldIndex)]; }
    // nullptr for field 59.
    QLabel* unitLabel(int fieldIndex) const { return m_units[static_cast<size_t>(fieldIndex)]; }
    // The group of all 95 option buttons; a button's id is its field index.
    QButtonGroup* group() const { return m_group; }

    // The option buttons of the six panels, panel by panel in reading order: the order of the Tab
    // key, which stops at one of them in each panel.
    std::vector<QRadioButton*> panelButtons() const;

    // Writes every field's caption into its option button and every non-empty unit into its unit
    // label; labels of fields without a unit keep their text.
    void applyFieldTable();

    // Writes the value text of every field of record into its value box, in field order, and
    // colours each box for its field's limits (none without limits).
    void showValues(const BeaconRecord& record, const LocaleFormat& format, const Limits* limits = nullptr);

    // The field whose option button has the keyboard focus, or had it last; NoField (-1) before
    // any had it. Ctrl with an arrow key moves the focus without selecting.
    int focusField() const { return m_focusField; }

    // Called with the field index of an option button clicked with Ctrl held.
    void setCompareHandler(std::function<void(int fieldIndex)> handler);

    // Empties all 95 value boxes.
    void clearValues();

    // Turns the box of fieldIndex pale yellow and all others white, and clears every option button
    // but the one of fieldIndex (which it does not set).
    void highlight(int fieldIndex);
    // Shows fieldIndex as the field the chart draws: highlights it and sets its option button,
    // without the button's signals (so without selecting it).
    void mark(int fieldIndex);

private:
    void buildPanel(int panelIndex, TabContainer& tabs, QWidget& window);
    void buildRow(int fieldIndex, QWidget& rowParent, QWidget& window);
    // Makes the selected button of each panel, or its first when none is selected, the panel's
    // only Tab stop.
    void updateTabStops();

    std::array<QRadioButton*, FieldCount> m_options{};
    std::array<ValueBox*, FieldCount> m_values{};
    std::array<QLabel*, FieldCount> m_units{};
    QButtonGroup* m_group = nullptr;
    std::unique_ptr<QObject> m_ctrlClicks;
    int m_focusField = -1;
};

} // namespace tavrik
