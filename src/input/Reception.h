#pragma once

#include "mission/FrameForms.h"

#include <QString>
#include <QtGlobal>

#include <limits>

namespace tavrik {

// When, by whom, from where and in what form a beacon was heard, as its reader knows it. Every reader fills it
// once for each beacon (the time when it reads a timestamp frame or a time line, the moment the
// bytes arrived for a live connection) and hands it to the sink with the beacon, so that no sink
// reads a clock or parses a time text of its own.
struct Reception
{
    // No time: the source tells none, or the text it gives names no real date and time.
    static constexpr qint64 NoTime = std::numeric_limits<qint64>::min();

    qint64 utcMs = NoTime;              // milliseconds since 1970-01-01 00:00:00 UTC
    QString station;                    // the station that heard it when the source names one (a SatNOGS observer);
                                        // empty: the station of the run
    QString source;                     // what it was read from, as its records name it: the file's name, the live
                                        // recording's or the server's (HOST:PORT), "SatNOGS DB"
    FrameForm form = FrameForm::Beacon; // how the frame held it: the 216 bytes alone, with a CRC, …

    bool hasTime() const { return utcMs != NoTime; }
    // The whole seconds since 1970 of the time (rounded down); only when hasTime().
    qint64 utcSeconds() const { return utcMs / 1000 - (utcMs % 1000 < 0 ? 1 : 0); }
};

} // namespace tavrik
