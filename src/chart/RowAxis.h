#pragma once

#include <QString>
#include <QVector>

namespace tavrik {

class BeaconRows;
class LocaleFormat;

// The record axis of the chart: row r stands at key r, so the whole load of n rows spans
// 0.5 .. n + 0.5. The ranges and spans here serve the time axis (TimeAxis.h) as well, whose keys
// are beacon times in seconds.

// The part of the chart's key axis in view: rows on the record axis, seconds on the time axis.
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

// Which rows lie under key when the rows in view are drawn into `columns` pixel columns: with more
// rows in view than columns, all rows of the column that holds key (as columnSpread gathers them);
// else the one row nearest to key. Empty outside the rows.
RowSpan rowsUnder(const RowRange& view, int rows, int columns, double key);

// The key axis' ticks and labels for a view.
struct AxisTicks
{
    int spacing = 0;         // 0: every row has a label (40 rows or fewer in view); else every k-th
    QVector<double> rows;    // keys with a tick: on the record axis the rows in view counted 1, 1 + k,
                             // 1 + 2k, ... from row 1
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

// The key axis' caption: the UTC date range of the rows in view, "17.12.2017 04:40 – 22.12.2017 11:05
// UTC" under de_DE, or a single time for a single row; empty without rows.
QString dateRangeCaption(const BeaconRows& store, const RowSpan& rowsShown, const LocaleFormat& format);

} // namespace tavrik
