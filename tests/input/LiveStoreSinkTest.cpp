#include "input/LiveStoreSink.h"

#include "../QtPrinters.h"
#include "../TestBeacons.h"
#include "input/KissReader.h"
#include "input/ReaderState.h"

#include <gtest/gtest.h>

using namespace tavrik;

// Beacons whose byte 4-7 (the beacon time) number them 1, 2, 3, …
static QByteArray numberedFrames(int first, int count)
{
    QByteArray out;
    for (int n = first; n < first + count; ++n)
        out += test::kissFrame(
            test::beacon({{4, quint8(n >> 24)}, {5, quint8(n >> 16)}, {6, quint8(n >> 8)}, {7, quint8(n)}}));
    return out;
}

TEST(LiveStoreSinkTest, AFullStoreKeepsTheNewestInOrder)
{
    ReaderState session(QLocale::c());
    LiveStoreSink sink(session.store, session.hexDumpText);
    ReadOptions options;
    const int total = BeaconStore::Capacity + 7;
    readKiss(numberedFrames(1, total), session, sink, options);

    EXPECT_EQ(session.store.count(), BeaconStore::Capacity);
    EXPECT_EQ(sink.received(), total);
    EXPECT_EQ(sink.replaced(), 7);
    // Slot n is still the nth oldest: beacon 8 first, the last beacon in the last slot.
    for (int slot : {1, 2, BeaconStore::Capacity - 1, BeaconStore::Capacity})
        EXPECT_EQ(session.store.record(slot).beaconTime, slot + 7) << slot;
    EXPECT_EQ(session.store.record(0).beaconTime, 0);
    EXPECT_EQ(sink.takeNewHexText().count('\n'), total);
    EXPECT_TRUE(sink.takeNewHexText().isEmpty());

    // A new load starts at slot 1 in the numbering of the first.
    session.store.reset();
    readKiss(numberedFrames(100, 2), session, options);
    EXPECT_EQ(session.store.record(1).beaconTime, 100);
    EXPECT_EQ(session.store.record(2).beaconTime, 101);
}
