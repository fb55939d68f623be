/*
 * Turns the panel grids of PanelTable into pixel rectangles for each field's option button, value
 * box and unit label, and walks those grids for arrow-key moves. fieldPlace scans the panels in
 * table order, row by row, for the field and hands the cell's column x and row y to placeAt, which
 * picks the widths. A field found in no grid gets a fixed row beyond the client area.
 * panelNeighbour gets the panel from fieldPlace, then uses panelFields for reading order, or a
 * column scan for Up and Down.
 */
#include "PanelLayout.h"

#include <algorithm>

namespace tavrik {

namespace {

// Sizes of the three controls in a field row; only the widths vary by field.
constexpr int OptionWidth = 121;
constexpr int NarrowOptionWidth = 113; // fields 3 and 5
constexpr int OptionHeight = 17;
constexpr int ValueWidth = 49;
constexpr int WideValueWidth = 121; // field 60's time text
constexpr int ValueHeight = 19;
constexpr int UnitWidth = 33;
constexpr int UnitHeight = 17;

// Field 0 ("Flags") and field 60's unit label stand right of the 750-pixel client area.
constexpr int HiddenRowY = 600;
constexpr int FlagsOptionX = 792;
constexpr int FlagsValueX = 920;
constexpr int FlagsUnitX = 976;
constexpr int TimestampUnitX = 1024;

// Rectangles of a field whose option button stands at (x, y) in its panel. Example: field 22 at
// column 1, row 0 gets x 240, y 16, so the option button is {240, 16, 121, 17}, the value box
// {368, 16, 49, 19} and the unit label {424, 16, 33, 17}.
FieldPlace placeAt(int fieldIndex, int x, int y)
{
    const int optionWidth = (fieldIndex == 3 || fieldIndex == 5) ? NarrowOptionWidth : OptionWidth;
    const int valueWidth = fieldIndex == TimestampField ? WideValueWidth : ValueWidth;
    FieldPlace place;
    place.optionButton = {x, y, optionWidth, OptionHeight};
    place.valueBox = {x + ValueBoxOffset, y, valueWidth, ValueHeight};
    // The TimestampField row keeps its option button and value box in the panel, but its unit
    // label goes to a fixed window position, which the flag records.
    if (fieldIndex == TimestampField) {
        place.unitLabel = PixelRect{TimestampUnitX, HiddenRowY, UnitWidth, UnitHeight};
        place.unitLabelInWindow = true;
    } else if (fieldIndex != IcaoField) {
        place.unitLabel = PixelRect{x + UnitLabelOffset, y, UnitWidth, UnitHeight};
    }
    return place;
}

} // namespace

// Returns the first grid cell that holds fieldIndex, with its panel index set.
FieldPlace fieldPlace(int fieldIndex)
{
    for (size_t p = 0; p < PanelTable.size(); ++p) {
        const PanelDef& panel = PanelTable[p];
        for (int r = 0; r < panel.rowCount; ++r) {
            for (size_t c = 0; c < ColumnX.size(); ++c) {
                if (panel.rows[static_cast<size_t>(r)][c] != fieldIndex)
                    continue;
                FieldPlace place = placeAt(fieldIndex, ColumnX[c], FirstRowY + r * RowPitch);
                place.panelIndex = static_cast<int>(p);
                return place;
            }
        }
    }
    // No panel holds the field, so panelIndex stays nullopt and all three controls sit on the row
    // at HiddenRowY, measured from the window.
    FieldPlace place;
    place.optionButton = {FlagsOptionX, HiddenRowY, OptionWidth, OptionHeight};
    place.valueBox = {FlagsValueX, HiddenRowY, ValueWidth, ValueHeight};
    place.unitLabel = PixelRect{FlagsUnitX, HiddenRowY, UnitWidth, UnitHeight};
    place.unitLabelInWindow = true;
    return place;
}

// panelIndex is not range-checked, so it must be 0..5.
std::vector<int> panelFields(int panelIndex)
{
    std::vector<int> fields;
    const PanelDef& panel = PanelTable[static_cast<size_t>(panelIndex)];
    for (int r = 0; r < panel.rowCount; ++r) {
        for (int field : panel.rows[static_cast<size_t>(r)]) {
            if (field != NoField)
                fields.push_back(field);
        }
    }
    return fields;
}

int panelNeighbour(int fieldIndex, PanelStep step)
{
    // A field in no panel has no panelIndex and therefore no neighbour.
    const std::optional<int> panelIndex = fieldPlace(fieldIndex).panelIndex;
    if (!panelIndex)
        return NoField;
    const PanelDef& panel = PanelTable[static_cast<size_t>(*panelIndex)];
    if (step == PanelStep::Left || step == PanelStep::Right) {
        // Left and Right follow reading order across row ends. Example: in ADCS, Right from 81
        // gives 78, the first field of the next row. Left from 73 gives NoField.
        const std::vector<int> fields = panelFields(*panelIndex);
        const auto at = std::find(fields.begin(), fields.end(), fieldIndex);
        if (step == PanelStep::Left)
            return at == fields.begin() ? NoField : *(at - 1);
        return at + 1 == fields.end() ? NoField : *(at + 1);
    }
    // Up and down stay in the column and pass over empty cells.
    int row = 0;
    size_t column = 0;
    for (int r = 0; r < panel.rowCount; ++r) {
        for (size_t c = 0; c < ColumnX.size(); ++c) {
            if (panel.rows[static_cast<size_t>(r)][c] == fieldIndex) {
                row = r;
                column = c;
            }
        }
    }
    const int direction = step == PanelStep::Up ? -1 : 1;
    // Walks away from the field's row until a filled cell or the panel's edge. Example: in PLOVIR,
    // Down from 64 gives 60. Down from 65 meets only an empty cell and returns NoField.
    for (int r = row + direction; r >= 0 && r < panel.rowCount; r += direction) {
        if (const int field = panel.rows[static_cast<size_t>(r)][column]; field != NoField)
            return field;
    }
    return NoField;
}

} // namespace tavrik
