#pragma once

#include "BeaconRows.h"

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

// Rows gathered into pixel columns, for a bar chart with more rows than columns. The rows span the
// key range 0.5 .. rows + 0.5 across `columns` columns; column c holds the rows whose key r falls
// into it. Columns whose rows are all not finite are left out.
struct ColumnSpread
{
    QVector<double> keys;   // key of the column's centre
    QVector<double> low;    // smallest value in the column
    QVector<double> high;   // largest value in the column
    QVector<double> common; // the part from 0 that every bar of the column covers: low when all
                            // values are >= 0, high when all are <= 0, else 0
};

// The minimum-to-maximum spread of values (row r = values[r - 1]) in each of `columns` columns.
ColumnSpread columnSpread(const QVector<double>& values, int columns);
// The same for the rows whose key lies between lower and upper, which the columns then span.
ColumnSpread columnSpread(const QVector<double>& values, int columns, double lower, double upper);

// Rotation of the category labels in degrees: 0 when labelCount labels of labelWidth pixels fit
// side by side into axisWidth pixels, else -90 (read upward).
double tickLabelRotation(int labelCount, int labelWidth, int axisWidth);

} // namespace tavrik
