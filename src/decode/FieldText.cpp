/*
 * Builds the display texts of decoded fields from FieldTable rows and a BeaconRecord's stored
 * values: value texts chosen by each row's ShownAs, captions and units read as Latin-1, and a UTC
 * time of day.
 */
#include "FieldText.h"

#include "BeaconStore.h"
#include "LocaleFormat.h"

#include <cmath>

namespace tavrik {

namespace {

QString latin1(std::string_view text)
{
    return QString::fromLatin1(text.data(), qsizetype(text.size()));
}

} // namespace

QString fieldValueText(const BeaconRecord& record, int fieldIndex, const LocaleFormat& format)
{
    const FieldDef& field = FieldTable[static_cast<size_t>(fieldIndex)];
    const double value = record.values[static_cast<size_t>(fieldIndex)];
    switch (field.shownAs) {
    case ShownAs::Hex:
        // Casting a NaN or infinite double to an integer is undefined, so such values fall back to
        // the number text.
        if (!std::isfinite(value))
            return format.numberText(value);
        // The cast drops any fraction toward zero before the digits are written.
        return QStringLiteral("0x") + QString::number(static_cast<qint64>(value), 16).toUpper();
    // The stored number is ignored here; the record keeps the ICAO text itself.
    case ShownAs::IcaoText: return record.icaoText;
    case ShownAs::TimeText: return format.unixTimeText(static_cast<qint64>(value));
    case ShownAs::Number: break;
    }
    return format.numberText(value);
}

QString fieldCaption(int fieldIndex)
{
    return latin1(FieldTable[static_cast<size_t>(fieldIndex)].caption);
}

QString fieldUnit(int fieldIndex)
{
    return latin1(FieldTable[static_cast<size_t>(fieldIndex)].unit);
}

QString fieldChartCaption(int fieldIndex)
{
    const QString unit = fieldUnit(fieldIndex);
    return unit.isEmpty() ? fieldCaption(fieldIndex) : fieldCaption(fieldIndex) + QStringLiteral(" (") + unit + ')';
}

QString timeOfDayText(qint64 seconds)
{
    qint64 rest = seconds % 86400;
    // C++ % keeps the dividend's sign, so -1 gives -1; adding a day makes it 86399, which shows
    // 23:59:59 for the second before 1970.
    if (rest < 0)
        rest += 86400;
    return QStringLiteral("%1:%2:%3")
        .arg(rest / 3600, 2, 10, QLatin1Char('0'))
        .arg(rest / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(rest % 60, 2, 10, QLatin1Char('0'));
}

} // namespace tavrik
