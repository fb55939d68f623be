#pragma once

#include "settings/Limits.h"

#include <QByteArray>

#include <memory>

namespace tavrik {

struct BeaconRecord;

// An export that looks over the whole run instead of writing a line per beacon: it sees every
// record once, in the order the run reads them (beacon-time order for the mission archive), and
// writes what it finds as it becomes final. It keeps its state between records, so a run gives each
// one its own watch.
class RecordWatch
{
public:
    virtual ~RecordWatch() = default;
    // Takes the next record; appends to text what is final now.
    virtual void add(const BeaconRecord& record, QByteArray& text) = 0;
    // There are no more records: appends the rest.
    virtual void finish(QByteArray& text) = 0;
};

// What a watch is made with: the limits the window uses and SILENCE_HOURS of conf.ini.
struct WatchSettings
{
    Limits limits;
    double silenceHours = 24;
};

using WatchMaker = std::unique_ptr<RecordWatch> (*)(const WatchSettings& settings);

// The watch of --alarms: the alarm episodes and events of the run as JSON Lines, in time order.
// It is made in src/mission (AlarmWatch), whose engines stand on the exports' formatters.
std::unique_ptr<RecordWatch> makeAlarmWatch(const WatchSettings& settings);

} // namespace tavrik
