/*
 * Builds what one field's chart draws: the series of values with its tick rows and time-of-day
 * labels, the category axis spacing, the value axis range, and the limit bands clipped to that
 * range. It also decides whether category labels turn upright. buildFieldSeries places its ticks
 * with categorySpacing. valueRange gives the range that limitBands then clips each band to.
 */
#include "FieldSeries.h"

#include "decode/FieldText.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace tavrik {

namespace {

constexpr double Margin = 0.05;
constexpr int LabelPadding = 6; // pixels between neighbouring category labels

} // namespace

FieldSeries buildFieldSeries(const BeaconRows& store, int fieldIndex, RowColumn* column)
{
    FieldSeries series;
    series.fieldIndex = fieldIndex;
    const int rows = store.count();
    // With a column kept from an earlier chart, the column is brought up to date and its values
    // are copied. Otherwise the whole field is read afresh.
    if (column) {
        store.updateFieldValues(fieldIndex, *column);
        series.values = column->values;
    } else {
        series.values = store.fieldValues(fieldIndex);
    }
    series.labelSpacing = categorySpacing(rows);
    // Spacing 0 (40 rows or fewer) still labels every row, so the step is at least 1. For example,
    // 100 rows give spacing 2 and ticks at rows 1, 3, ..., 99.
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
    // Round half to even. 60 rows give quotient 1, remainder 20 and an odd quotient, so 2. 100
    // rows give 2 remainder 20 with an even quotient, so 2. 101 rows give remainder 21, so 3.
    if (remainder > half || (remainder == half && quotient % 2 == 1))
        return quotient + 1;
    return quotient;
}

ValueRange valueRange(const QVector<double>& values, bool fromZero)
{
    double lower = std::numeric_limits<double>::infinity();
    double upper = -std::numeric_limits<double>::infinity();
    for (double value : values) {
        if (!std::isfinite(value))
            continue;
        lower = std::min(lower, value);
        upper = std::max(upper, value);
    }
    // With no finite value, lower stays above upper and the default 0..1 is returned.
    if (lower > upper)
        return {};
    if (fromZero) {
        lower = std::min(lower, 0.0);
        upper = std::max(upper, 0.0);
    }
    // Equal values get a margin of a tenth of their size: all 50 give 45..55. All zero give the
    // default 0..1.
    if (lower == upper) {
        if (lower == 0)
            return {};
        const double margin = std::abs(lower) / 10;
        return {lower - margin, upper + margin};
    }
    // For a bar chart an end that is exactly 0 gets no margin. Values 0..20 from zero give 0..21.
    const double margin = (upper - lower) * Margin;
    return {fromZero && lower == 0 ? 0 : lower - margin, fromZero && upper == 0 ? 0 : upper + margin};
}

QVector<LimitBand> limitBands(const FieldLimits& limits, const ValueRange& shown)
{
    const double inf = std::numeric_limits<double>::infinity();
    // The four candidate bands run -inf..red-low, red-low..yellow-low, yellow-high..red-high and
    // red-high..+inf. Each is clipped to shown and dropped when the clip leaves lower not below
    // upper.
    const LimitBand candidates[] = {{-inf, limits.redLow, LimitLevel::Red},
                                    {limits.redLow, limits.yellowLow, LimitLevel::Yellow},
                                    {limits.yellowHigh, limits.redHigh, LimitLevel::Yellow},
                                    {limits.redHigh, inf, LimitLevel::Red}};
    QVector<LimitBand> bands;
    for (const LimitBand& band : candidates) {
        const double lower = std::max(band.lower, shown.lower);
        const double upper = std::min(band.upper, shown.upper);
        if (lower < upper)
            bands.append({lower, upper, band.level});
    }
    return bands;
}

double tickLabelRotation(int labelCount, int labelWidth, int axisWidth)
{
    // The product is taken in 64 bits so it cannot overflow int. For example, 20 labels of 40
    // pixels need 20 * 46 = 920 pixels to lie flat.
    return static_cast<qint64>(labelCount) * (labelWidth + LabelPadding) <= axisWidth ? 0.0 : -90.0;
}

} // namespace tavrik
