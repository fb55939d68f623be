#pragma once

#include "AlarmEngine.h"
#include "output/RecordWatch.h"

#include <QByteArray>

#include <map>
#include <utility>

namespace tavrik {

// The alarm episodes and events of a run as JSON Lines (AlarmLines), in time order: an episode at
// its start, an event at its time, lines of one time in the order the engine reported them.
//
// The engine reports an episode only when it ends, so its line may come after lines of later
// times. Lines wait here until nothing can come before them any more: until no episode the engine
// has not reported yet (open, or a run of beacons out that may open one) started earlier, and the
// run has read past their time. What waits is the lines that began during the longest open
// episode, never the beacons, so the memory does not grow with the run.
class AlarmWatch : public RecordWatch, private AlarmListener
{
public:
    AlarmWatch(const Limits& limits, double silenceHours) : m_engine(limits, silenceHours) {}

    void add(const BeaconRecord& record, QByteArray& text) override;
    void finish(QByteArray& text) override;

private:
    void episodeEnded(const AlarmEpisode& episode) override;
    void eventHappened(const MissionEvent& event) override;
    // Appends to text the waiting lines of times before until, in order.
    void release(qint64 until, QByteArray& text);

    AlarmEngine m_engine;
    std::map<std::pair<qint64, quint64>, QByteArray> m_waiting; // by time, then order of report
    quint64 m_reported = 0;
};

} // namespace tavrik
