/*
 * Turns the stored values of one field into chart data and supplies the chart's arithmetic.
 * buildFieldSeries takes the values, either from the store or from a column it first brings up to
 * date, then uses categorySpacing to choose which rows carry a tick and a time-of-day label.
 * valueRange, columnSpread and tickLabelRotation work only on the numbers passed to them and share
 * no state.
 */
#include "FieldSeries.h"

#include "decode/FieldText.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace tavrik {

namespace {

// Fraction of the value span that valueRange adds below and above the values.
constexpr double Margin = 0.05;
constexpr int LabelPadding = 6; // pixels between neighbouring category labels

} // namespace

FieldSeries buildFieldSeries(const BeaconRows& store, int fieldIndex, RowColumn* column)
{
    FieldSeries series;
    series.fieldIndex = fieldIndex;
    const int rows = store.count();
    if (column) {
        store.updateFieldValues(fieldIndex, *column);
        series.values = column->values;
    } else {
        series.values = store.fieldValues(fieldIndex);
    }
    series.labelSpacing = categorySpacing(rows);
    // Spacing 0 still lists every row: 30 rows give ticks 1..30, while 100 rows give spacing 2 and
    // ticks 1, 3, ..., 99.
    const int step = std::max(series.labelSpacing, 1);
    for (int r = 1; r <= rows; r += step) {
        series.tickRows.append(r);
        series.tickLabels.append(timeOfDayText(store.beaconTime(r)));
    }
    return series;
}

int categorySpacing(int rows)
{
    if (rows <= AutomaticAxisRows)
        return 0;
    // rows / 40 in whole numbers, so that the tie at a remainder of 20 is exact.
    const int quotient = rows / AutomaticAxisRows;
    const int remainder = rows % AutomaticAxisRows;
    const int half = AutomaticAxisRows / 2;
    // Ties round to the even quotient: 60 rows give 1 remainder 20 with an odd quotient, so 2; 100
    // rows give 2 remainder 20, so 2 stays; 59 rows give remainder 19, so 1.
    if (remainder > half || (remainder == half && quotient % 2 == 1))
        return quotient + 1;
    return quotient;
}

ValueRange valueRange(const QVector<double>& values, bool fromZero)
{
    // Starting at +inf and -inf lets the first finite value set both ends; with none, lower stays
    // above upper and the default 0..1 is returned.
    double lower = std::numeric_limits<double>::infinity();
    double upper = -std::numeric_limits<double>::infinity();
    for (double value : values) {
        if (!std::isfinite(value))
            continue;
        lower = std::min(lower, value);
        upper = std::max(upper, value);
    }
    if (lower > upper)
        return {};
    if (fromZero) {
        lower = std::min(lower, 0.0);
        upper = std::max(upper, 0.0);
    }
    if (lower == upper) {
        if (lower == 0)
            return {};
        // All values 5 give 4.5..5.5; all values 0 have already fallen back to 0..1.
        const double margin = std::abs(lower) / 10;
        return {lower - margin, upper + margin};
    }
    const double margin = (upper - lower) * Margin;
    // An end that sits at 0 in a bar chart gets no margin: values 2..12 become 0..12, then
    // 0..12.6; without fromZero they give 1.5..12.5.
    return {fromZero && lower == 0 ? 0 : lower - margin, fromZero && upper == 0 ? 0 : upper + margin};
}

ColumnSpread columnSpread(const QVector<double>& values, int columns)
{
    // Keys 0.5 .. n + 0.5 put row r at the centre of its own unit-wide slot.
    return columnSpread(values, columns, 0.5, static_cast<double>(values.size()) + 0.5);
}

ColumnSpread columnSpread(const QVector<double>& values, int columns, double lower, double upper)
{
    ColumnSpread spread;
    const qsizetype rows = values.size();
    if (rows == 0 || columns <= 0 || !(upper > lower))
        return spread;
    const double rowsPerColumn = (upper - lower) / columns;
    int column = -1;
    double low = 0;
    double high = 0;
    auto flush = [&] {
        if (column < 0)
            return;
        spread.keys.append(lower + (column + 0.5) * rowsPerColumn);
        spread.low.append(low);
        spread.high.append(high);
        spread.common.append(low >= 0 ? low : (high <= 0 ? high : 0.0));
    };
    // Only whole rows inside lower..upper and inside 1..rows are visited.
    const auto first = static_cast<qsizetype>(std::max(std::ceil(lower), 1.0));
    const auto last = static_cast<qsizetype>(std::min(std::floor(upper), static_cast<double>(rows)));
    for (qsizetype row = first; row <= last; ++row) {
        const double value = values[row - 1];
        if (!std::isfinite(value))
            continue;
        // Row r stands at key r, that is r - lower rows from the left end of the view.
        const int c = std::min(static_cast<int>((static_cast<double>(row) - lower) / rowsPerColumn), columns - 1);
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

double tickLabelRotation(int labelCount, int labelWidth, int axisWidth)
{
    // The product is taken in 64 bits so many wide labels cannot overflow: 20 labels of 50 pixels
    // need 1120 pixels, which fit into 1200.
    return static_cast<qint64>(labelCount) * (labelWidth + LabelPadding) <= axisWidth ? 0.0 : -90.0;
}

} // namespace tavrik
