/*
 * Maps the chart's key axis to rows and writes its labels. Row r sits at key r, so n rows span 0.5
 * .. n + 0.5. Zoom, pan and band selection build a new range and pass it through clampedRange,
 * which keeps it at least the smallest size and inside the whole. rowsInView and rowsUnder turn a
 * range or a pointer key back into rows. The tick labels and captions are written from the rows'
 * beacon times in UTC.
 */
#include "RowAxis.h"

#include "BeaconRows.h"
#include "FieldSeries.h"
#include "decode/FieldText.h"
#include "decode/LocaleFormat.h"

#include <algorithm>
#include <cmath>

namespace tavrik {

namespace {

constexpr qint64 SecondsPerDay = 86400;
const QString RangeDash = QStringLiteral(" \u2013 ");

qint64 utcDay(qint64 seconds)
{
    // Floor division, so times before 1970 fall on the earlier day: -1 gives day -1, not 0.
    return seconds >= 0 ? seconds / SecondsPerDay : -((-seconds + SecondsPerDay - 1) / SecondsPerDay);
}

// The locale's date of a beacon time, without the time of day.
QString utcDateText(qint64 seconds, const LocaleFormat& format)
{
    return format.unixTimeText(utcDay(seconds) * SecondsPerDay);
}

qint64 rowTime(const BeaconRows& store, int row)
{
    return store.beaconTime(row);
}

} // namespace

RowRange wholeRange(int rows)
{
    // No rows give 0..1 rather than an empty range.
    if (rows <= 0)
        return {0, 1};
    return {0.5, rows + 0.5};
}

bool isWholeRange(const RowRange& view, int rows)
{
    return view == wholeRange(rows);
}

KeySpace rowSpace(int rows)
{
    return {wholeRange(rows), MinimumViewRows};
}

RowRange clampedRange(RowRange view, int rows)
{
    return clampedRange(view, rowSpace(rows));
}

RowRange clampedRange(RowRange view, const KeySpace& space)
{
    const RowRange whole = space.whole;
    // The smallest size is capped at the whole, so a short record set is simply shown whole.
    const double smallest = std::min(space.smallest, whole.size());
    // A view that is too small, or NaN, grows about its centre. One as large as the whole becomes
    // the whole. Any other view slides back inside, keeping its size. For example, with 100 rows
    // and a smallest size of 10, 40..42 becomes 36..46 and 95..105 becomes 90.5..100.5.
    if (!(view.size() >= smallest)) {
        const double centre = (view.lower + view.upper) / 2;
        view = {centre - smallest / 2, centre + smallest / 2};
    }
    if (view.size() >= whole.size())
        return whole;
    if (view.lower < whole.lower)
        view = {whole.lower, whole.lower + view.size()};
    if (view.upper > whole.upper)
        view = {whole.upper - view.size(), whole.upper};
    return view;
}

RowRange zoomedRange(const RowRange& view, double anchor, double factor, int rows)
{
    return zoomedRange(view, anchor, factor, rowSpace(rows));
}

RowRange zoomedRange(const RowRange& view, double anchor, double factor, const KeySpace& space)
{
    // Zooming keeps the anchor key fixed and scales its distance to each end by factor. View
    // 0..100 with anchor 20 and factor 0.5 gives 10..60 before clamping.
    return clampedRange({anchor - (anchor - view.lower) * factor, anchor + (view.upper - anchor) * factor}, space);
}

RowRange pannedRange(const RowRange& view, double delta, int rows)
{
    return pannedRange(view, delta, rowSpace(rows));
}

RowRange pannedRange(const RowRange& view, double delta, const KeySpace& space)
{
    return clampedRange({view.lower + delta, view.upper + delta}, space);
}

RowRange bandRange(double from, double to, int rows)
{
    // Both ends, in either order, are rounded to whole rows in 1..rows, and the band covers those
    // rows' full slots. From 7.6 to 3.2 gives 2.5..8.5.
    const int first = static_cast<int>(std::clamp(std::round(std::min(from, to)), 1.0, double(std::max(rows, 1))));
    const int last = static_cast<int>(std::clamp(std::round(std::max(from, to)), 1.0, double(std::max(rows, 1))));
    return clampedRange({first - 0.5, last + 0.5}, rows);
}

RowSpan rowsInView(const RowRange& view, int rows)
{
    // A row counts when its key lies within the view: 2.3..5.5 gives rows 3..5.
    const double first = std::max(std::ceil(view.lower), 1.0);
    const double last = std::min(std::floor(view.upper), double(rows));
    if (last < first)
        return {};
    return {static_cast<int>(first), static_cast<int>(last)};
}

RowSpan rowsUnder(const RowRange& view, int rows, int columns, double key)
{
    const RowSpan shown = rowsInView(view, rows);
    if (shown.count() == 0 || key < view.lower || key > view.upper)
        return {};
    // With no more rows than columns, the pointer names the nearest row, clamped into the shown
    // rows.
    if (columns <= 0 || shown.count() <= columns) {
        const int row = static_cast<int>(std::clamp(std::round(key), double(shown.first), double(shown.last)));
        return {row, row};
    }
    // The same assignment of rows to columns as columnSpread makes.
    const double rowsPerColumn = view.size() / columns;
    auto columnOf = [&](int row) {
        return std::min(static_cast<int>((row - view.lower) / rowsPerColumn), columns - 1);
    };
    const int column = std::clamp(static_cast<int>((key - view.lower) / rowsPerColumn), 0, columns - 1);
    // Starts at the first key at or after the column's left edge. It then steps back or forward to
    // the first row columnOf puts in this column. A column that no row maps to gives no rows.
    int first = std::clamp(static_cast<int>(std::ceil(view.lower + column * rowsPerColumn)), shown.first, shown.last);
    while (first > shown.first && columnOf(first - 1) >= column)
        --first;
    while (first < shown.last && columnOf(first) < column)
        ++first;
    int last = first;
    while (last < shown.last && columnOf(last + 1) <= column)
        ++last;
    if (columnOf(first) != column)
        return {};
    return {first, last};
}

AxisTicks viewTicks(const BeaconRows& store, const RowRange& view, int rows, const LocaleFormat& format)
{
    AxisTicks ticks;
    const RowSpan span = rowsInView(view, rows);
    if (span.count() == 0)
        return ticks;
    ticks.spacing = categorySpacing(span.count());
    // Labels carry the date only in a zoomed view whose first and last rows fall on different UTC
    // days.
    ticks.dated = !isWholeRange(view, rows) && utcDay(rowTime(store, span.first)) != utcDay(rowTime(store, span.last));
    const int step = std::max(ticks.spacing, 1);
    // Counted from row 1, so that the labelled rows stay the same while the view pans.
    const int first = span.first + (step - (span.first - 1) % step) % step;
    for (int r = first; r <= span.last; r += step) {
        const qint64 time = rowTime(store, r);
        ticks.rows.append(r);
        ticks.labels.append(ticks.dated ? utcDateText(time, format) + QLatin1Char('\n') + timeOfDayText(time)
                                        : timeOfDayText(time));
    }
    return ticks;
}

QString utcDateTimeText(qint64 seconds, const LocaleFormat& format, bool withSeconds, bool zone)
{
    QString text = utcDateText(seconds, format) + QLatin1Char(' ');
    // Without seconds, only the first five characters of the time of day (hours and minutes) are
    // kept.
    text += withSeconds ? timeOfDayText(seconds) : timeOfDayText(seconds).left(5);
    if (zone)
        text += QStringLiteral(" UTC");
    return text;
}

QString dateRangeCaption(const BeaconRows& store, const RowSpan& rowsShown, const LocaleFormat& format)
{
    if (rowsShown.count() == 0)
        return {};
    const QString first = utcDateTimeText(rowTime(store, rowsShown.first), format, false, false);
    // One row gives its time with " UTC". Several rows give first – last, with the zone written
    // once at the end.
    if (rowsShown.count() == 1)
        return first + QStringLiteral(" UTC");
    return first + RangeDash + utcDateTimeText(rowTime(store, rowsShown.last), format, false, true);
}

} // namespace tavrik
