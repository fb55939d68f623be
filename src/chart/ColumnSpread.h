#pragma once

#include "RowAxis.h"

#include <QVector>

namespace tavrik {

// Rows gathered into the plot's pixel columns, for a bar chart with more rows than columns: each
// column holds the rows whose key falls into it, on the record axis or the time axis. Columns whose
// rows are all not finite are left out, so that a gap stays empty.
struct ColumnSpread
{
    QVector<double> keys;   // key of the column's centre
    QVector<double> low;    // smallest value in the column
    QVector<double> high;   // largest value in the column
    QVector<double> common; // the part from 0 that every bar of the column covers: low when all
                            // values are >= 0, high when all are <= 0, else 0
};

// The minimum-to-maximum spread of values (row r = values[r - 1], at key r) in each of `columns`
// columns across the key range 0.5 .. rows + 0.5.
ColumnSpread columnSpread(const QVector<double>& values, int columns);
// The same for the rows whose key lies between lower and upper, which the columns then span.
ColumnSpread columnSpread(const QVector<double>& values, int columns, double lower, double upper);

// The same on the time axis: row r stands at times[r - 1] (seconds, ascending), and the columns span
// view.
ColumnSpread timeSpread(const QVector<double>& times, const QVector<double>& values, const RowRange& view, int columns);

} // namespace tavrik
