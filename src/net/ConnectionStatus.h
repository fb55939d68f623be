#pragma once

#include <QColor>
#include <QString>

#include <optional>

namespace tavrik {

// The state numbers the listener reports, 0 to 9.
enum class SocketState : int {
    Closed = 0,
    Open = 1,
    Listening = 2,
    ConnectionPending = 3,
    ResolvingHost = 4,
    HostResolved = 5,
    Connecting = 6,
    Connected = 7,
    PeerClosing = 8,
    Error = 9,
};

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
