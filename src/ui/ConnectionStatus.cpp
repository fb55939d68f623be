/*
 * Maps a state number to the text and lamp colour the status display shows, by looking it up in a
 * fixed table of ten rows. A number outside the table gives an empty text and no colour, so the
 * lamp keeps what it already shows.
 */
#include "ConnectionStatus.h"

#include <array>

namespace tavrik {

namespace {

struct StatusRow
{
    const char* text;
    QRgb lamp;
};

constexpr QRgb LightGrey = qRgb(192, 192, 192);
constexpr QRgb Yellow = qRgb(255, 255, 0);
constexpr QRgb Green = qRgb(0, 255, 0);
constexpr QRgb Red = qRgb(255, 0, 0);

// Indexed by state number.
constexpr std::array<StatusRow, 10> StatusTable{{
    {"Closed", LightGrey},
    {"Open", Yellow},
    {"Listening", Yellow},
    {"Connection pending", Yellow},
    {"Resolving host", Yellow},
    {"Host resolved", Yellow},
    {"Connecting", Yellow},
    {"Connected", Green},
    {"Peer is closing the connection", Red},
    {"Error", Red},
}};

} // namespace

ConnectionStatus statusForState(int stateNumber)
{
    // The int cast keeps the comparison signed, so both -1 and 10 return the empty status before
    // any indexing.
    if (stateNumber < 0 || stateNumber >= static_cast<int>(StatusTable.size()))
        return {};
    const StatusRow& row = StatusTable[static_cast<size_t>(stateNumber)];
    return {QString::fromLatin1(row.text), QColor::fromRgb(row.lamp)};
}

QColor initialLampColour()
{
    return QColor::fromRgb(LightGrey);
}

} // namespace tavrik
