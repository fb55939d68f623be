#pragma once

#include <QByteArray>

namespace tavrik {

struct ExportLine;

// The table export: a CSV that a spreadsheet or a data frame reads as it is. Comma-separated,
// "." decimals, CR LF line ends, a cell quoted as RFC 4180 quotes it (in double quotes, a quote
// doubled) when it holds a comma, a quote or a line end. One heading cell per column:
//  - time: the beacon's own time in ISO 8601 UTC (2017-12-17T04:40:02Z);
//  - station and receptions, for the beacons of a mission archive only: the station of the first
//    reception and how many receptions the beacon has;
//  - the 95 field keys of the line protocol (influxFieldKeys()), each value written as the JSON
//    Lines export writes it, an empty cell where that has null; field 59 holds the ICAO address.
QByteArray tableHeading(bool archive);
// Appends the line of one beacon, CR LF included.
void appendTableLine(QByteArray& text, const ExportLine& line);

} // namespace tavrik
