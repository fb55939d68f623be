#pragma once

#include "RowAxis.h"

#include <QString>
#include <QVector>

namespace tavrik {

class BeaconRows;
class LocaleFormat;

// What the chart tells of its rows in text: the hover readout and the values table it copies.

// The hover readout of rows for the fields charted: one row gives "#n  date time UTC" and a line
// "caption: value unit" per field, the value written as its value box writes it; several rows give
// "#first – #last (count records)", their time range, and each field's smallest and largest value.
QString readoutText(const BeaconRows& store, const LocaleFormat& format, const QVector<int>& fields,
                    const RowSpan& span);

// The rows as a tab-separated table for a spreadsheet, lines ended by LF: a heading "Record", "UTC"
// and each field's chart caption, then per row its record number, UTC date and time and the fields'
// values in the general number text of the value boxes.
QString valuesTableText(const BeaconRows& store, const LocaleFormat& format, const QVector<int>& fields,
                        const RowSpan& span);

} // namespace tavrik
