#pragma once

#include <QColor>
#include <QFont>

class QApplication;

namespace tavrik {

// Colours of the window.
inline constexpr QColor WindowGrey(240, 240, 240);      // background of the window, panels and bottom row
inline constexpr QColor CaptionGrey(128, 128, 128);     // panel captions, status line, disclaimer
inline constexpr QColor HighlightYellow(255, 255, 192); // value box of the selected field
inline constexpr QColor LinkBlue(0, 0, 255);
// The button colour of the tab container alone: Fusion paints the tab pane and the selected tab a
// shade lighter than the button colour, and from this one that shade is WindowGrey.
inline constexpr QColor TabPaneButtonGrey(229, 229, 229);

// The window's sans-serif font at a size in pixels (11 for the controls' text, 13 for the time
// label and chart caption): Liberation Sans, which has the widths of the fonts the layout was
// drawn with, so captions fit their buttons.
QFont sansFont(int pixelSize, bool bold = false);

// The fixed-pitch font of the hex dump, Liberation Mono.
QFont monoFont(int pixelSize);

// Gives the application the style and palette the fixed pixel layout is drawn for (Fusion with
// its light standard palette), whatever the desktop's theme.
void applyApplicationLook(QApplication& app);

} // namespace tavrik
