#include "RecordPipeline.h"

#include "decode/BeaconDecode.h"

#include <algorithm>
#include <cstring>

namespace tavrik {

RecordPipeline::RecordPipeline(std::vector<Output> outputs, const LocaleFormat& format, int workers)
    : m_outputs(std::move(outputs)), m_format(format), m_filling(freshBlock()),
      // Two blocks queued per worker beside the ones in hand keep every worker busy while the
      // memory stays small when writing is slower than decoding.
      m_maxInFlight(3 * static_cast<size_t>(std::max(workers, 1)))
{
    for (int i = 0; i < std::max(workers, 1); ++i)
        m_workers.emplace_back([this] { work(); });
}

RecordPipeline::~RecordPipeline()
{
    finish();
}

std::unique_ptr<RecordPipeline::Block> RecordPipeline::freshBlock()
{
    auto block = std::make_unique<Block>();
    block->beacons.resize(BlockSize);
    return block;
}

void RecordPipeline::addBeacon(const FrameBuffer& buffer, int base, const QString& fileName, int recordNumber,
                               QByteArrayView annex)
{
    Beacon& beacon = m_filling->beacons[m_filling->count];
    // Positions outside the buffer are left out here and read as missing when decoding.
    const int first = std::max(base, 0);
    const int end = std::min(base + BeaconSize, FrameBuffer::Size + 1);
    if (first < end)
        std::memcpy(beacon.bytes.data() + (first - base), buffer.data() + first, static_cast<size_t>(end - first));
    beacon.base = base;
    beacon.number = recordNumber;
    beacon.annex.resize(0);
    if (!annex.isEmpty())
        beacon.annex.append(annex);
    // Names usually repeat from beacon to beacon; the archive's exports take turns among a few.
    const QString* name = nullptr;
    for (auto it = m_fileNames.rbegin(); it != m_fileNames.rend() && it - m_fileNames.rbegin() < 8 && !name; ++it)
        if (it->isSharedWith(fileName) || *it == fileName)
            name = &*it;
    if (!name)
        name = &m_fileNames.emplace_back(fileName);
    beacon.fileName = name;
    if (++m_filling->count == BlockSize)
        handOver();
}

void RecordPipeline::handOver()
{
    std::unique_ptr<Block> next;
    {
        std::unique_lock lock(m_mutex);
        if (m_inFlight == m_maxInFlight)
            m_roomMade.wait(lock, [this] { return m_inFlight <= m_maxInFlight / 2; });
        ++m_inFlight;
        m_filling->sequence = m_nextSequence++;
        m_queue.push_back(std::move(m_filling));
        if (!m_spare.empty()) {
            next = std::move(m_spare.back());
            m_spare.pop_back();
        }
    }
    m_workArrived.notify_one();
    m_filling = next ? std::move(next) : freshBlock();
    m_filling->count = 0;
}

void RecordPipeline::finish()
{
    if (m_workers.empty())
        return;
    if (m_filling->count > 0)
        handOver();
    {
        std::lock_guard lock(m_mutex);
        m_finished = true;
    }
    m_workArrived.notify_all();
    for (std::thread& worker : m_workers)
        worker.join();
    m_workers.clear();
}

void RecordPipeline::work()
{
    // Each worker decodes into its own buffer and records, with its own copy of the format.
    const LocaleFormat format = m_format;
    FrameBuffer buffer;
    std::vector<BeaconRecord> records(BlockSize);
    // A worker writes a block's texts before it takes the next block, so one text per output
    // serves all its blocks, and the memory it touches stays the same few pages.
    std::vector<QByteArray> texts(m_outputs.size());
    for (;;) {
        std::unique_ptr<Block> block;
        {
            std::unique_lock lock(m_mutex);
            m_workArrived.wait(lock, [this] { return !m_queue.empty() || m_finished; });
            if (m_queue.empty())
                return;
            block = std::move(m_queue.front());
            m_queue.pop_front();
        }
        for (size_t r = 0; r < block->count; ++r) {
            const Beacon& beacon = block->beacons[r];
            const int first = std::max(beacon.base, 0);
            const int end = std::min(beacon.base + BeaconSize, FrameBuffer::Size + 1);
            if (first < end)
                std::memcpy(buffer.data() + first, beacon.bytes.data() + (first - beacon.base),
                            static_cast<size_t>(end - first));
            decodeBeacon(buffer, beacon.base, format, records[r]);
            if (!records[r].fileName.isSharedWith(*beacon.fileName))
                records[r].fileName = *beacon.fileName;
        }
        for (size_t i = 0; i < m_outputs.size(); ++i) {
            texts[i].resize(0); // keeps the room of earlier blocks
            for (size_t r = 0; r < block->count; ++r)
                m_outputs[i].format(block->beacons[r].number, records[r], block->beacons[r].annex, format, texts[i]);
        }
        // The turn usually comes within microseconds: a short spin spares both workers a sleep and
        // a wake-up.
        for (int spin = 0; spin < 4000 && m_written.load(std::memory_order_acquire) != block->sequence; ++spin)
            std::this_thread::yield();
        {
            // Blocks are taken in order, so the block whose turn it is is always in some worker's
            // hands and this wait ends.
            std::unique_lock lock(m_mutex);
            m_turnPassed.wait(lock, [this, &block] { return m_written == block->sequence; });
        }
        // Only the worker whose turn it is gets here: the writes need no lock.
        for (size_t i = 0; i < m_outputs.size(); ++i)
            m_outputs[i].write(texts[i]);
        bool wakeReader = false;
        {
            std::lock_guard lock(m_mutex);
            ++m_written;
            // The reader waits until half the blocks are out, then fills them again in one go,
            // rather than waking for every block.
            wakeReader = --m_inFlight == m_maxInFlight / 2;
            m_spare.push_back(std::move(block));
        }
        m_turnPassed.notify_all();
        if (wakeReader)
            m_roomMade.notify_one();
    }
}

} // namespace tavrik
