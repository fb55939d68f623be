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
    if (m_hexDumpText.size() > 2 * HexTextLimit) {
        const qsizetype cut = m_hexDumpText.indexOf('\n', m_hexDumpText.size() - HexTextLimit);
        m_hexDumpText.remove(0, cut < 0 ? m_hexDumpText.size() : cut + 1);
    }
    if (m_newHexText.size() > HexTextLimit) {
        const qsizetype cut = m_newHexText.indexOf('\n', m_newHexText.size() - HexTextLimit);
        m_newHexText.remove(0, cut < 0 ? m_newHexText.size() : cut + 1);
    }
}

QByteArray LiveStoreSink::takeNewHexText()
{
    return std::exchange(m_newHexText, QByteArray());
}

} // namespace tavrik
