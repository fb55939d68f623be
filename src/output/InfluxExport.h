#pragma once

#include "decode/FieldTable.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QStringList>

#include <array>

namespace tavrik {

struct BeaconRecord;

// The field key of every beacon field in the line protocol: its caption in snake case ("Board
// Temp #1" gives board_temp_1, "Panel X+ Temp" panel_x_plus_temp), with the panel's name in front
// where captions repeat ("Boot Count" of the OBC gives obc_boot_count). Unique, and only a-z, 0-9
// and "_".
const std::array<QByteArray, FieldCount>& influxFieldKeys();

// A measurement name, tag key or field key of the line protocol: every comma, equals sign and
// space gets a backslash in front.
QByteArray influxKey(QByteArrayView text);

// InfluxDB line protocol, one line per record, LF endings:
// tavrik1 flags=0,obc_boot_count=12,board_temp_1=23.5,...,sun_sensor_8=3 1513485602
// The measurement is tavrik1, followed by the tags given (see influxTags()). Every field is one field of the line,
// keyed by influxFieldKeys(): numbers as floats (the shortest text that reads back as the same double), fields shown in
// hex and the time of field 60 as integers ("42i"), the ICAO address of field 59 as a string. A value that is not
// finite is left out. The timestamp is the beacon's own time in seconds: write with precision s. Appends the line of
// one record, LF included. tags is the text of influxTags(), or empty.
void appendInfluxLine(QByteArray& text, const BeaconRecord& record, QByteArrayView tags = {});

// The tags of --influx-tag KEY=VALUE, sorted by key, each with its comma in front and its commas,
// equals signs and blanks escaped (",site=Hill\ 2,station=a"); or, in problem, what is wrong
// with one of them: no "=", an empty key or value, a control character, a key given twice, or a
// backslash at the end of a key or value, which would escape the character after it.
struct InfluxTags
{
    QByteArray text;
    QString problem;
};
InfluxTags influxTags(const QStringList& keyValues);

} // namespace tavrik
