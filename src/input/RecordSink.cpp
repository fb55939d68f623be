/*
 * Implements the store sink and the decoding step every reader uses to hand a beacon over.
 * handOverBeacon asks the sink to take the beacon. A DecodingSink gets a record from nextRecord(),
 * decodes the frame buffer into it, names it after the reception's source and then calls
 * recordDone(). StoreSink's records go into the store and its hex lines onto the shared hex dump
 * text, while a text log's own text replaces that text.
 */
#include "RecordSink.h"

#include "decode/BeaconStore.h"

#include <algorithm>

namespace tavrik {

BeaconRecord* StoreSink::nextRecord()
{
    // A nullptr here makes takeBeacon return false, which handOverBeacon counts as dropped.
    return m_store.append();
}

void StoreSink::recordDone(const BeaconRecord& record, QByteArrayView hexLine)
{
    Q_UNUSED(record);
    m_hexDumpText += hexLine;
}

void StoreSink::textLogStarts(qint64 size)
{
    // Cleared first so that the log's text replaces the hex dump rather than following it; the
    // reserve spares regrowth as pieces arrive.
    m_hexDumpText.clear();
    m_hexDumpText.reserve(qsizetype(size));
}

void StoreSink::textLogPiece(QByteArrayView piece)
{
    m_hexDumpText.append(piece);
}

void StoreSink::expectBeacons(qsizetype beacons, qsizetype hexLineSize)
{
    // Growing a text of many megabytes line by line would copy it again and again.
    const qsizetype lines = std::min<qsizetype>(beacons, m_store.freeSlots());
    // Only beacons that find a free slot add a line, hence the bound: 20000 expected, 15000 free
    // slots, 450-byte lines reserve 6750000 bytes more.
    m_hexDumpText.reserve(m_hexDumpText.size() + lines * hexLineSize);
}

bool DecodingSink::takeBeacon(const FrameBuffer& buffer, int base, const LocaleFormat& format,
                              const Reception& reception, QByteArrayView hexLine)
{
    BeaconRecord* record = nextRecord();
    if (!record)
        return false;
    // The record is complete before recordDone sees it.
    decodeBeacon(buffer, base, format, *record);
    record->fileName = reception.source;
    recordDone(*record, hexLine);
    return true;
}

void handOverBeacon(RecordSink& sink, const FrameBuffer& buffer, int base, const LocaleFormat& format,
                    const Reception& reception, QByteArrayView hexLine, LoadResult& result)
{
    if (sink.takeBeacon(buffer, base, format, reception, hexLine))
        ++result.beacons;
    else
        ++result.dropped;
}

} // namespace tavrik
