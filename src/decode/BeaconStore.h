#pragma once

#include "BeaconDecode.h" // for the readers that fill a store: they decode into its records
#include "FieldTable.h"

#include <QString>

#include <array>
#include <vector>

namespace tavrik {

// One decoded beacon.
struct BeaconRecord
{
    QString timeText;                        // the beacon's own time (bytes 4-7) as a time text
    QString icaoText;                        // six upper-case hex digits of bytes 125-127
    std::array<double, FieldCount> values{}; // scaled values by field index; 59 is never written
    qint32 beaconTime = 0;                   // bytes 4-7: seconds since 1970
    QString fileName;                        // name of the recording it came from
};

// The decoded beacons of the last load: slots 1..Capacity, reserved once at start and never moved.
// A reset only sets the count to 0, so slots above the count still hold an earlier load's beacons.
// A slot that no load has reached yet reads as an empty record (all values 0, empty texts); its
// memory is only touched when a beacon first lands in it. Slot n is the nth oldest record: once
// appendReplacingOldest() has replaced records, slot 1 is the oldest still kept.
class BeaconStore
{
public:
    static constexpr int Capacity = 15000;

    BeaconStore() { m_slots.reserve(Capacity + 1); }

    int count() const { return m_count; }
    bool isFull() const { return m_count >= Capacity; }
    int freeSlots() const { return Capacity - m_count; }
    void reset()
    {
        m_count = 0;
        m_oldest = 0;
    }

    // Slot n, 0..Capacity; slot 0 is never filled.
    const BeaconRecord& record(int n) const
    {
        static const BeaconRecord empty;
        n = slotIndex(n);
        return n < static_cast<int>(m_slots.size()) ? m_slots[static_cast<size_t>(n)] : empty;
    }
    BeaconRecord& record(int n)
    {
        n = slotIndex(n);
        while (static_cast<int>(m_slots.size()) <= n)
            m_slots.emplace_back();
        return m_slots[static_cast<size_t>(n)];
    }

    // Raises the count and returns the new record's slot, or nullptr when the store is full.
    BeaconRecord* append()
    {
        if (isFull())
            return nullptr;
        ++m_count;
        return &record(m_count);
    }

    // As append(), but a full store makes room: its oldest record leaves, every other moves one
    // slot down, and the new record is slot Capacity. Nothing is copied: only the slot numbering
    // turns. For a source that never ends, whose newest records matter most.
    BeaconRecord* appendReplacingOldest()
    {
        if (!isFull())
            return append();
        m_oldest = (m_oldest + 1) % Capacity;
        return &record(Capacity);
    }

private:
    // Where slot n (0..Capacity) lies in m_slots.
    int slotIndex(int n) const
    {
        if (m_oldest == 0 || n < 1 || n > Capacity)
            return n;
        return (n - 1 + m_oldest) % Capacity + 1;
    }

    std::vector<BeaconRecord> m_slots; // capacity Capacity + 1, so slots never move
    int m_count = 0;
    int m_oldest = 0; // the m_slots index of slot 1, less 1
};

} // namespace tavrik
