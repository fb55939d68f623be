#include "LiveStoreSink.h"

#include "decode/BeaconStore.h"

#include <utility>

namespace tavrik {

namespace {

// A hex line with a reception time in front is about 670 characters: the text of a full store.
constexpr qsizetype HexTextLimit = qsizetype(BeaconStore::Capacity) * 670;

} // namespace

BeaconRecord* LiveStoreSink::nextRecord()
{
    if (m_store.isFull())
        ++m_replaced;
    return m_store.appendReplacingOldest();
}

void LiveStoreSink::recordDone(const BeaconRecord& record, QByteArrayView hexLine)
{
    Q_UNUSED(record);
    ++m_received;
    m_hexDumpText += hexLine;
    m_newHexText += hexLine;
    // Cutting only at twice the limit keeps the cost per beacon constant; the cut is after a line.
    // The new lines too: in a flood they outgrow the limit before the window takes them, and a cut
    // at the limit itself would move the whole text for every beacon.
    for (QByteArray* text : {&m_hexDumpText, &m_newHexText})
        if (text->size() > 2 * HexTextLimit) {
            const qsizetype cut = text->indexOf('\n', text->size() - HexTextLimit);
            text->remove(0, cut < 0 ? text->size() : cut + 1);
        }
}

QByteArray LiveStoreSink::takeNewHexText()
{
    return std::exchange(m_newHexText, QByteArray());
}

} // namespace tavrik
