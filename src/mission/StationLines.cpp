#include "StationLines.h"

#include "decode/UtcTime.h"
#include "output/JsonExport.h"
#include "output/JsonNumber.h"

namespace tavrik {

namespace {

void appendNumber(QByteArray& text, std::optional<double> value)
{
    if (!value) {
        text += "null";
        return;
    }
    char digits[32];
    text.append(digits, writeJsonNumber(digits, *value) - digits);
}

void appendTime(QByteArray& text, std::optional<qint64> seconds)
{
    if (seconds)
        text += '"' + isoUtcText(*seconds).toLatin1() + '"';
    else
        text += "null";
}

} // namespace

void appendStationLine(QByteArray& text, const QString& name, const StationStats& stats)
{
    text += "{\"station\":";
    appendJsonString(text, name);
    text += ",\"beacons\":" + QByteArray::number(stats.beacons);
    text += ",\"only_here\":" + QByteArray::number(stats.onlyHere);
    text += ",\"passes\":" + QByteArray::number(stats.passes);
    text += ",\"first\":";
    appendTime(text, stats.first);
    text += ",\"last\":";
    appendTime(text, stats.last);
    text += ",\"untimed\":" + QByteArray::number(stats.untimed);
    text += ",\"clock_offset_s\":";
    appendNumber(text, stats.clockOffset);
    text += ",\"clock_offset_beacons\":" + QByteArray::number(stats.offsetBeacons);
    text += ",\"clock_spread_s\":";
    appendNumber(text, stats.clockSpread);
    text += stats.flagged ? ",\"flagged\":true}\n" : ",\"flagged\":false}\n";
}

void appendClockLine(QByteArray& text, const ClockPoint& point)
{
    text += "{\"pass_start\":";
    appendTime(text, point.passStart);
    text += ",\"beacons\":" + QByteArray::number(point.beacons) + ",\"clock_error_s\":";
    appendNumber(text, point.clockError);
    text += "}\n";
}

} // namespace tavrik
