#pragma once

#include "RowAxis.h"

#include <QVector>

#include <functional>

namespace tavrik {

class LocaleFormat;

// The chart's time axis: keys are beacon times in seconds since 1970 (UTC), rows 1..n stand at
// times[r - 1], in ascending order. These functions do for it what the record axis' functions of
// RowAxis.h do for rows; ColumnSpread.h gathers its rows into pixel columns.

// The smallest view of the time axis, in seconds.
inline constexpr double MinimumViewSeconds = 60;

// The whole time range of the rows with a small margin at each end; 0 .. 1 without rows.
RowRange timeWholeRange(const QVector<double>& times);
KeySpace timeSpace(const QVector<double>& times);

// True when a view from lower on shows the newest pass from its first beacon on and no beacon of
// an earlier pass. Reads only the rows from lower on.
bool viewStartsNewestPass(const QVector<double>& times, double lower, double gapSeconds);

// The rows whose time lies in view.
RowSpan rowsInTimeView(const QVector<double>& times, const RowRange& view);

// The row nearest in time to key among rows span; 0 for an empty span.
int rowNearTime(const QVector<double>& times, double key, const RowSpan& span);

// The rows under key when the view is drawn into `columns` pixel columns: with more rows in view
// than columns, the rows in the column that holds key (empty when it holds none); else the row
// nearest to key.
RowSpan rowsUnderTime(const QVector<double>& times, const RowRange& view, int columns, double key);

// A line of one field on the time axis.
struct TimeLine
{
    QVector<double> keys;
    QVector<double> values; // NaN where the line breaks
};

// The points of a line for the rows in view and one beyond each edge: every row while they are no
// more than twice the columns, else each pixel column's smallest and largest value, in their time
// order. Between two beacons further apart than gapSeconds the line breaks (a NaN point), so that
// no line crosses a gap between passes; while every row has its point, it breaks where a beacon of
// the pass is missing as well (lineBreaks of PassGaps.h), so that no line bridges a lost beacon.
TimeLine timeLine(const QVector<double>& times, const QVector<double>& values, const RowRange& view, int columns,
                  double gapSeconds);

// The quick ranges of the time axis, counted back from the newest beacon.
enum class QuickRange { LastPass, LastDay, LastWeek, All };

// The view of a quick range: the newest pass (its beacons no further apart than gapSeconds), the
// last day or the last seven days up to the newest beacon, with a margin of 2 % (at least half of
// MinimumViewSeconds) that stays short of the beacon before the newest pass; All gives the whole
// range. times must not be empty.
RowRange quickTimeRange(const QVector<double>& times, QuickRange range, double gapSeconds);

// The median time between neighbouring rows of span, at most maximum; maximum for fewer than two
// rows.
double medianSpacing(const QVector<double>& times, const RowSpan& span, double maximum);

// Ticks of the time axis for a view axisWidth pixels wide, at round times (seconds, minutes, hours,
// days), as many as fit with labels of labelWidth(text) pixels. Labels are HH:mm:ss below a
// minute's step, else HH:mm; when the rows shown (firstShown .. lastShown) fall on more than one
// UTC day every label carries the locale's date on a line above the time (the date alone for
// steps of days).
AxisTicks timeTicks(const RowRange& view, double firstShown, double lastShown, int axisWidth,
                    const std::function<int(const QString&)>& labelWidth, const LocaleFormat& format);

} // namespace tavrik
