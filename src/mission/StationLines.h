#pragma once

#include "StationStats.h"

#include <QByteArray>
#include <QString>

#include <map>

namespace tavrik {

// One station as a JSON line, LF included (one line):
// {"station":"QX0ZZ","beacons":1200,"only_here":40,"passes":31,"first":"2018-01-04T10:21:07Z",
//  "last":"2018-02-01T09:02:11Z","untimed":0,"clock_offset_s":-0.4,"clock_offset_beacons":800,
//  "clock_spread_s":0.5,"flagged":false,"forms":{"beacon":1180,"crc16":20}}
// first and last are null for a station without a timed reception; clock_offset_s and
// clock_spread_s null when no other station shares a beacon with it. forms: its receptions by the
// form they came in.
void appendStationLine(QByteArray& text, const QString& name, const StationStats& stats,
                       const std::map<QString, qint64>& forms);

// One pass of the on-board clock as a JSON line, LF included:
// {"pass_start":"2018-01-04T10:21:07Z","beacons":58,"clock_error_s":12.5}
void appendClockLine(QByteArray& text, const ClockPoint& point);

} // namespace tavrik
