#include "RecordSink.h"

#include "decode/BeaconStore.h"

namespace tavrik {

BeaconRecord* StoreSink::nextRecord()
{
    return m_store.append();
}

void StoreSink::recordDone(const BeaconRecord& record, QByteArrayView hexLine)
{
    Q_UNUSED(record);
    m_hexDumpText += hexLine;
}

void StoreSink::textLogRead(const QByteArray& text)
{
    m_hexDumpText = text;
}

void handOverBeacon(RecordSink& sink, const FrameBuffer& buffer, int base, const LocaleFormat& format,
                    const QString& fileName, QByteArrayView hexLine, LoadResult& result)
{
    BeaconRecord* record = sink.nextRecord();
    if (!record) {
        ++result.dropped;
        return;
    }
    decodeBeacon(buffer, base, format, *record);
    record->fileName = fileName;
    sink.recordDone(*record, hexLine);
    ++result.beacons;
}

} // namespace tavrik
