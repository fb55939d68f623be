#pragma once

#include "archive/Passes.h"

#include <QVector>

#include <vector>

namespace tavrik {

// Where a pass lacks beacons. The satellite stamps each beacon with its own time (bytes 4-7), so
// the spacing it sends at is read from those times: a beacon heard by several stations is one
// time, however many rows it has, and a gap of 1.5 spacings or more holds a missing beacon.

// A gap between neighbouring beacons holds missing ones from this many spacings on.
inline constexpr double MissingGapSpacings = 1.5;

// The spacing of rows firstRow..lastRow (1-based) of times, in seconds: the median of the gaps
// between neighbouring distinct times. 0 with fewer than two distinct times.
double beaconSpacing(const QVector<double>& times, int firstRow, int lastRow);

// The beacons missing in a gap of `gap` seconds between two beacons sent `spacing` apart: the gap
// in spacings, rounded, less one; 0 below MissingGapSpacings spacings or without a spacing.
int missingInGap(double gap, double spacing);

struct PassGaps
{
    double spacing = 0; // beaconSpacing of the pass
    int missing = 0;    // the beacons missing in all its gaps
    // The times at which beacons were expected but none came, in seconds, ascending: the first
    // `limit` of them, spread evenly over each gap.
    std::vector<double> missingTimes;
};

// The gaps of a pass over times; its missing times up to limit.
PassGaps passGaps(const QVector<double>& times, const Pass& pass, int limit = 0);

// Where a line of rows first..last (1-based) of times breaks: the rows that follow a gap holding
// a missing beacon of its pass, or a gap longer than gapSeconds (between passes). The spacing is
// that of each pass, read from at most `reach` rows either side of first..last.
std::vector<int> lineBreaks(const QVector<double>& times, int first, int last, double gapSeconds, int reach = 4096);

} // namespace tavrik
