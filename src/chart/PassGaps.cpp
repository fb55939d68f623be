/*
 * Finds where beacons are missing from their own send times. beaconSpacing takes the median
 * positive gap of a row range. missingInGap counts the beacons that would fit into a larger gap.
 * passGaps applies both to one pass, and lineBreaks to the rows a line draws. lineBreaks finds the
 * passes itself by joining rows whose gap is at most gapSeconds.
 */
#include "PassGaps.h"

#include <algorithm>
#include <cmath>

namespace tavrik {

double beaconSpacing(const QVector<double>& times, int firstRow, int lastRow)
{
    // Zero and negative gaps are skipped, so rows repeating one beacon time (heard by several
    // stations) do not pull the median down.
    std::vector<double> gaps;
    gaps.reserve(static_cast<size_t>(std::max(0, lastRow - firstRow)));
    for (int r = firstRow + 1; r <= lastRow; ++r)
        if (const double gap = times[r - 1] - times[r - 2]; gap > 0)
            gaps.push_back(gap);
    if (gaps.empty())
        return 0;
    // For an even count this is the upper median: gaps 10, 20, 30, 40 give 30. nth_element only
    // reorders the local copy.
    const auto middle = gaps.begin() + static_cast<qsizetype>(gaps.size() / 2);
    std::nth_element(gaps.begin(), middle, gaps.end());
    return *middle;
}

int missingInGap(double gap, double spacing)
{
    // The negated tests also give 0 for a NaN gap or spacing. With spacing 10, a gap of 14 gives
    // 0, 15 gives llround(1.5) - 1 = 1, and 30 gives 2.
    if (!(spacing > 0) || !(gap >= MissingGapSpacings * spacing))
        return 0;
    return static_cast<int>(std::llround(gap / spacing)) - 1;
}

PassGaps passGaps(const QVector<double>& times, const Pass& pass, int limit)
{
    PassGaps gaps;
    gaps.spacing = beaconSpacing(times, pass.firstRow, pass.lastRow);
    for (int r = pass.firstRow + 1; r <= pass.lastRow; ++r) {
        const double from = times[r - 2];
        const double gap = times[r - 1] - from;
        const int missing = missingInGap(gap, gaps.spacing);
        // Missing beacons are spread evenly over the gap: a gap of 30 from time 100 with 2 missing
        // lists 110 and 120. Listing stops at limit, while missing keeps counting all of them.
        for (int k = 1; k <= missing && int(gaps.missingTimes.size()) < limit; ++k)
            gaps.missingTimes.push_back(std::round(from + gap * k / (missing + 1)));
        gaps.missing += missing;
    }
    return gaps;
}

std::vector<int> lineBreaks(const QVector<double>& times, int first, int last, double gapSeconds, int reach)
{
    std::vector<int> breaks;
    const auto rows = static_cast<int>(times.size());
    first = std::max(first, 1);
    last = std::min(last, rows);
    if (last <= first)
        return breaks;
    // Rows r-1 and r belong to one pass when their gap is at most gapSeconds.
    auto joined = [&](int r) { return times[r - 1] - times[r - 2] <= gapSeconds; };
    // The passes around first..last, as far as reach.
    int from = first;
    // Walks outward at most reach rows on each side, to the edges of the passes that first..last
    // cuts. This way each pass's spacing is read from rows beyond the view as well.
    while (from > 1 && first - from < reach && joined(from))
        --from;
    int to = last;
    while (to < rows && to - last < reach && joined(to + 1))
        ++to;
    for (int passFirst = from; passFirst <= to;) {
        int passLast = passFirst;
        while (passLast < to && joined(passLast + 1))
            ++passLast;
        const double spacing = beaconSpacing(times, passFirst, passLast);
        // A pass starting after first and within the view breaks the line at its first row. Inside
        // a pass, the line breaks at a row that follows a gap holding a missing beacon.
        if (passFirst > first && passFirst <= last)
            breaks.push_back(passFirst);
        for (int r = std::max(passFirst + 1, first + 1); r <= std::min(passLast, last); ++r)
            if (missingInGap(times[r - 1] - times[r - 2], spacing) > 0)
                breaks.push_back(r);
        passFirst = passLast + 1;
    }
    return breaks;
}

} // namespace tavrik
