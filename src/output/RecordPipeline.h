#pragma once

#include "decode/BeaconStore.h"
#include "decode/FrameBuffer.h"
#include "decode/LocaleFormat.h"

#include <QByteArray>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace tavrik {

// Turns beacons into the texts of the exports on worker threads, while the reader goes on
// reading. The reader hands over each beacon's bytes, a quarter of what its record takes; each
// worker decodes and formats whole blocks of beacons, several blocks at once, and every output's
// text reaches its writer in the order the beacons were added.
class RecordPipeline
{
public:
    struct Output
    {
        // Appends the text of one record; annex is what addBeacon() was given with it. Runs on
        // several workers at once, each with its own copy of the format: it may only read what
        // they share.
        std::function<void(int recordNumber, const BeaconRecord& record, QByteArrayView annex,
                           const LocaleFormat& format, QByteArray& text)>
            format;
        // Takes the text of the next records in order, one call at a time.
        std::function<void(const QByteArray& text)> write;
    };

    RecordPipeline(std::vector<Output> outputs, const LocaleFormat& format, int workers = 2);
    ~RecordPipeline();
    RecordPipeline(const RecordPipeline&) = delete;
    RecordPipeline& operator=(const RecordPipeline&) = delete;

    // Takes the beacon whose byte k stands at buffer position base + k; its record is named after
    // fileName and numbered recordNumber, and decodes as decodeBeacon() would decode it from the
    // buffer now (a field with a byte outside the buffer, which no reader leaves, keeps the value
    // of an earlier record of the same worker). annex travels with it to the outputs' format.
    void addBeacon(const FrameBuffer& buffer, int base, const QString& fileName, int recordNumber,
                   QByteArrayView annex = {});
    // Passes on what is left and waits until every record has been formatted and written.
    void finish();

private:
    struct Beacon
    {
        std::array<quint8, BeaconSize> bytes; // byte k from buffer position base + k
        int base = 0;
        int number = 0;
        const QString* fileName = nullptr; // one of m_fileNames
        QByteArray annex;                  // its room kept from block to block
    };
    struct Block
    {
        std::vector<Beacon> beacons; // BlockSize of them, reused from block to block
        size_t count = 0;
        std::uint64_t sequence = 0;
    };
    // Small blocks keep the memory the pipeline touches, and so its page faults, few.
    static constexpr size_t BlockSize = 64;

    void handOver();
    void work();
    std::unique_ptr<Block> freshBlock();

    std::vector<Output> m_outputs;
    const LocaleFormat m_format;
    std::unique_ptr<Block> m_filling;
    // The names of the files read so far. A beacon points to its name: copying the name's shared
    // text for every beacon would make the threads fight over its reference count.
    std::deque<QString> m_fileNames;
    std::mutex m_mutex;
    std::condition_variable m_workArrived;       // for workers waiting for a block
    std::condition_variable m_turnPassed;        // for workers waiting to write
    std::condition_variable m_roomMade;          // for the reader waiting for room
    std::deque<std::unique_ptr<Block>> m_queue;  // blocks waiting for a worker
    std::vector<std::unique_ptr<Block>> m_spare; // blocks written out, ready for reuse
    size_t m_inFlight = 0;                       // blocks handed over and not yet written
    size_t m_maxInFlight;
    std::uint64_t m_nextSequence = 0;
    std::atomic<std::uint64_t> m_written = 0; // the sequence of the block whose turn it is to be written
    bool m_finished = false;
    std::vector<std::thread> m_workers;
};

} // namespace tavrik
