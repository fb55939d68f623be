#include "StationStats.h"

#include <algorithm>
#include <cmath>
#include <set>

namespace tavrik {

namespace {

// The median of values, which it reorders; values must not be empty.
double median(std::vector<double>& values)
{
    const size_t half = values.size() / 2;
    std::nth_element(values.begin(), values.begin() + static_cast<qsizetype>(half), values.end());
    const double upper = values[half];
    if (values.size() % 2 == 1)
        return upper;
    return (*std::max_element(values.begin(), values.begin() + static_cast<qsizetype>(half)) + upper) / 2;
}

// The median of a histogram of values and their counts; it must not be empty.
template <typename Value> double histogramMedian(const std::map<Value, qint64>& counts)
{
    qint64 total = 0;
    for (const auto& [value, count] : counts)
        total += count;
    // The values at ranks (total - 1) / 2 and total / 2, counted from 0.
    const qint64 lowRank = (total - 1) / 2, highRank = total / 2;
    std::optional<double> low;
    qint64 seen = 0;
    for (const auto& [value, count] : counts) {
        seen += count;
        if (!low && seen > lowRank)
            low = static_cast<double>(value);
        if (seen > highRank)
            return (*low + static_cast<double>(value)) / 2;
    }
    return *low;
}

// The median absolute deviation of a histogram from its median.
double histogramSpread(const std::map<qint64, qint64>& counts, double middle)
{
    std::map<double, qint64> deviations;
    for (const auto& [value, count] : counts)
        deviations[std::abs(static_cast<double>(value) - middle)] += count;
    return histogramMedian(deviations);
}

qint64 pairBeacons(const std::map<qint64, qint64>& counts)
{
    qint64 total = 0;
    for (const auto& [value, count] : counts)
        total += count;
    return total;
}

// Seconds to milliseconds: the reception times are whole seconds, more digits tell nothing.
double roundedToMilliseconds(double seconds)
{
    return std::round(seconds * 1000) / 1000;
}

// Two stations that heard the same beacons: how many, and the median of a's clock minus b's.
struct StationPair
{
    int a, b;
    qint64 beacons;
    double difference;
    const std::map<qint64, qint64>* counts;
};

// The stations joined to first through pairs, placed one by one, each by its pair with the most
// beacons to a station placed already: their clock offsets from first's. Each placed station
// leaves unplaced and gets the spread of its offset in spreads; first gets the spread over its
// pair with the most beacons.
std::map<int, double> placeGroup(int first, const std::vector<StationPair>& pairs, std::set<int>& unplaced,
                                 std::map<int, double>& spreads)
{
    std::map<int, double> group{{first, 0.0}};
    unplaced.erase(first);
    for (;;) {
        const StationPair* best = nullptr;
        for (const StationPair& pair : pairs) {
            if ((group.count(pair.a) != 0) != (group.count(pair.b) != 0) && (!best || pair.beacons > best->beacons))
                best = &pair;
        }
        if (!best)
            break;
        // difference is a's clock minus b's.
        const bool placingA = group.count(best->a) == 0;
        const int station = placingA ? best->a : best->b;
        group[station] = placingA ? group[best->b] + best->difference : group[best->a] - best->difference;
        spreads[station] = histogramSpread(*best->counts, best->difference);
        unplaced.erase(station);
    }
    const StationPair* widest = nullptr;
    for (const StationPair& pair : pairs) {
        if ((pair.a == first || pair.b == first) && (!widest || pair.beacons > widest->beacons))
            widest = &pair;
    }
    spreads[first] = histogramSpread(*widest->counts, widest->difference);
    return group;
}

// Writes the group's offsets into offsets, moved so that the middle one (the lower of two) is 0.
void centreOffsets(const std::map<int, double>& group, std::map<int, double>& offsets)
{
    std::vector<double> values;
    for (const auto& [id, offset] : group)
        values.push_back(offset);
    std::sort(values.begin(), values.end());
    const double zero = values[(values.size() - 1) / 2];
    for (const auto& [id, offset] : group)
        offsets[id] = offset - zero;
}

} // namespace

StationTally::StationTally(double passGapSeconds, double clockToleranceSeconds)
    : m_passGap(passGapSeconds), m_tolerance(clockToleranceSeconds)
{
}

StationTally::Counts& StationTally::counts(int station)
{
    Counts& counts = m_stations[station];
    counts.stats.station = station;
    return counts;
}

void StationTally::add(qint64 beaconTime, std::span<const HeardAt> receptions)
{
    if (!m_lastBeaconTime || static_cast<double>(beaconTime - *m_lastBeaconTime) > m_passGap)
        ++m_pass;
    m_lastBeaconTime = beaconTime;

    // The beacon's stations, each once with its earliest reception time.
    m_heard.clear();
    for (const HeardAt& reception : receptions) {
        auto at = std::find_if(m_heard.begin(), m_heard.end(),
                               [&](const HeardAt& heard) { return heard.station == reception.station; });
        if (at == m_heard.end()) {
            m_heard.push_back({NoReceptionTime, reception.station});
            at = m_heard.end() - 1;
        }
        if (reception.time == NoReceptionTime) {
            ++counts(reception.station).stats.untimed;
        } else if (at->time == NoReceptionTime || reception.time < at->time) {
            at->time = reception.time;
        }
    }
    const auto timed = std::count_if(m_heard.begin(), m_heard.end(),
                                     [](const HeardAt& heard) { return heard.time != NoReceptionTime; });
    for (const HeardAt& heard : m_heard) {
        Counts& station = counts(heard.station);
        StationStats& stats = station.stats;
        ++stats.beacons;
        if (m_heard.size() == 1)
            ++stats.onlyHere;
        if (station.lastPass != m_pass) {
            station.lastPass = m_pass;
            ++stats.passes;
        }
        if (heard.time == NoReceptionTime)
            continue;
        stats.first = std::min(stats.first.value_or(heard.time), heard.time);
        stats.last = std::max(stats.last.value_or(heard.time), heard.time);
        if (timed > 1)
            ++stats.offsetBeacons;
    }
    for (const HeardAt& a : m_heard) {
        for (const HeardAt& b : m_heard) {
            if (a.station < b.station && a.time != NoReceptionTime && b.time != NoReceptionTime)
                ++m_differences[{a.station, b.station}][a.time - b.time];
        }
    }
}

std::vector<StationStats> StationTally::finish() const
{
    std::vector<StationStats> stations;
    std::map<int, size_t> indexOf;
    for (const auto& [id, counts] : m_stations) {
        indexOf[id] = stations.size();
        stations.push_back(counts.stats);
    }
    std::vector<StationPair> pairs;
    std::map<int, qint64> shared;
    for (const auto& [pair, counts] : m_differences) {
        pairs.push_back({pair.first, pair.second, pairBeacons(counts), histogramMedian(counts), &counts});
        shared[pair.first] += pairs.back().beacons;
        shared[pair.second] += pairs.back().beacons;
    }
    std::map<int, double> offsets;
    std::map<int, double> spreads;
    std::set<int> unplaced;
    for (const auto& [id, beacons] : shared)
        unplaced.insert(id);
    while (!unplaced.empty()) {
        // A group begins at the station that shares most of those not placed yet.
        const int first =
            *std::max_element(unplaced.begin(), unplaced.end(), [&](int x, int y) { return shared[x] < shared[y]; });
        centreOffsets(placeGroup(first, pairs, unplaced, spreads), offsets);
    }
    for (const auto& [id, offset] : offsets) {
        StationStats& stats = stations[indexOf[id]];
        stats.clockOffset = roundedToMilliseconds(offset);
        stats.clockSpread = roundedToMilliseconds(spreads[id]);
        stats.flagged = std::abs(offset) > m_tolerance;
    }
    return stations;
}

ClockSeries::ClockSeries(double passGapSeconds, std::map<int, double> trusted)
    : m_passGap(passGapSeconds), m_trusted(std::move(trusted))
{
}

void ClockSeries::add(qint64 beaconTime, std::span<const HeardAt> receptions)
{
    if (!m_lastBeaconTime || static_cast<double>(beaconTime - *m_lastBeaconTime) > m_passGap) {
        endPass();
        m_passStart = beaconTime;
    }
    m_lastBeaconTime = beaconTime;
    m_times.clear();
    for (const HeardAt& reception : receptions) {
        const auto trusted = m_trusted.find(reception.station);
        if (reception.time != NoReceptionTime && trusted != m_trusted.end())
            m_times.push_back(static_cast<double>(reception.time) - trusted->second);
    }
    if (!m_times.empty())
        m_passErrors.push_back(median(m_times) - static_cast<double>(beaconTime));
}

void ClockSeries::endPass()
{
    if (m_passErrors.empty())
        return;
    const auto beacons = static_cast<qint64>(m_passErrors.size());
    m_points.push_back({m_passStart, beacons, roundedToMilliseconds(median(m_passErrors))});
    m_passErrors.clear();
}

std::vector<ClockPoint> ClockSeries::finish()
{
    endPass();
    m_lastBeaconTime.reset();
    return std::exchange(m_points, {});
}

std::map<int, double> trustedStations(const std::vector<StationStats>& stations)
{
    std::map<int, double> trusted;
    for (const StationStats& stats : stations) {
        if (!stats.flagged)
            trusted[stats.station] = stats.clockOffset.value_or(0);
    }
    return trusted;
}

std::optional<double> clockDrift(std::span<const ClockPoint> points, qint64 from, qint64 to)
{
    std::vector<const ClockPoint*> inRange;
    for (const ClockPoint& point : points) {
        if (point.passStart >= from && point.passStart <= to)
            inRange.push_back(&point);
    }
    // Every pair of up to 2000 passes, evenly chosen, keeps the fit's cost bounded.
    constexpr size_t MostPasses = 2000;
    if (inRange.size() > MostPasses) {
        std::vector<const ClockPoint*> chosen;
        for (size_t i = 0; i < MostPasses; ++i)
            chosen.push_back(inRange[i * (inRange.size() - 1) / (MostPasses - 1)]);
        inRange.swap(chosen);
    }
    std::vector<double> slopes;
    for (size_t i = 0; i < inRange.size(); ++i) {
        for (size_t j = i + 1; j < inRange.size(); ++j) {
            const auto days = static_cast<double>(inRange[j]->passStart - inRange[i]->passStart) / 86400;
            if (days != 0)
                slopes.push_back((inRange[j]->clockError - inRange[i]->clockError) / days);
        }
    }
    if (slopes.empty())
        return std::nullopt;
    return median(slopes);
}

} // namespace tavrik
