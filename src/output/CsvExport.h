#pragma once

#include <QByteArray>

namespace tavrik {

class BeaconStore;
class LocaleFormat;
struct BeaconRecord;

// The CSV export, UTF-8, every line ended by CR LF and every cell by ";":
//  - heading: the captions of fields 2 to 94;
//  - one line per record: its time text, then the values of fields 3 to 94 as "0.00".
// The first column is headed "Board Temp #1" but holds the time text; fields 0-2 are not written.
QByteArray csvHeading();
// Appends the line of one record, CR LF included.
void appendCsvLine(QByteArray& text, const BeaconRecord& record, const LocaleFormat& format);

// The CSV export of records 1..count as one text.
QByteArray csvText(const BeaconStore& store, const LocaleFormat& format);

} // namespace tavrik
