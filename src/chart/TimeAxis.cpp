// timeLine stays one function of about 70 lines: its two ways of walking the rows (a point per
// beacon, or the smallest and largest value per pixel column) share the one step that adds a point
// and breaks the line, which would otherwise have to be passed between functions.
#include "TimeAxis.h"

#include "PassGaps.h"
#include "archive/Passes.h"
#include "decode/FieldText.h"
#include "decode/LocaleFormat.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace tavrik {

namespace {

constexpr double SecondsPerDay = 86400;
constexpr int TickLabelPadding = 12; // pixels between neighbouring labels
// Round steps of the time axis, in seconds.
constexpr double TickSteps[] = {1,    2,    5,    10,    15,    30,    60,    120,    300,    600,     900,
                                1800, 3600, 7200, 10800, 21600, 43200, 86400, 172800, 604800, 1209600, 2419200};

qint64 dayOf(double seconds)
{
    return static_cast<qint64>(std::floor(seconds / SecondsPerDay));
}

QString dateText(double seconds, const LocaleFormat& format)
{
    return format.unixTimeText(dayOf(seconds) * static_cast<qint64>(SecondsPerDay));
}

int firstRowFrom(const QVector<double>& times, double key)
{
    return static_cast<int>(std::lower_bound(times.begin(), times.end(), key) - times.begin()) + 1;
}

int lastRowTo(const QVector<double>& times, double key)
{
    return static_cast<int>(std::upper_bound(times.begin(), times.end(), key) - times.begin());
}

} // namespace

RowRange timeWholeRange(const QVector<double>& times)
{
    if (times.isEmpty())
        return {0, 1};
    const double first = times.first();
    const double last = times.last();
    const double margin = std::max(MinimumViewSeconds / 2, (last - first) * 0.01);
    return {first - margin, last + margin};
}

KeySpace timeSpace(const QVector<double>& times)
{
    return {timeWholeRange(times), MinimumViewSeconds};
}

bool viewStartsNewestPass(const QVector<double>& times, double lower, double gapSeconds)
{
    qsizetype r = times.size() - 1;
    if (r < 0 || times[r] < lower)
        return false;
    while (r > 0 && times[r - 1] >= lower && times[r] - times[r - 1] <= gapSeconds)
        --r;
    // Here r is the first row, or the first in view, or the first after a gap in view.
    return r == 0 || (times[r - 1] < lower && times[r] - times[r - 1] > gapSeconds);
}

RowSpan rowsInTimeView(const QVector<double>& times, const RowRange& view)
{
    const int first = firstRowFrom(times, view.lower);
    const int last = lastRowTo(times, view.upper);
    if (last < first)
        return {};
    return {first, last};
}

int rowNearTime(const QVector<double>& times, double key, const RowSpan& span)
{
    if (span.count() == 0)
        return 0;
    const int after = std::clamp(firstRowFrom(times, key), span.first, span.last);
    const int before = std::max(after - 1, span.first);
    return std::abs(times[before - 1] - key) <= std::abs(times[after - 1] - key) ? before : after;
}

RowSpan rowsUnderTime(const QVector<double>& times, const RowRange& view, int columns, double key)
{
    const RowSpan shown = rowsInTimeView(times, view);
    if (shown.count() == 0 || key < view.lower || key > view.upper)
        return {};
    if (columns <= 0 || shown.count() <= columns) {
        const int row = rowNearTime(times, key, shown);
        return {row, row};
    }
    const double width = view.size() / columns;
    const int column = std::clamp(static_cast<int>((key - view.lower) / width), 0, columns - 1);
    const double from = view.lower + column * width;
    const int first = std::max(firstRowFrom(times, from), shown.first);
    // The column ends where the next begins; the last column holds the view's end.
    const int last = std::min(column == columns - 1 ? shown.last : firstRowFrom(times, from + width) - 1, shown.last);
    if (last < first)
        return {};
    return {first, last};
}

