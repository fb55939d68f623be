#pragma once

#include <QString>

#include <functional>

namespace tavrik {

// What a reader reports after one recording.
struct LoadResult
{
    bool ok = true;       // false when the file could not be read, or gave no beacon; error then names it
    QString error;        // "<path> cannot be read", "no beacons in <path>: …", for the status line or stderr
    int beacons = 0;      // beacons decoded into the store
    int dropped = 0;      // beacons left out because the store was full
    int notBeacons = 0;   // lines of a SatNOGS DB export that held no beacon
    bool apiPage = false; // the file was a saved SatNOGS DB API page: notBeacons counts its frames
};

// How a reader fills the session.
struct ReadOptions
{
    bool addTimestamp = false; // put the reception time in front of each hex line
    QString fileName;          // the recording's name, kept with every record
    bool hexDump = true;       // append a hex line per KISS beacon to the session's hex dump
    // Told now and then how many bytes of the recording have been read.
    std::function<void(qint64 bytesRead)> progress = {};
};

} // namespace tavrik
