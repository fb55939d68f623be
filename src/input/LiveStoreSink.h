#pragma once

#include "RecordSink.h"

#include <QByteArray>

namespace tavrik {

class BeaconStore;

// The window's sink for a live source, which never ends: every beacon goes into the store, and
// when the store is full the oldest record leaves it so that the newest Capacity stay. The hex dump
// text keeps about as many lines as the store. The lines added since the window last took them
// wait in newHexText().
class LiveStoreSink : public StoreSink
{
public:
    using StoreSink::StoreSink;

    // Beacons taken since construction, and how many of them have left the store again.
    int received() const { return m_received; }
    int replaced() const { return m_replaced; }
    // The hex lines added since the last call.
    QByteArray takeNewHexText();

protected:
    BeaconRecord* nextRecord() override;
    void recordDone(const BeaconRecord& record, QByteArrayView hexLine) override;

private:
    QByteArray m_newHexText;
    int m_received = 0;
    int m_replaced = 0;
};

} // namespace tavrik
