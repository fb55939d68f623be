#pragma once

#include "decode/BeaconStore.h"

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace tavrik {

// Hands decoded records to a worker thread in blocks, so that decoding and writing the exports
// share two cores. The consumer runs on the worker, sees the records in the order they were
// added, and sees every record before finish() returns.
class RecordPipeline
{
public:
    using Consumer = std::function<void(int recordNumber, const BeaconRecord& record)>;

    explicit RecordPipeline(Consumer consumer);
    ~RecordPipeline();
    RecordPipeline(const RecordPipeline&) = delete;
    RecordPipeline& operator=(const RecordPipeline&) = delete;

    void add(int recordNumber, const BeaconRecord& record);
    // Passes on what is left and waits until the consumer has seen every record.
    void finish();

private:
    struct Block
    {
        std::vector<int> numbers;
        std::vector<BeaconRecord> records;
    };
    // Small blocks keep the memory the pipeline touches, and so its page faults, few.
    static constexpr size_t BlockSize = 64;
    static constexpr size_t MaxQueuedBlocks = 4;

    void handOver();
    void work();

    Consumer m_consumer;
    Block m_filling;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<Block> m_queue;
    std::vector<Block> m_spare; // blocks the worker is done with, reused to spare fresh memory
    bool m_finished = false;
    std::thread m_worker;
};

} // namespace tavrik
