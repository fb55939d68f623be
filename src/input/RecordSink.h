#pragma once

#include "LoadResult.h"
#include "Reception.h"

#include <QByteArray>
#include <QByteArrayView>

namespace tavrik {

class BeaconStore;
class FrameBuffer;
class LocaleFormat;
struct BeaconRecord;

// Where the readers hand over the beacons they read: the window keeps them in its store, the
// command line writes them out. A reader gives the sink each beacon as it stands in the frame
// buffer, with its reception and its line of the hex dump.
class RecordSink
{
public:
    virtual ~RecordSink() = default;
    // Takes the beacon whose byte k stands at buffer position base + k, heard as reception tells;
    // format makes its time text. hexLine is its hex dump line in Latin-1, CR LF included, or empty
    // when the reader writes none. False when the sink takes no more beacons.
    virtual bool takeBeacon(const FrameBuffer& buffer, int base, const LocaleFormat& format, const Reception& reception,
                            QByteArrayView hexLine) = 0;
    // A gr-satellites log of about size bytes is about to be read; its text follows piece by piece
    // as it is read (textLogPiece), for the Hexdump tab, which shows it as it is.
    virtual void textLogStarts(qint64 size) { Q_UNUSED(size); }
    virtual void textLogPiece(QByteArrayView piece) { Q_UNUSED(piece); }
    // At most beacons beacons with hex lines of hexLineSize bytes may follow: room can be made once.
    virtual void expectBeacons(qsizetype beacons, qsizetype hexLineSize)
    {
        Q_UNUSED(beacons);
        Q_UNUSED(hexLineSize);
    }
};

// A sink that takes each beacon decoded at once, into a record of its own choosing.
class DecodingSink : public RecordSink
{
public:
    // Decodes the beacon into nextRecord(), names it after the reception's source and gives it back.
    bool takeBeacon(const FrameBuffer& buffer, int base, const LocaleFormat& format, const Reception& reception,
                    QByteArrayView hexLine) final;

protected:
    // The record the next beacon is decoded into, or nullptr when the sink takes no more beacons.
    virtual BeaconRecord* nextRecord() = 0;
    // The record nextRecord() gave is complete.
    virtual void recordDone(const BeaconRecord& record, QByteArrayView hexLine) = 0;
};

// The window's sink: records go into the store, hex lines and log texts into the hex dump text.
class StoreSink : public DecodingSink
{
public:
    StoreSink(BeaconStore& store, QByteArray& hexDumpText) : m_store(store), m_hexDumpText(hexDumpText) {}

    // The log's text replaces the hex dump text, which is the one copy of it that is kept.
    void textLogStarts(qint64 size) override;
    void textLogPiece(QByteArrayView piece) override;
    void expectBeacons(qsizetype beacons, qsizetype hexLineSize) override;

protected:
    BeaconRecord* nextRecord() override;
    void recordDone(const BeaconRecord& record, QByteArrayView hexLine) override;

    BeaconStore& m_store;
    QByteArray& m_hexDumpText;
};

// The one way a reader hands over the beacon that stands in the frame buffer with its byte k at
// position base + k: the sink takes it with its reception and hexLine, and it counts in result as
// a beacon, or as dropped when the sink takes no more.
void handOverBeacon(RecordSink& sink, const FrameBuffer& buffer, int base, const LocaleFormat& format,
                    const Reception& reception, QByteArrayView hexLine, LoadResult& result);

} // namespace tavrik
