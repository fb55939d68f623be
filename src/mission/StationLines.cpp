/*
 * Writes a station's summary, or one pass of the on-board clock, as a single JSON line. It appends
 * literal member names and uses the JsonPieces helpers for times and numbers, so an absent value
 * comes out as null.
 */
#include "StationLines.h"

#include "JsonPieces.h"
#include "output/JsonExport.h"

#include <utility>

namespace tavrik {

void appendStationLine(QByteArray& text, const QString& name, const StationStats& stats,
                       const std::map<QString, qint64>& forms)
{
    text += "{\"station\":";
    appendJsonString(text, name);
    text += ",\"beacons\":" + QByteArray::number(stats.beacons);
    text += ",\"only_here\":" + QByteArray::number(stats.onlyHere);
    text += ",\"passes\":" + QByteArray::number(stats.passes);
    text += ",\"first\":";
    appendJsonTime(text, stats.first);
    text += ",\"last\":";
    appendJsonTime(text, stats.last);
    text += ",\"untimed\":" + QByteArray::number(stats.untimed);
    text += ",\"clock_offset_s\":";
    appendJsonNumber(text, stats.clockOffset);
    text += ",\"clock_offset_beacons\":" + QByteArray::number(stats.offsetBeacons);
    text += ",\"clock_spread_s\":";
    appendJsonNumber(text, stats.clockSpread);
    // One literal writes both the flag and the opening of the forms object.
    text += stats.flagged ? ",\"flagged\":true,\"forms\":{" : ",\"flagged\":false,\"forms\":{";
    bool first = true;
    for (const auto& [form, count] : forms) {
        // exchange returns the old value and clears it, so a comma goes before every entry except
        // the first. Entries come in the map's key order, and an empty map gives "{}".
        if (!std::exchange(first, false))
            text += ',';
        appendJsonString(text, form);
        text += ':' + QByteArray::number(count);
    }
    text += "}}\n";
}

void appendClockLine(QByteArray& text, const ClockPoint& point)
{
    text += "{\"pass_start\":";
    appendJsonTime(text, point.passStart);
    // The beacons count and the opening of clock_error_s are joined into one append.
    text += ",\"beacons\":" + QByteArray::number(point.beacons) + ",\"clock_error_s\":";
    appendJsonNumber(text, point.clockError);
    text += "}\n";
}

} // namespace tavrik
