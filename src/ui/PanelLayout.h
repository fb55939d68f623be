#pragma once

#include "decode/FieldTable.h"

#include <array>
#include <optional>
#include <string_view>
#include <vector>

namespace tavrik {

// A rectangle in window pixels: x, y of the top left corner, width and height.
struct PixelRect
{
    int x;
    int y;
    int width;
    int height;
};

// An empty cell of a panel's grid.
inline constexpr int NoField = -1;

// One of the six field panels: where it stands on its tab (measured from the tab container's top
// left corner, above the tab headers) and which field sits in each cell of its three-column grid.
struct PanelDef
{
    Panel panel;
    std::string_view caption;
    std::string_view name; // the design name of the panel's frame
    int tab;
    int y;
    int height;
    int rowCount;
    std::array<std::array<int, 3>, 11> rows; // rows[r][c] is a field index or NoField; rowCount rows used
};

inline constexpr int PanelX = 8;
inline constexpr int PanelWidth = 721;

// The panels in the order they are built. OBC fills its second and third rows down the columns,
// PLOVIR puts field 60 alone into its last row because its value box is wide, and ADCS keeps the
// status byte (81) in row 2 ahead of the magnetometer.
// clang-format off
inline constexpr std::array<PanelDef, 6> PanelTable{{
    {Panel::Obc, "OBC", "Frame2", 0, 32, 73, 3, {{{1, 2, 3}, {4, 6, 8}, {5, 7, 9}}}},
    {Panel::Com, "COM", "Frame3", 0, 112, 89, 4, {{{10, 11, 12}, {13, 14, 15}, {16, 17, 18}, {19, 20, NoField}}}},
    {Panel::Eps, "EPS", "Frame4", 0, 208, 201, 11,
        {{{21, 22, 23}, {24, 25, 26}, {27, 28, 29}, {30, 31, 32}, {33, 34, 35}, {36, 37, 38}, {39, 40, 41},
          {42, 43, 44}, {45, 46, 47}, {48, 49, 50}, {51, 52, 53}}}},
    {Panel::Plovir, "PLOVIR", "Frame5", 1, 32, 105, 5,
        {{{54, 55, 56}, {57, 58, 59}, {61, 62, 63}, {64, 65, 66}, {60, NoField, NoField}}}},
    {Panel::Hub, "HUB", "Frame6", 1, 144, 57, 2, {{{67, 68, 69}, {70, 71, 72}}}},
    {Panel::Adcs, "ADCS", "Frame7", 1, 208, 153, 8,
        {{{73, 74, 75}, {76, 77, 81}, {78, 79, 80}, {82, 83, 84}, {85, 86, 87}, {88, 89, 90}, {91, 92, 93},
          {94, NoField, NoField}}}},
}};
// clang-format on

// Grid of a panel: option buttons of the three columns at these x, rows from y = 16 every 16 pixels;
// the value box stands 128 and the unit label 184 to the right of the option button.
inline constexpr std::array<int, 3> ColumnX{8, 240, 480};
inline constexpr int FirstRowY = 16;
inline constexpr int RowPitch = 16;
inline constexpr int ValueBoxOffset = 128;
inline constexpr int UnitLabelOffset = 184;

// Where a field's row stands: the panel (index into PanelTable, or nullopt for field 0, whose row
// lies in the window itself outside the visible area) and the three controls' rectangles, measured
// from the panel's (or the window's) top left corner. unitLabel is nullopt for field 59, which has
// no unit label; field 60's unit label lies in the window, outside the visible area
// (unitLabelInWindow).
struct FieldPlace
{
    std::optional<int> panelIndex;
    PixelRect optionButton;
    PixelRect valueBox;
    std::optional<PixelRect> unitLabel;
    bool unitLabelInWindow = false;
};

// The place of field 0..94 in the window.
FieldPlace fieldPlace(int fieldIndex);

// The arrow keys on a field's option button.
enum class PanelStep {
    Up,
    Down,
    Left,
    Right,
};

// The field an arrow key moves to from fieldIndex, always inside the same panel: Up and Down go
// to the nearest field above or below in the same column, Left and Right to the previous or next
// field in reading order (row by row). NoField at the panel's edge and for field 0, which lies in
// no panel.
int panelNeighbour(int fieldIndex, PanelStep step);

// The fields of panel panelIndex (0..5) in reading order, row by row, empty cells left out.
std::vector<int> panelFields(int panelIndex);

} // namespace tavrik
