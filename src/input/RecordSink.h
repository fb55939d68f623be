#pragma once

#include "LoadResult.h"

#include <QByteArray>
#include <QByteArrayView>

namespace tavrik {

class BeaconStore;
class FrameBuffer;
class LocaleFormat;
struct BeaconRecord;

// Where the readers hand over the beacons they decode: the window keeps them in its store, the
// command line writes them out. A reader asks for a record, decodes the beacon into it and gives it
// back complete, with the beacon's line of the hex dump.
class RecordSink
{
public:
    virtual ~RecordSink() = default;
    // The record the next beacon is decoded into, or nullptr when the sink takes no more beacons.
    virtual BeaconRecord* nextRecord() = 0;
    // The record nextRecord() gave is complete. hexLine is the beacon's hex dump line in Latin-1,
    // CR LF included, or empty when the reader writes none.
    virtual void recordDone(const BeaconRecord& record, QByteArrayView hexLine) = 0;
    // The whole text of a gr-satellites log about to be read: the Hexdump tab shows it as it is.
    virtual void textLogRead(const QByteArray& text) { Q_UNUSED(text); }
    // At most beacons beacons with hex lines of hexLineSize bytes may follow: room can be made once.
    virtual void expectBeacons(qsizetype beacons, qsizetype hexLineSize)
    {
        Q_UNUSED(beacons);
        Q_UNUSED(hexLineSize);
    }
};

// The window's sink: records go into the store, hex lines and log texts into the hex dump text.
class StoreSink : public RecordSink
{
public:
    StoreSink(BeaconStore& store, QByteArray& hexDumpText) : m_store(store), m_hexDumpText(hexDumpText) {}

    BeaconRecord* nextRecord() override;
    void recordDone(const BeaconRecord& record, QByteArrayView hexLine) override;
    // The log's text is shared, not copied.
    void textLogRead(const QByteArray& text) override;
    void expectBeacons(qsizetype beacons, qsizetype hexLineSize) override;

private:
    BeaconStore& m_store;
    QByteArray& m_hexDumpText;
};

// The one way a reader hands over the beacon that stands in the frame buffer with its byte k at
// position base + k: a record from the sink, decoded, named after fileName, given back with
// hexLine. Counts the beacon in result, or as dropped when the sink takes no more.
void handOverBeacon(RecordSink& sink, const FrameBuffer& buffer, int base, const LocaleFormat& format,
                    const QString& fileName, QByteArrayView hexLine, LoadResult& result);

} // namespace tavrik
