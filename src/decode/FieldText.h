#pragma once

#include <QString>

namespace tavrik {

struct BeaconRecord;
class LocaleFormat;

// The text a field's value box shows for a record: "0x" and upper-case hex without leading zeros
// for the hex fields (0x0, 0xC8), the ICAO text for field 59, the time text of the stored seconds
// for field 60, and the general number text for all others.
QString fieldValueText(const BeaconRecord& record, int fieldIndex, const LocaleFormat& format);

// The chart frame's caption: the field's caption, then " (unit)" when it has a unit.
QString fieldChartCaption(int fieldIndex);

// The field's caption and unit as texts.
QString fieldCaption(int fieldIndex);
QString fieldUnit(int fieldIndex);

// Time of day of a count of seconds since 1970 as HH:mm:ss (UTC, any locale; 00:00:00 at midnight).
QString timeOfDayText(qint64 seconds);

} // namespace tavrik
