/*
 * Collects the engine's reports as lines in a map sorted by time and then by report order. It
 * passes a line on to the output only once no report still to come can sort before it.
 */
#include "AlarmWatch.h"

#include "AlarmLines.h"
#include "decode/BeaconStore.h"

#include <limits>

namespace tavrik {

std::unique_ptr<RecordWatch> makeAlarmWatch(const WatchSettings& settings)
{
    return std::make_unique<AlarmWatch>(settings.limits, settings.silenceHours);
}

void AlarmWatch::episodeEnded(const AlarmEpisode& episode)
{
    QByteArray line;
    appendEpisodeLine(line, episode);
    // m_reported breaks ties, so lines of the same time keep the order the engine reported them
    // in.
    m_waiting.emplace(std::pair{episode.start, m_reported++}, std::move(line));
}

void AlarmWatch::eventHappened(const MissionEvent& event)
{
    QByteArray line;
    appendEventLine(line, event);
    m_waiting.emplace(std::pair{event.time, m_reported++}, std::move(line));
}

void AlarmWatch::release(qint64 until, QByteArray& text)
{
    auto it = m_waiting.begin();
    for (; it != m_waiting.end() && it->first.first < until; ++it)
        text += it->second;
    m_waiting.erase(m_waiting.begin(), it);
}

void AlarmWatch::add(const BeaconRecord& record, QByteArray& text)
{
    m_engine.add(record, *this);
    // A later beacon of the same time may still begin an episode at this time.
    const qint64 until = std::min<qint64>(m_engine.earliestUnreported().value_or(record.beaconTime), record.beaconTime);
    release(until, text);
}

void AlarmWatch::finish(QByteArray& text)
{
    m_engine.finish(*this);
    // After finish has reported everything left, every waiting line can go out.
    release(std::numeric_limits<qint64>::max(), text);
}

} // namespace tavrik
