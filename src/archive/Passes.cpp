/*
 * Splits ascending beacon times into passes wherever two neighbouring beacons lie more than a gap
 * apart, then finds passes by row and steps between them. All rows are 1-based, with row r at
 * times[r - 1]. Each lookup relies on the passes being sorted and not overlapping, which
 * extendPasses() produces.
 */
#include "Passes.h"

#include <algorithm>
#include <cmath>

namespace tavrik {

std::vector<Pass> splitPasses(const QVector<double>& times, double gapSeconds)
{
    std::vector<Pass> passes;
    extendPasses(passes, times, gapSeconds);
    return passes;
}

void extendPasses(std::vector<Pass>& passes, const QVector<double>& times, double gapSeconds)
{
    const auto rows = static_cast<int>(times.size());
    // Starts after the last row already split, or at row 1, so only new rows are looked at; with
    // no times nothing is added.
    for (int r = passes.empty() ? 1 : passes.back().lastRow + 1; r <= rows; ++r) {
        // For example, times 0, 60 and 1000 with a gap of 600 give passes {1,2} and {3,3}.
        if (passes.empty() || times[r - 1] - times[r - 2] > gapSeconds)
            passes.push_back({r, r});
        else
            passes.back().lastRow = r;
    }
}

int passOfRow(const std::vector<Pass>& passes, int row)
{
    // Finds the first pass that ends at or after row; a row that falls between two passes gives
    // -1.
    const auto at = std::partition_point(passes.begin(), passes.end(), [&](const Pass& p) { return p.lastRow < row; });
    if (at == passes.end() || at->firstRow > row)
        return -1;
    return static_cast<int>(at - passes.begin());
}

double medianGap(const QVector<double>& times, int firstRow, int lastRow)
{
    std::vector<double> gaps;
    gaps.reserve(static_cast<size_t>(lastRow - firstRow));
    for (int r = firstRow + 1; r <= lastRow; ++r)
        gaps.push_back(times[r - 1] - times[r - 2]);
    // With an even count this takes the upper of the two middle gaps; gaps 10 and 20 give 20.
    const auto middle = gaps.begin() + static_cast<qsizetype>(gaps.size() / 2);
    std::nth_element(gaps.begin(), middle, gaps.end());
    return *middle;
}

int passStepRow(const std::vector<Pass>& passes, int row, bool forward)
{
    if (passes.empty())
        return row;
    // The pass holding row, or the last pass before it.
    const auto after =
        std::partition_point(passes.begin(), passes.end(), [&](const Pass& p) { return p.firstRow <= row; });
    if (forward)
        return after == passes.end() ? row : after->firstRow;
    if (after == passes.begin())
        return row;
    const auto current = after - 1;
    // For passes {1,5} and {6,9}, row 8 goes back to 6, row 6 goes back to 1, and row 1 stays at
    // 1.
    if (current->firstRow < row)
        return current->firstRow;
    return current == passes.begin() ? row : (current - 1)->firstRow;
}

} // namespace tavrik
