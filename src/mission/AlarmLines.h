#pragma once

#include "AlarmEngine.h"

#include <QByteArray>

namespace tavrik {

// The JSON Lines of alarms and events, one object per line, UTF-8, LF included. Field keys are
// those of the InfluxDB export (influxFieldKeys()), captions those of the field table, times the
// beacons' own in ISO 8601 UTC, numbers as the JSON export writes them (writeJsonNumber).

// {"kind":"alarm","field":"batt_voltage","caption":"Batt Voltage","severity":"red",
//  "start":"2018-01-04T10:21:07Z","end":"2018-01-04T10:24:37Z","worst":6.2,"beacons":8}
// (one line), "end":null while the episode is open.
void appendEpisodeLine(QByteArray& text, const AlarmEpisode& episode);

// {"kind":"event","event":"reboot","field":"obc_boot_count","caption":"Boot Count",
//  "time":"2018-01-04T10:21:07Z","from":1233,"to":1234}
// (one line), event one of reboot, latchup, burn, counter-reset; a silence has no field:
// {"kind":"event","event":"silence","time":"2018-01-06T08:00:00Z","hours":45.5}
void appendEventLine(QByteArray& text, const MissionEvent& event);

// The event's name in those lines.
const char* eventName(EventKind kind);

// Collects the lines of what the engine ends and finds, in the order it reports them.
class AlarmLineCollector : public AlarmListener
{
public:
    void episodeEnded(const AlarmEpisode& episode) override { appendEpisodeLine(lines, episode); }
    void eventHappened(const MissionEvent& event) override { appendEventLine(lines, event); }

    QByteArray lines; // the lines not taken yet
};

} // namespace tavrik
