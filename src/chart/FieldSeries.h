#pragma once

#include "BeaconRows.h"
#include "settings/Limits.h"

#include <QString>
#include <QVector>

namespace tavrik {

// Up to this many rows the category axis labels every row; above it labels and ticks stand every
// categorySpacing(rows) rows, which keeps about 40 labels under the chart.
inline constexpr int AutomaticAxisRows = 40;

// The chart of one field over records 1..count: row r (1-based) holds record r's value.
struct FieldSeries
{
    int fieldIndex = 0;
    QVector<double> values;      // values[r - 1]; a value that is not finite becomes NaN, drawn as a gap
    int labelSpacing = 0;        // 0: the axis divides itself (40 rows or fewer); else every k-th row
    QVector<double> tickRows;    // the rows that carry a tick and a label: 1, 1 + k, 1 + 2k, ...
    QVector<QString> tickLabels; // their records' time of day, HH:mm:ss
};

// The stored numbers of field fieldIndex (0..94) in records 1..store.count(), whatever the field's
// display form (field 59 gives zeros, field 60 the raw seconds), and the row labels from each
// record's beacon time. With a column of this field's values from an earlier series, the values
// come from it, brought up to date (see BeaconRows::updateFieldValues).
FieldSeries buildFieldSeries(const BeaconRows& store, int fieldIndex, RowColumn* column = nullptr);

// Label and tick spacing of the category axis in rows: 0 (automatic) for 40 rows or fewer, else
// rows / 40 rounded to the nearest integer with ties to the even neighbour: 41..59 give 1, 60..100
// give 2, 101..139 give 3, 140..180 give 4, 15000 give 375.
int categorySpacing(int rows);

// The value axis range of a chart.
struct ValueRange
{
    double lower = 0;
    double upper = 1;
};

// A range holding every finite value with a 5 % margin; a bar chart's range also holds 0 and has no
// margin beyond 0. No finite value gives 0..1; equal values get a margin of a tenth of their size.
ValueRange valueRange(const QVector<double>& values, bool fromZero);

// One band of the value axis coloured for a limit.
struct LimitBand
{
    double lower;
    double upper;
    LimitLevel level;
};

// The parts of shown (the value axis' range) outside a field's limits: red below red-low and above
// red-high, yellow between the red and yellow limits. Empty parts are left out.
QVector<LimitBand> limitBands(const FieldLimits& limits, const ValueRange& shown);

// Rotation of the category labels in degrees: 0 when labelCount labels of labelWidth pixels fit
// side by side into axisWidth pixels, else -90 (read upward).
double tickLabelRotation(int labelCount, int labelWidth, int axisWidth);

} // namespace tavrik
