#pragma once

#include "BeaconRows.h"
#include "archive/Passes.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <array>
#include <vector>

namespace tavrik {

class Archive;
class LocaleFormat;

// One line of the pass list.
struct PassLine
{
    Pass pass;
    qint64 start = 0; // beacon times of its first and last beacon, seconds since 1970
    qint64 end = 0;
    QStringList stations;             // names of the stations that heard its beacons, first heard first
    int missing = 0;                  // beacons missing, from the spacing of the beacons' own times (PassGaps.h)
    std::vector<double> missingTimes; // when the first MissingTimesListed of them were due
    double minimum = 0;               // the charted field's smallest and largest value (NaN without any)
    double maximum = 0;
};

// The missing beacons a pass line names by their time, at most.
inline constexpr int MissingTimesListed = 12;

// The lines of passes[firstPass..] over rows (times and a field's values at index row - 1), with
// the stations named by archive (none without one) and the range of the field's values.
std::vector<PassLine> passLines(const BeaconRows& rows, const QVector<double>& times, const QVector<double>& values,
                                const std::vector<Pass>& passes, const Archive* archive, size_t firstPass = 0);

// The pass list as CSV: UTF-8, cells ended by ";", lines by CR LF; a heading, then one line per
// pass: start and end (yyyy-MM-dd HH:mm:ss, UTC), duration (H:MM:SS), beacons, stations, missing,
// and the field's minimum and maximum in the number text of the value boxes.
QByteArray passesCsvText(const std::vector<PassLine>& lines, int fieldIndex, const LocaleFormat& format);

// The cells of a pass's line as the pass list shows them and its CSV writes them: start and end
// (yyyy-MM-dd HH:mm:ss, UTC), duration, beacons, stations, missing, and the field's minimum and
// maximum in the number text of the value boxes (empty when NaN).
inline constexpr int PassColumnCount = 8;
std::array<QString, PassColumnCount> passLineCells(const PassLine& line, const LocaleFormat& format);

// When a pass's missing beacons were due, UTC: "" without any; "04:41:02, 04:41:32" for those
// listed, and "and 40 more" after them for the rest.
QString missingTimesText(const PassLine& line);

// A pass's duration as H:MM:SS.
QString durationText(qint64 seconds);

} // namespace tavrik
