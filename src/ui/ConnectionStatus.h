#pragma once

#include "net/TcpListener.h"

#include <QColor>
#include <QString>

#include <optional>

namespace tavrik {

// What the status label and the lamp show for one state number.
struct ConnectionStatus
{
    QString text;               // empty for a number outside 0 to 9
    std::optional<QColor> lamp; // empty: the lamp keeps its colour
};

// The status text and lamp colour of a state number; a number outside 0 to 9 gives an empty text
// and no lamp colour.
ConnectionStatus statusForState(int stateNumber);

// The lamp's colour before any status has been shown: light grey.
QColor initialLampColour();

} // namespace tavrik
