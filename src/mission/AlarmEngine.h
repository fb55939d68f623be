#pragma once

#include "decode/CounterFields.h"
#include "decode/FieldTable.h"
#include "settings/Limits.h"

#include <QtGlobal>

#include <array>
#include <optional>
#include <vector>

namespace tavrik {

struct BeaconRecord;

// One excursion of a field out of its limits. Times are beacons' own times (seconds since 1970,
// UTC): start is the first beacon out, end the last beacon out before the field came back (nothing
// while the episode is open). severity and worst are the highest level and the value furthest out
// among its beacons out; beacons counts them (beacons back inside, while the field hovers at a
// limit, are not counted).
struct AlarmEpisode
{
    int fieldIndex = 0;
    LimitLevel severity = LimitLevel::Normal;
    qint64 start = 0;
    std::optional<qint64> end;
    double worst = 0;
    int beacons = 0;
    bool operator==(const AlarmEpisode&) const = default;
};

// Something the beacons say happened. A counter event (Reboot, Latchup, Burn: the counter rose;
// CounterReset: it fell) has the field and its values before and after; Silence has the length of
// the gap before its beacon in hours. time is the own time of the beacon that tells it.
enum class EventKind { Reboot, Latchup, Burn, CounterReset, Silence };
struct MissionEvent
{
    EventKind kind = EventKind::Silence;
    qint64 time = 0;
    int fieldIndex = -1; // -1 for Silence
    double from = 0;
    double to = 0;
    double hours = 0; // Silence only
    bool operator==(const MissionEvent&) const = default;
};

// Where the engine reports, as things happen. episodeOpened and episodeTurnedRed are for live
// notifications; episodeEnded and eventHappened are the record of the mission, in the order they
// become final: an episode when its field has been back inside for its persistence (or, still
// open, at finish()), an event at its beacon.
class AlarmListener
{
public:
    virtual ~AlarmListener() = default;
    virtual void episodeOpened(const AlarmEpisode&) {}
    virtual void episodeTurnedRed(const AlarmEpisode&) {}
    virtual void episodeEnded(const AlarmEpisode& episode) = 0;
    virtual void eventHappened(const MissionEvent& event) = 0;
};

// Watches decoded beacons in beacon-time order from any source (a load, the archive, a live run)
// in one pass, in constant memory. An excursion opens once a field has been out of its limits for
// persistence beacons in a row (FieldLimits::persistence) and ends once it has been back inside for
// as many, so a value hovering at a limit is one episode; its severity can rise from yellow to red.
// A value that is not a number tells nothing and changes nothing. A counter that rises or falls
// between two beacons gives an event; a beacon more than silenceHours after the one before gives
// a Silence event first.
class AlarmEngine
{
public:
    AlarmEngine(const Limits& limits, double silenceHours);

    // Reports, for one beacon: episodes that end, then a silence before it, then its counter
    // events in field order; episodes opening or turning red as they do.
    void add(const BeaconRecord& record, AlarmListener& listener);
    // Reports the episodes still open (end empty), in field order, and starts afresh.
    void finish(AlarmListener& listener);
    // The earliest start of an episode not reported yet: one open, or a run of beacons out that
    // may open one. Nothing the engine reports later starts before it; empty when there is none.
    std::optional<qint64> earliestUnreported() const;
    // The episodes open now, as they stand, in field order.
    std::vector<AlarmEpisode> openEpisodes() const;

private:
    struct FieldState
    {
        int fieldIndex = 0;
        FieldLimits limits{};
        AlarmEpisode episode; // the open episode, or the run of beacons out that may open one
        bool open = false;    // episode has been opened
        int runOut = 0;       // beacons out in a row, before the episode opened
        int runInside = 0;    // beacons back inside in a row, while it is open
        qint64 lastOut = 0;   // the time of the last beacon out
    };
    void watchField(FieldState& state, qint64 time, double value, AlarmListener& listener);

    std::vector<FieldState> m_fields; // the fields that have limits
    std::array<double, CounterFields.size()> m_counters{};
    double m_silenceSeconds;
    std::optional<qint64> m_lastTime;
};

} // namespace tavrik
