/*
 * Turns a span of chart rows into text: the hover readout and a tab-separated values table.
 * readoutText describes one row by its record's time and each field's value-box text. For several
 * rows it gives their time range and each field's smallest and largest finite value.
 * valuesTableText writes every row of the span with its UTC time and the fields' stored numbers.
 * Both read records through BeaconRows, and each record is used before the next one is fetched.
 */
#include "ChartReadout.h"

#include "BeaconRows.h"
#include "decode/BeaconStore.h"
#include "decode/FieldText.h"
#include "decode/LocaleFormat.h"

#include <QStringList>

#include <algorithm>
#include <cmath>
#include <limits>

namespace tavrik {

namespace {

const QString RangeDash = QStringLiteral(" \u2013 ");

qint64 rowTime(const BeaconRows& store, int row)
{
    return store.beaconTime(row);
}

// A number as the field's value box writes it: hex fields as 0x.., the time field as a time text.
QString shownNumber(int fieldIndex, double value, const LocaleFormat& format)
{
    // A scratch record holding only this value lets fieldValueText format it as the field's value
    // box does. The IcaoText field is written as a plain number instead.
    BeaconRecord record;
    record.values[static_cast<size_t>(fieldIndex)] = value;
    if (FieldTable[static_cast<size_t>(fieldIndex)].shownAs == ShownAs::IcaoText)
        return format.numberText(value);
    return fieldValueText(record, fieldIndex, format);
}

QString withUnit(const QString& text, int fieldIndex)
{
    const QString unit = fieldUnit(fieldIndex);
    return unit.isEmpty() ? text : text + QLatin1Char(' ') + unit;
}

} // namespace

QString readoutText(const BeaconRows& store, const LocaleFormat& format, const QVector<int>& fields,
                    const RowSpan& span)
{
    // An empty span gives no text at all.
    if (span.count() == 0)
        return {};
    QStringList lines;
    if (span.count() == 1) {
        const BeaconRecord& record = store.record(span.first);
        lines << QStringLiteral("#%1  %2").arg(span.first).arg(utcDateTimeText(record.beaconTime, format, true, true));
        for (int field : fields)
            lines << fieldCaption(field) + QStringLiteral(": ") +
                         withUnit(fieldValueText(record, field, format), field);
        return lines.join(QLatin1Char('\n'));
    }
    // With several rows the heading reads e.g. "#3 – #7 (5 records)". It is followed by the first
    // row's time without a zone and the last row's time with " UTC".
    lines << QStringLiteral("#%1%2#%3 (%4 records)").arg(span.first).arg(RangeDash).arg(span.last).arg(span.count());
    lines << utcDateTimeText(rowTime(store, span.first), format, true, false) + RangeDash +
                 utcDateTimeText(rowTime(store, span.last), format, true, true);
    for (int field : fields) {
        // Starting at +inf and -inf lets any finite value replace them. When no row in the span
        // has a finite value, low stays above high and the range is written as the format's NaN
        // text.
        double low = std::numeric_limits<double>::infinity();
        double high = -low;
        for (int r = span.first; r <= span.last; ++r) {
            const double value = store.value(r, field);
            if (std::isfinite(value)) {
                low = std::min(low, value);
                high = std::max(high, value);
            }
        }
        const QString range = low > high
                                  ? format.numberText(std::numeric_limits<double>::quiet_NaN())
                                  : shownNumber(field, low, format) + RangeDash + shownNumber(field, high, format);
        lines << fieldCaption(field) + QStringLiteral(": ") + withUnit(range, field);
    }
    return lines.join(QLatin1Char('\n'));
}

QString valuesTableText(const BeaconRows& store, const LocaleFormat& format, const QVector<int>& fields,
                        const RowSpan& span)
{
    // The heading comes first, then one line per row, each ending in LF. Values are the format's
    // number text of the stored numbers, not the field's display form.
    QString text = QStringLiteral("Record\tUTC");
    for (int field : fields)
        text += QLatin1Char('\t') + fieldChartCaption(field);
    text += QLatin1Char('\n');
    // An empty span (last before first) gives the heading line alone.
    for (int r = span.first; r <= span.last; ++r) {
        const BeaconRecord& record = store.record(r);
        text += QString::number(r) + QLatin1Char('\t') + utcDateTimeText(record.beaconTime, format, true, false);
        for (int field : fields)
            text += QLatin1Char('\t') + format.numberText(record.values[static_cast<size_t>(field)]);
        text += QLatin1Char('\n');
    }
    return text;
}

} // namespace tavrik
