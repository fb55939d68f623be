#pragma once

#include "BeaconRows.h"
#include "FieldSeries.h"
#include "settings/Limits.h"

#include <QString>
#include <QVector>

namespace tavrik {

class LocaleFormat;

// The part of the chart's row axis in view, in row keys: row r stands at key r, so the whole load
// of n rows spans 0.5 .. n + 0.5.
struct RowRange
{
    double lower = 0.5;
    double upper = 1.5;
    double size() const { return upper - lower; }
    bool operator==(const RowRange&) const = default;
};

// The fewest rows a zoomed view shows.
inline constexpr double MinimumViewRows = 5;
// One wheel notch towards the user shows this share of the rows in view.
inline constexpr double WheelZoomFactor = 0.8;

// 0.5 .. rows + 0.5; 0 .. 1 without rows.
RowRange wholeRange(int rows);
bool isWholeRange(const RowRange& view, int rows);

// The keys a view may show: the whole range, and the smallest view.
struct KeySpace
{
    RowRange whole;
    double smallest = MinimumViewRows;
};
// The record axis' keys of rows 1..rows.
KeySpace rowSpace(int rows);

// view moved inside the whole load and made no smaller than MinimumViewRows (or the whole load,
// when that is smaller) and no larger than the whole load.
RowRange clampedRange(RowRange view, int rows);
RowRange clampedRange(RowRange view, const KeySpace& space);

// view scaled by factor (below 1 zooms in) around key anchor, which stays where it is.
RowRange zoomedRange(const RowRange& view, double anchor, double factor, int rows);
RowRange zoomedRange(const RowRange& view, double anchor, double factor, const KeySpace& space);

// view moved by delta keys.
RowRange pannedRange(const RowRange& view, double delta, int rows);
RowRange pannedRange(const RowRange& view, double delta, const KeySpace& space);

// The whole rows between the keys from and to, in either order, as a view.
RowRange bandRange(double from, double to, int rows);

// Rows first..last; empty when last < first.
struct RowSpan
{
    int first = 1;
    int last = 0;
    int count() const { return last >= first ? last - first + 1 : 0; }
    bool operator==(const RowSpan&) const = default;
};

// The rows of 1..rows whose key lies in view.
RowSpan rowsInView(const RowRange& view, int rows);

// The row axis' ticks and labels for a view.
struct AxisTicks
{
    int spacing = 0;         // 0: every row has a label (40 rows or fewer in view); else every k-th
    QVector<double> rows;    // rows with a tick: those in view counted 1, 1 + k, 1 + 2k, ... from row 1
    QVector<QString> labels; // time of day; "date\ntime" when dated
    bool dated = false;
};

// The label rule of the whole load applied to the rows in view. Labels carry the beacon's time of
// day (UTC); in a view that is not the whole load and whose rows fall on more than one UTC day,
// each label carries the date in the locale's form as well, on a line above the time.
AxisTicks viewTicks(const BeaconRows& store, const RowRange& view, int rows, const LocaleFormat& format);

// The UTC date and time of a beacon time: the locale's date, then HH:mm:ss, and " UTC" when zone is
// set. withSeconds false gives HH:mm.
QString utcDateTimeText(qint64 seconds, const LocaleFormat& format, bool withSeconds, bool zone);

// The row axis' caption: the UTC date range of the rows in view, "17.12.2017 04:40 – 22.12.2017 11:05
// UTC" under de_DE, or a single time for a single row; empty without rows.
QString dateRangeCaption(const BeaconRows& store, const RowSpan& rowsShown, const LocaleFormat& format);

// Which rows lie under key when the rows in view are drawn into `columns` pixel columns: with more
// rows in view than columns, all rows of the column that holds key (as columnSpread gathers them);
// else the one row nearest to key. Empty outside the rows.
RowSpan rowsUnder(const RowRange& view, int rows, int columns, double key);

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

} // namespace tavrik
