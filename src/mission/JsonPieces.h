#pragma once

#include <QByteArray>

#include <optional>

namespace tavrik {

// Pieces of the JSON lines of alarms, events, stations and the on-board clock.

// Seconds since 1970 as an ISO 8601 UTC string, quotes included: "2018-01-04T10:21:07Z"; null
// for nothing.
void appendJsonTime(QByteArray& text, std::optional<qint64> seconds);

// A number as writeJsonNumber writes it (the shortest text that reads back the same, null when
// not finite); null for nothing.
void appendJsonNumber(QByteArray& text, std::optional<double> value);

} // namespace tavrik
