#include "ColumnSpread.h"

#include "TimeAxis.h"

#include <algorithm>
#include <cmath>

namespace tavrik {

namespace {

// The one pass over rows first..last of values that both axes draw with: row r stands at key
// keyOf(r), column c spans the keys lower + c * width .. lower + (c + 1) * width, and a key at the
// far end counts in the last column. Rows come in key order, so a column is done when the next
// begins. keyOf is a template parameter so that it is inlined on the chart's hot path.
template <typename KeyOf>
ColumnSpread spreadIntoColumns(const QVector<double>& values, qsizetype first, qsizetype last, double lower,
                               double width, int columns, KeyOf keyOf)
{
    ColumnSpread spread;
    int column = -1;
    double low = 0;
    double high = 0;
    auto flush = [&] {
        if (column < 0)
            return;
        spread.keys.append(lower + (column + 0.5) * width);
        spread.low.append(low);
        spread.high.append(high);
        spread.common.append(low >= 0 ? low : (high <= 0 ? high : 0.0));
    };
    for (qsizetype row = first; row <= last; ++row) {
        const double value = values[row - 1];
        if (!std::isfinite(value))
            continue;
        const int c = std::min(static_cast<int>((keyOf(row) - lower) / width), columns - 1);
        if (c != column) {
            flush();
            column = c;
            low = high = value;
        } else {
            low = std::min(low, value);
            high = std::max(high, value);
        }
    }
    flush();
    return spread;
}

} // namespace

ColumnSpread columnSpread(const QVector<double>& values, int columns)
{
    return columnSpread(values, columns, 0.5, static_cast<double>(values.size()) + 0.5);
}

ColumnSpread columnSpread(const QVector<double>& values, int columns, double lower, double upper)
{
    const qsizetype rows = values.size();
    if (rows == 0 || columns <= 0 || !(upper > lower))
        return {};
    const auto first = static_cast<qsizetype>(std::max(std::ceil(lower), 1.0));
    const auto last = static_cast<qsizetype>(std::min(std::floor(upper), static_cast<double>(rows)));
    return spreadIntoColumns(values, first, last, lower, (upper - lower) / columns, columns,
                             [](qsizetype row) { return static_cast<double>(row); });
}

ColumnSpread timeSpread(const QVector<double>& times, const QVector<double>& values, const RowRange& view, int columns)
{
    const RowSpan shown = rowsInTimeView(times, view);
    if (shown.count() == 0 || columns <= 0)
        return {};
    return spreadIntoColumns(values, shown.first, shown.last, view.lower, view.size() / columns, columns,
                             [&times](qsizetype row) { return times[row - 1]; });
}

} // namespace tavrik
