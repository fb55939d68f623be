#pragma once

#include <QByteArray>

namespace tavrik {

class BeaconStore;
struct BeaconRecord;

// JSON Lines, one object per record 1..count in store order:
// {"record":1,"file":"pass.kss","time":1513485602,"timeText":"...","icao":"4B0AC3","values":[...]}
// time is the beacon's signed 32-bit seconds; values are the 95 stored values in field order, each
// the shortest text that reads back as the same double, null when not finite (writeJsonNumber).
// UTF-8, LF endings.

// Appends the JSON line of one record, LF included.
void appendJsonLine(QByteArray& text, int recordNumber, const BeaconRecord& record);

// The JSON lines of records 1..count as one text.
QByteArray jsonLinesText(const BeaconStore& store);

} // namespace tavrik
