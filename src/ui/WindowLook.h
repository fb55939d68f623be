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
// The ring around the control with the keyboard focus: plainly visible on the window's grey and on
// white (contrast above 4.5:1 to both).
inline constexpr QColor FocusBlue(0, 70, 170);
inline constexpr int FocusRingWidth = 2;

// The contrast ratio of two colours, 1 for the same to 21 for black and white.
double contrastRatio(const QColor& first, const QColor& second);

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
