#include "RecordPipeline.h"

namespace tavrik {

RecordPipeline::RecordPipeline(Consumer consumer) : m_consumer(std::move(consumer)), m_worker([this] { work(); })
{
    m_filling.numbers.reserve(BlockSize);
    m_filling.records.reserve(BlockSize);
}

RecordPipeline::~RecordPipeline()
{
    finish();
}

void RecordPipeline::add(int recordNumber, const BeaconRecord& record)
{
    m_filling.numbers.push_back(recordNumber);
    m_filling.records.push_back(record);
    if (m_filling.records.size() == BlockSize)
        handOver();
}

void RecordPipeline::handOver()
{
    std::unique_lock lock(m_mutex);
    // A bounded queue keeps memory small when writing is slower than decoding.
    m_changed.wait(lock, [this] { return m_queue.size() < MaxQueuedBlocks; });
    m_queue.push_back(std::move(m_filling));
    m_filling = Block();
    if (!m_spare.empty()) {
        m_filling = std::move(m_spare.back());
        m_spare.pop_back();
    }
    m_changed.notify_all();
    lock.unlock();
    m_filling.numbers.clear();
    m_filling.records.clear();
    m_filling.numbers.reserve(BlockSize);
    m_filling.records.reserve(BlockSize);
}

void RecordPipeline::finish()
{
    if (!m_worker.joinable())
        return;
    if (!m_filling.records.empty())
        handOver();
    {
        std::lock_guard lock(m_mutex);
        m_finished = true;
    }
    m_changed.notify_all();
    m_worker.join();
}

void RecordPipeline::work()
{
    for (;;) {
        Block block;
        {
            std::unique_lock lock(m_mutex);
            m_changed.wait(lock, [this] { return !m_queue.empty() || m_finished; });
            if (m_queue.empty())
                return;
            block = std::move(m_queue.front());
            m_queue.pop_front();
        }
        m_changed.notify_all();
        for (size_t i = 0; i < block.records.size(); ++i)
            m_consumer(block.numbers[i], block.records[i]);
        std::lock_guard lock(m_mutex);
        m_spare.push_back(std::move(block));
    }
}

} // namespace tavrik
