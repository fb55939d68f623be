#pragma once

#include <QString>

namespace tavrik {

// What a reader reports after one recording.
struct LoadResult
{
    bool ok = true;     // false when the file could not be read; error then names it
    QString error;      // "<path> cannot be read", for the status line or stderr
    int beacons = 0;    // beacons decoded into the store
    int dropped = 0;    // beacons left out because the store was full
    int notBeacons = 0; // lines of a SatNOGS DB export that held no beacon
};

// How a reader fills the session.
struct ReadOptions
{
    bool addTimestamp = false; // put the reception time in front of each hex line
    QString fileName;          // the recording's name, kept with every record
    bool hexDump = true;       // append a hex line per KISS beacon to the session's hex dump
};

} // namespace tavrik
