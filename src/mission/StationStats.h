#pragma once

#include <QtGlobal>

#include <map>
#include <optional>
#include <span>
#include <utility>
#include <vector>

namespace tavrik {

// One time a beacon was heard: seconds since 1970 (UTC) by the station's clock, or NoReceptionTime
// when its source gave none; station is an id (the archive's station id).
inline constexpr qint64 NoReceptionTime = 0;
struct HeardAt
{
    qint64 time;
    int station;
};

// What one station heard over the beacons given. Times are the station's own reception times.
// clockOffset is how far its clock runs ahead of the consensus of the stations (seconds; negative:
// behind), from the beacons it heard with a time that other stations heard with a time too
// (offsetBeacons of them), with the spread of those differences; nothing when it shares no such
// beacon. flagged: |clockOffset| is above the tolerance.
struct StationStats
{
    int station = 0;
    qint64 beacons = 0;  // beacons it heard
    qint64 onlyHere = 0; // beacons no other station heard
    qint64 passes = 0;   // passes in which it heard a beacon
    std::optional<qint64> first, last;
    qint64 untimed = 0; // its receptions without a time
    std::optional<double> clockOffset;
    qint64 offsetBeacons = 0;
    std::optional<double> clockSpread;
    bool flagged = false;
};

// Counts, beacon by beacon in beacon-time order, who heard what; a beacon more than passGapSeconds
// after the one before begins a new pass. Keeps per station a few counts and, per pair of stations,
// how often each difference of whole seconds between their reception times occurred.
//
// The clock offsets: for every pair of stations the median difference of their reception times over
// the beacons both heard; the stations that share beacons are then placed one by one, each through
// the pair with the most shared beacons to a station already placed, starting from the station that
// shares most; and the zero is set so that the median station (the lower of the two middle ones for
// an even count) is 0. A station's clock thus rests on its own pairs only: one station 120 s off
// moves no other. The spread is the median absolute deviation of the differences over the pair it
// was placed through. Stations that share no beacon with each other are offset in separate groups.
class StationTally
{
public:
    StationTally(double passGapSeconds, double clockToleranceSeconds);

    // One beacon, by its own time, and its receptions.
    void add(qint64 beaconTime, std::span<const HeardAt> receptions);
    // Every station heard, by ascending id.
    std::vector<StationStats> finish() const;

private:
    struct Counts
    {
        StationStats stats;
        qint64 lastPass = -1;
    };
    Counts& counts(int station);

    double m_passGap;
    double m_tolerance;
    std::map<int, Counts> m_stations;
    // Per pair (lower id, higher id): the count of each difference lower's time minus higher's.
    std::map<std::pair<int, int>, std::map<qint64, qint64>> m_differences;
    qint64 m_pass = -1;
    std::optional<qint64> m_lastBeaconTime;
    std::vector<HeardAt> m_heard; // the beacon's stations, each with its earliest time
};

// The on-board clock over one pass: the consensus reception time minus the beacon's own time, in
// seconds (positive: the satellite's clock is behind), the median over the pass's beacons that a
// station within tolerance heard with a time. passStart is the own time of the pass's first beacon.
struct ClockPoint
{
    qint64 passStart = 0;
    qint64 beacons = 0;
    double clockError = 0;
    bool operator==(const ClockPoint&) const = default;
};

// The on-board clock series, beacon by beacon in beacon-time order, a second time over the beacons
// whose stations were counted. Only stations in trusted take part, each reception time corrected
// by its station's offset; a beacon's consensus is the median over its stations. A pass that no
// trusted station heard with a time gives no point.
class ClockSeries
{
public:
    // trusted: station id and clock offset (0 when unknown).
    ClockSeries(double passGapSeconds, std::map<int, double> trusted);
    void add(qint64 beaconTime, std::span<const HeardAt> receptions);
    // The points of the passes, the last one included.
    std::vector<ClockPoint> finish();

private:
    void endPass();

    double m_passGap;
    std::map<int, double> m_trusted;
    std::optional<qint64> m_lastBeaconTime;
    qint64 m_passStart = 0;
    std::vector<double> m_passErrors; // one per beacon of the pass
    std::vector<double> m_times;      // the corrected reception times of one beacon
    std::vector<ClockPoint> m_points;
};

// The stations that take part in the on-board clock: those not flagged, with their offsets (0 for
// a station without one).
std::map<int, double> trustedStations(const std::vector<StationStats>& stations);

// The drift of the on-board clock error over the passes that start in [from, to]: seconds per day,
// from a Theil-Sen fit (the median of the slopes between pairs of passes), robust to a few passes
// far off. Nothing for fewer than two passes at different times.
std::optional<double> clockDrift(std::span<const ClockPoint> points, qint64 from, qint64 to);

} // namespace tavrik
