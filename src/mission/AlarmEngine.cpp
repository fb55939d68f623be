/*
 * Turns a stream of decoded beacons into alarm episodes and mission events. For each field with
 * limits, add calls watchField, which keeps that field's state: the pending or open episode and
 * its runs of beacons out and back inside. watchField folds each beacon out into the episode
 * through takeBeaconOut. add then compares the beacon's time with the previous beacon's to find
 * silences, and its counter fields with their last values. finish closes every field and forgets
 * the last time, so the next beacon starts a fresh comparison.
 */
#include "AlarmEngine.h"

#include "decode/BeaconStore.h"

#include <cmath>

namespace tavrik {

namespace {

// How far value lies outside the band of normal values.
double distanceOut(const FieldLimits& limits, double value)
{
    // Positive when value lies outside and negative inside: with yellowLow 10 and yellowHigh 20, a
    // value of 25 gives 5 and a value of 7 gives 3.
    return std::max(limits.yellowLow - value, value - limits.yellowHigh);
}

// Takes a beacon out of limits into the episode: its count, its end, its worst value.
void takeBeaconOut(AlarmEpisode& episode, const FieldLimits& limits, LimitLevel level, double value)
{
    // The first beacon sets severity and worst. A later beacon replaces them only at a level that
    // ranks higher in the enum order, or at the same level further out: at one level, 25 replaces
    // 22 but 21 does not.
    if (episode.beacons == 0 || level > episode.severity ||
        (level == episode.severity && distanceOut(limits, value) > distanceOut(limits, episode.worst))) {
        episode.severity = level;
        episode.worst = value;
    }
    ++episode.beacons;
}

EventKind counterEvent(CounterKind kind)
{
    switch (kind) {
    case CounterKind::Reboot: return EventKind::Reboot;
    case CounterKind::Latchup: return EventKind::Latchup;
    case CounterKind::Burn: return EventKind::Burn;
    }
    // Reached only for a value outside the listed kinds.
    return EventKind::Reboot;
}

} // namespace

AlarmEngine::AlarmEngine(const Limits& limits, double silenceHours) : m_silenceSeconds(silenceHours * 3600)
{
    for (int field = 0; field < FieldCount; ++field) {
        if (const std::optional<FieldLimits>& fieldLimits = limits.field(field)) {
            FieldState state;
            state.fieldIndex = field;
            state.limits = *fieldLimits;
            // A persistence below 1 is raised to 1, so then a single beacon out opens an episode
            // and a single beacon back inside ends it.
            state.limits.persistence = std::max(state.limits.persistence, 1);
            m_fields.push_back(state);
        }
    }
}

void AlarmEngine::watchField(FieldState& state, qint64 time, double value, AlarmListener& listener)
{
    const LimitLevel level = limitLevel(state.limits, value);
    AlarmEpisode& episode = state.episode;
    if (level == LimitLevel::Normal) {
        // A normal beacon breaks a run out that has not yet opened an episode; the next beacon out
        // overwrites what that run left in the episode.
        if (!state.open) {
            state.runOut = 0;
        } else if (++state.runInside >= state.limits.persistence) {
            // The end is the last beacon out, not this beacon back inside: with persistence 3, out
            // at 100 and back inside at 110, 120 and 130, the episode ends at the 130 beacon with
            // end 100.
            episode.end = state.lastOut;
            listener.episodeEnded(episode);
            state.open = false;
            state.runOut = 0;
        }
        return;
    }
    if (state.open) {
        const LimitLevel before = episode.severity;
        takeBeaconOut(episode, state.limits, level, value);
        state.lastOut = time;
        // Any beacon out restarts the count back inside, which keeps a value hovering at a limit
        // in one episode.
        state.runInside = 0;
        // Only the change to red is reported, at most once per episode.
        if (before != LimitLevel::Red && episode.severity == LimitLevel::Red)
            listener.episodeTurnedRed(episode);
        return;
    }
    // A new run starts a fresh episode at this beacon's time: with persistence 3, beacons out at
    // 10, 20 and 30 open it at the third, with start 10 and beacons 3.
    if (state.runOut == 0)
        episode = AlarmEpisode{state.fieldIndex, level, time, std::nullopt, value, 0};
    takeBeaconOut(episode, state.limits, level, value);
    state.lastOut = time;
    if (++state.runOut >= state.limits.persistence) {
        state.open = true;
        state.runInside = 0;
        listener.episodeOpened(episode);
    }
}

void AlarmEngine::add(const BeaconRecord& record, AlarmListener& listener)
{
    const qint64 time = record.beaconTime;
    for (FieldState& state : m_fields) {
        const double value = record.values[static_cast<size_t>(state.fieldIndex)];
        // A NaN value skips the field entirely, neither extending nor breaking its runs.
        if (!std::isnan(value))
            watchField(state, time, value, listener);
    }
    // Only a forward gap longer than the limit counts; the first beacon, and the first after
    // finish(), has no earlier time to compare with.
    if (m_lastTime && time - *m_lastTime > m_silenceSeconds) {
        // Hours to two decimals: a gap is known to the second, its text need not be longer.
        const double hours = std::round(static_cast<double>(time - *m_lastTime) / 36) / 100;
        listener.eventHappened({EventKind::Silence, time, -1, 0, 0, hours});
    }
    for (size_t i = 0; i < CounterFields.size(); ++i) {
        const CounterField& counter = CounterFields[i];
        const double stored = record.values[static_cast<size_t>(counter.fieldIndex)];
        // Only the countedBits of the stored value are compared; a NaN stays NaN.
        const double value = std::isnan(stored) ? stored : double(int(stored) & counter.countedBits);
        const double before = m_counters[i];
        m_counters[i] = value;
        // The value is stored even for the first beacon, which only primes the comparison.
        if (!m_lastTime || value == before)
            continue;
        // A rise gives the counter's own kind of event; a fall gives CounterReset.
        const EventKind kind = value > before ? counterEvent(counter.kind) : EventKind::CounterReset;
        listener.eventHappened({kind, time, counter.fieldIndex, before, value, 0});
    }
    m_lastTime = time;
}

std::optional<qint64> AlarmEngine::earliestUnreported() const
{
    std::optional<qint64> earliest;
    // A run out that has not opened an episode yet also counts, since it may still open one with
    // that start.
    for (const FieldState& state : m_fields)
        if ((state.open || state.runOut > 0) && (!earliest || state.episode.start < *earliest))
            earliest = state.episode.start;
    return earliest;
}

std::vector<AlarmEpisode> AlarmEngine::openEpisodes() const
{
    std::vector<AlarmEpisode> open;
    for (const FieldState& state : m_fields)
        if (state.open)
            open.push_back(state.episode);
    return open;
}

void AlarmEngine::finish(AlarmListener& listener)
{
    for (FieldState& state : m_fields) {
        // An open episode is reported with its end still empty, as watchField left it when the run
        // began.
        if (state.open)
            listener.episodeEnded(state.episode);
        state.open = false;
        state.runOut = 0;
    }
    // Counter values are kept, but with no last time the next add reports no silence and no
    // counter event.
    m_lastTime.reset();
}

} // namespace tavrik
