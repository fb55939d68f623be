/*
 * Checks the static panel layout against itself. It checks that each field from 1 up has exactly
 * one cell in `PanelTable`, placed in the panel its `FieldTable` entry names. It checks that
 * `fieldPlace` keeps every value box inside its panel and that panels sharing a tab do not
 * overlap. It pins the coordinates and sizes of the irregular placements and of field 0, which
 * sits outside every panel.
 */
#include "ui/PanelLayout.h"

#include <gtest/gtest.h>

#include <map>

using namespace tavrik;

TEST(PanelLayout, EveryFieldButZeroHasExactlyOneCellInThePanelOfItsTable)
{
    // Counts cells per field; `operator[]` inserts a zero for a field never placed, so such a
    // field fails the later check with a count of 0 instead of being skipped.
    std::map<int, int> cells;
    for (const PanelDef& panel : PanelTable) {
        for (int r = 0; r < panel.rowCount; ++r) {
            for (int field : panel.rows[static_cast<size_t>(r)]) {
                // `NoField` marks an empty cell in a row and is not counted.
                if (field == NoField)
                    continue;
                ++cells[field];
                EXPECT_EQ(FieldTable[static_cast<size_t>(field)].panel, panel.panel) << "field " << field;
            }
        }
    }
    // Uses `count` rather than `operator[]` so the check for field 0 adds no entry to the map.
    EXPECT_EQ(cells.count(0), 0u);
    for (int field = 1; field < FieldCount; ++field)
        EXPECT_EQ(cells[field], 1) << "field " << field;
}

TEST(PanelLayout, RowsFitTheirPanelsAndPanelsOnATabDoNotOverlap)
{
    for (int field = 1; field < FieldCount; ++field) {
        const FieldPlace place = fieldPlace(field);
        ASSERT_TRUE(place.panelIndex.has_value());
        const PanelDef& panel = PanelTable[static_cast<size_t>(*place.panelIndex)];
        EXPECT_LE(place.valueBox.y + place.valueBox.height, panel.height) << "field " << field;
        EXPECT_LE(place.valueBox.x + place.valueBox.width, PanelWidth) << "field " << field;
    }
    for (size_t a = 0; a < PanelTable.size(); ++a) {
        for (size_t b = a + 1; b < PanelTable.size(); ++b) {
            if (PanelTable[a].tab != PanelTable[b].tab)
                continue;
            // Two panels are apart when one ends at or above the start of the other. A panel at y
            // 0 with height 100 and one at y 100 share an edge and still pass.
            const bool apart = PanelTable[a].y + PanelTable[a].height <= PanelTable[b].y ||
                               PanelTable[b].y + PanelTable[b].height <= PanelTable[a].y;
            EXPECT_TRUE(apart) << PanelTable[a].caption << " and " << PanelTable[b].caption;
        }
    }
}

TEST(PanelLayout, IrregularPlaces)
{
    struct Case
    {
        int field;
        Panel panel;
        int x;
        int y;
    };
    // Each case gives the option button's corner. The value box always starts 128 to its right, so
    // field 8 at x 480 expects its value box at x 608.
    const Case cases[] = {
        {1, Panel::Obc, 8, 16},     {4, Panel::Obc, 8, 32},       {5, Panel::Obc, 8, 48},
        {8, Panel::Obc, 480, 32},   {9, Panel::Obc, 480, 48},     {20, Panel::Com, 240, 64},
        {53, Panel::Eps, 480, 176}, {59, Panel::Plovir, 480, 32}, {60, Panel::Plovir, 8, 80},
        {61, Panel::Plovir, 8, 48}, {81, Panel::Adcs, 480, 32},   {78, Panel::Adcs, 8, 48},
        {94, Panel::Adcs, 8, 128},
    };
    for (const Case& c : cases) {
        const FieldPlace place = fieldPlace(c.field);
        ASSERT_TRUE(place.panelIndex.has_value()) << "field " << c.field;
        EXPECT_EQ(PanelTable[static_cast<size_t>(*place.panelIndex)].panel, c.panel) << "field " << c.field;
        EXPECT_EQ(place.optionButton.x, c.x) << "field " << c.field;
        EXPECT_EQ(place.optionButton.y, c.y) << "field " << c.field;
        EXPECT_EQ(place.valueBox.x, c.x + 128) << "field " << c.field;
    }
}

TEST(PanelLayout, SizesAndTheControlsOutsideTheWindow)
{
    EXPECT_EQ(fieldPlace(3).optionButton.width, 113);
    EXPECT_EQ(fieldPlace(5).optionButton.width, 113);
    EXPECT_EQ(fieldPlace(4).optionButton.width, 121);
    EXPECT_EQ(fieldPlace(4).valueBox.width, 49);
    // Field 4's button is at x 8 (see `IrregularPlaces`), so its unit label is expected at 8 + 184
    // = 192.
    EXPECT_EQ(fieldPlace(4).unitLabel->x, 8 + 184);
    EXPECT_FALSE(fieldPlace(4).unitLabelInWindow);

    EXPECT_FALSE(fieldPlace(59).unitLabel.has_value());

    const FieldPlace timestamp = fieldPlace(60);
    EXPECT_EQ(timestamp.valueBox.width, 121);
    ASSERT_TRUE(timestamp.unitLabel.has_value());
    EXPECT_TRUE(timestamp.unitLabelInWindow);
    EXPECT_EQ(timestamp.unitLabel->x, 1024);
    EXPECT_EQ(timestamp.unitLabel->y, 600);

    // Field 0 has no panel, so its controls are placed by absolute coordinates rather than by a
    // row in `PanelTable`.
    const FieldPlace flags = fieldPlace(0);
    EXPECT_FALSE(flags.panelIndex.has_value());
    EXPECT_EQ(flags.optionButton.x, 792);
    EXPECT_EQ(flags.valueBox.x, 920);
    EXPECT_EQ(flags.unitLabel->x, 976);
    EXPECT_EQ(flags.optionButton.y, 600);
}
