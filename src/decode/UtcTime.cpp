#include "UtcTime.h"

namespace tavrik {

// Days since 1970 to year, month, day in the proleptic Gregorian calendar (H. Hinnant's
// civil_from_days), valid for every 64-bit second count we can be given.
CivilTime civilTime(qint64 seconds)
{
    qint64 days = seconds / 86400;
    qint64 rest = seconds % 86400;
    if (rest < 0) {
        rest += 86400;
        --days;
    }
    const qint64 z = days + 719468;
    const qint64 era = (z >= 0 ? z : z - 146096) / 146097;
    const qint64 doe = z - era * 146097;
    const qint64 yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const qint64 doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const qint64 mp = (5 * doy + 2) / 153;
    const int day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    const int month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    const qint64 year = yoe + era * 400 + (month <= 2 ? 1 : 0);
    return {
        year, month, day, static_cast<int>(rest / 3600), static_cast<int>(rest / 60 % 60), static_cast<int>(rest % 60)};
}

void appendNumber(QString& out, qint64 value, int minDigits)
{
    if (value < 0) {
        out += QLatin1Char('-');
        value = -value;
    }
    char digits[24];
    int n = 0;
    do {
        digits[n++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value > 0);
    for (int i = n; i < minDigits; ++i)
        out += QLatin1Char('0');
    while (n > 0)
        out += QLatin1Char(digits[--n]);
}

namespace {

// yyyy-MM-dd, separator, HH:mm:ss.
QString dateTimeText(const CivilTime& t, QLatin1Char separator, qsizetype room)
{
    QString out;
    out.reserve(room);
    appendNumber(out, t.year, 4);
    out += QLatin1Char('-');
    appendNumber(out, t.month, 2);
    out += QLatin1Char('-');
    appendNumber(out, t.day, 2);
    out += separator;
    appendNumber(out, t.hour, 2);
    out += QLatin1Char(':');
    appendNumber(out, t.minute, 2);
    out += QLatin1Char(':');
    appendNumber(out, t.second, 2);
    return out;
}

} // namespace

QString utcMillisecondsText(quint64 milliseconds)
{
    constexpr quint64 endOfYear9999 = 253402300800000ULL;
    if (milliseconds >= endOfYear9999)
        return {};
    return dateTimeText(civilTime(static_cast<qint64>(milliseconds / 1000)), QLatin1Char(' '), 19);
}

QString isoUtcText(qint64 seconds)
{
    return dateTimeText(civilTime(seconds), QLatin1Char('T'), 20) + QLatin1Char('Z');
}

} // namespace tavrik
