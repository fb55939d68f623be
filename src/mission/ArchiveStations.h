#pragma once

#include "StationStats.h"

#include <QByteArray>
#include <QString>

#include <map>
#include <optional>
#include <vector>

namespace tavrik {

class Archive;
struct Config;

// The stations of an archive's beacons whose own time lies in [fromTime, toTime], by ascending id,
// with their names; with withClock, the on-board clock series as well (a second read).
struct StationReport
{
    std::vector<StationStats> stations;
    std::vector<QString> names; // of stations[i]
    // Of stations[i]: its receptions by the form they came in, by name ("beacon": the 216 bytes
    // alone, "crc16", … see frameFormName()).
    std::vector<std::map<QString, qint64>> forms;
    std::vector<ClockPoint> clock;
};

// Passes split at conf.ini's PASS_GAP_MINUTES, clocks flagged beyond CLOCK_TOLERANCE_S. Nothing,
// with the archive's error, when it cannot be read.
std::optional<StationReport> readStationReport(Archive& archive, qint64 fromTime, qint64 toTime, const Config& config,
                                               bool withClock, QString& error);

// The report's stations as JSON lines (--stations), or its on-board clock, a line per pass
// (--clock), appended to text. False, with the archive's error, when it cannot be read.
bool appendStationsText(QByteArray& text, Archive& archive, qint64 fromTime, qint64 toTime, const Config& config,
                        QString& error);
bool appendClockText(QByteArray& text, Archive& archive, qint64 fromTime, qint64 toTime, const Config& config,
                     QString& error);

} // namespace tavrik