TimeLine timeLine(const QVector<double>& times, const QVector<double>& values, const RowRange& view, int columns,
                  double gapSeconds)
{
    TimeLine line;
    const auto rows = static_cast<int>(times.size());
    if (rows == 0 || !(view.upper > view.lower))
        return line;
    const int first = std::max(firstRowFrom(times, view.lower) - 1, 1);
    const int last = std::min(lastRowTo(times, view.upper) + 1, rows);
    if (last < first)
        return line;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    double lastTime = nan;
    auto add = [&](int row, bool broken = false) {
        const double time = times[row - 1];
        if (!std::isnan(lastTime) && (broken || time - lastTime > gapSeconds)) {
            line.keys << (lastTime + time) / 2;
            line.values << nan;
        }
        line.keys << time;
        line.values << values[row - 1];
        lastTime = time;
    };
    if (columns <= 0 || last - first + 1 <= 2 * columns) {
        // Every beacon has its point: the line breaks where beacons of the pass are missing too.
        const std::vector<int> breaks = lineBreaks(times, first, last, gapSeconds);
        auto next = breaks.begin();
        for (int r = first; r <= last; ++r) {
            const bool broken = next != breaks.end() && *next == r;
            next += broken ? 1 : 0;
            add(r, broken);
        }
        return line;
    }
    // Each pixel column keeps the rows of its smallest and largest value, and the breaks between.
    const double width = view.size() / columns;
    auto columnOf = [&](int row) { return static_cast<int>(std::floor((times[row - 1] - view.lower) / width)); };
    int r = first;
    while (r <= last) {
        const int column = columnOf(r);
        int low = 0;
        int high = 0;
        int previous = r;
        for (; r <= last && columnOf(r) == column; ++r) {
            if (times[r - 1] - times[previous - 1] > gapSeconds) {
                // A gap inside one column: what came before it is drawn first.
                break;
            }
            previous = r;
            const double value = values[r - 1];
            if (std::isnan(value))
                continue;
            if (!low || value < values[low - 1])
                low = r;
            if (!high || value > values[high - 1])
                high = r;
        }
        if (!low) {
            if (r <= last && times[r - 1] - times[previous - 1] > gapSeconds)
                lastTime = times[previous - 1];
            continue;
        }
        add(std::min(low, high));
        if (low != high)
            add(std::max(low, high));
        lastTime = times[previous - 1];
    }
    return line;
}

RowRange quickTimeRange(const QVector<double>& times, QuickRange range, double gapSeconds)
{
    if (range == QuickRange::All)
        return timeWholeRange(times);
    const double last = times.last();
    double first = last;
    double before = -std::numeric_limits<double>::infinity(); // the beacon before the last pass
    switch (range) {
    case QuickRange::LastPass: {
        qsizetype r = times.size() - 1;
        while (r > 0 && times[r] - times[r - 1] <= gapSeconds)
            --r;
        first = times[r];
        if (r > 0)
            before = times[r - 1];
        break;
    }
    case QuickRange::LastDay: first = last - SecondsPerDay; break;
    case QuickRange::LastWeek: first = last - 7 * SecondsPerDay; break;
    case QuickRange::All: break;
    }
    // A long pass's margin stays short of the pass before it.
    const double margin = std::min(std::max(MinimumViewSeconds / 2, (last - first) * 0.02), (first - before) / 2);
    return {first - margin, last + margin};
}

double medianSpacing(const QVector<double>& times, const RowSpan& span, double maximum)
{
    if (span.count() < 2)
        return maximum;
    return std::min(medianGap(times, span.first, span.last), maximum);
}

AxisTicks timeTicks(const RowRange& view, double firstShown, double lastShown, int axisWidth,
                    const std::function<int(const QString&)>& labelWidth, const LocaleFormat& format)
{
    AxisTicks ticks;
    if (!(view.upper > view.lower) || axisWidth <= 0)
        return ticks;
    ticks.dated = dayOf(firstShown) != dayOf(lastShown);
    const QString widest = ticks.dated ? dateText(firstShown, format) : QStringLiteral("00:00:00");
    const int room = std::max(labelWidth(widest), labelWidth(QStringLiteral("00:00:00"))) + TickLabelPadding;
    const double fitting = std::max(1, axisWidth / room);
    double step = TickSteps[std::size(TickSteps) - 1];
    for (double candidate : TickSteps)
        if (view.size() / candidate <= fitting) {
            step = candidate;
            break;
        }
    // A step longer than the last one still keeps the labels apart.
    while (view.size() / step > fitting)
        step *= 2;
    for (double key = std::ceil(view.lower / step) * step; key <= view.upper; key += step) {
        const auto seconds = static_cast<qint64>(key);
        QString time = timeOfDayText(seconds);
        if (step >= 60)
            time.truncate(5);
        QString label = time;
        if (ticks.dated)
            label = step >= SecondsPerDay ? dateText(key, format) : dateText(key, format) + QLatin1Char('\n') + time;
        ticks.rows.append(key);
        ticks.labels.append(label);
    }
    return ticks;
}

} // namespace tavrik
