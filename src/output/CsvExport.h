#pragma once

#include <QByteArray>

class QIODevice;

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

// Writes the heading, then lines to the device in chunks as records are added.
class CsvWriter
{
public:
    // Writes the heading.
    CsvWriter(QIODevice& device, const LocaleFormat& format);
    void add(const BeaconRecord& record);
    // Writes what is left; false when the device did not take every byte.
    bool finish();

private:
    void flushIfFull();

    QIODevice& m_device;
    const LocaleFormat& m_format;
    QByteArray m_chunk;
    bool m_ok = true;
};

// The CSV export of records 1..count as one text.
QByteArray csvText(const BeaconStore& store, const LocaleFormat& format);

} // namespace tavrik
