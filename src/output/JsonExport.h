#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace tavrik {

class BeaconStore;
struct BeaconRecord;

// JSON Lines, one object per record 1..count in store order:
// {"record":1,"file":"pass.kss","time":1513485602,"timeText":"...","icao":"4B0AC3","values":[...]}
// time is the beacon's signed 32-bit seconds; values are the 95 stored values in field order, each
// the shortest text that reads back as the same double, null when not finite (writeJsonNumber).
// UTF-8, LF endings.

// Appends the JSON line of one record, LF included. members, when given, are further members of
// the object, written after "values" as they are ("receptions":[...] from the mission archive).
void appendJsonLine(QByteArray& text, int recordNumber, const BeaconRecord& record, QByteArrayView members = {});

// Appends value as a JSON string, quotes included, in UTF-8.
void appendJsonString(QByteArray& text, const QString& value);

// The JSON lines of records 1..count as one text.
QByteArray jsonLinesText(const BeaconStore& store);

} // namespace tavrik
