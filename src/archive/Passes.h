#pragma once

#include <QVector>

#include <vector>

namespace tavrik {

// The gap between two beacons that ends a pass, unless conf.ini's PASS_GAP_MINUTES says otherwise.
inline constexpr int DefaultPassGapMinutes = 10;

// One pass over the ground stations: rows firstRow..lastRow (1-based), beacons closer in time than
// the gap threshold.
struct Pass
{
    int firstRow = 1;
    int lastRow = 0;
    int beacons() const { return lastRow - firstRow + 1; }
    bool operator==(const Pass&) const = default;
};

// The passes of beacon times in ascending order (row r at times[r - 1], seconds): a new pass begins
// wherever a beacon follows the one before by more than gapSeconds.
std::vector<Pass> splitPasses(const QVector<double>& times, double gapSeconds);
// Brings passes, split from times' first rows, up to all of times: the last pass may grow and new
// ones follow.
void extendPasses(std::vector<Pass>& passes, const QVector<double>& times, double gapSeconds);

// The index of the pass holding row, or -1.
int passOfRow(const std::vector<Pass>& passes, int row);

// The median of the gaps between neighbouring rows firstRow..lastRow (1-based) of times, in seconds;
// at least two rows.
double medianGap(const QVector<double>& times, int firstRow, int lastRow);

// Where Page Up and Page Down take the slider from row: the first row of the next pass (forward),
// else the first row of the pass holding row or, when row is that already, of the pass before.
// row itself when there is no such pass.
int passStepRow(const std::vector<Pass>& passes, int row, bool forward);

} // namespace tavrik
