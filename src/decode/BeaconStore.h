#pragma once

#include "FieldTable.h"

#include <QString>

#include <array>
#include <vector>

namespace tavrik {

class FrameBuffer;
class LocaleFormat;

// One decoded beacon.
struct BeaconRecord
{
    QString timeText;                         // the beacon's own time (bytes 4-7) as a time text
    QString icaoText;                         // six upper-case hex digits of bytes 125-127
    std::array<double, FieldCount> values{};  // scaled values by field index; 59 is never written
    qint32 beaconTime = 0;                    // bytes 4-7: seconds since 1970
    QString fileName;                         // name of the recording it came from
};

// The decoded beacons of the last load: slots 1..Capacity, allocated once. A reset only sets the
// count to 0, so slots above the count still hold an earlier load's beacons.
class BeaconStore
{
public:
    static constexpr int Capacity = 15000;

    BeaconStore() : m_slots(Capacity + 1) {}

    int count() const { return m_count; }
    bool isFull() const { return m_count >= Capacity; }
    void reset() { m_count = 0; }

    // Slot n, 0..Capacity; slot 0 is never filled.
    const BeaconRecord& record(int n) const { return m_slots[static_cast<size_t>(n)]; }
    BeaconRecord& record(int n) { return m_slots[static_cast<size_t>(n)]; }

    // Raises the count and returns the new record's slot, or nullptr when the store is full.
    BeaconRecord* append()
    {
        if (isFull())
            return nullptr;
        return &m_slots[static_cast<size_t>(++m_count)];
    }

private:
    std::vector<BeaconRecord> m_slots;
    int m_count = 0;
};

// Decodes the beacon whose byte k stands at buffer position base + k into record: the time text,
// every field of the FieldTable in index order (field 59 excepted) and the ICAO text. A field whose
// bytes lie outside the buffer keeps the record's earlier value.
void decodeBeacon(const FrameBuffer& buffer, int base, const LocaleFormat& format, BeaconRecord& record);

} // namespace tavrik
