#include "output/RecordPipeline.h"

#include "decode/BeaconDecode.h"

#include <QRandomGenerator>

#include <gtest/gtest.h>

#include <mutex>
#include <set>
#include <thread>

using namespace tavrik;

namespace {

// The text an output makes of one record: its number, name, time, a few values and its annex.
void describe(int n, const BeaconRecord& record, QByteArrayView annex, const LocaleFormat& format, QByteArray& text)
{
    text += QByteArray::number(n) + ' ' + record.fileName.toUtf8() + ' ' + record.timeText.toUtf8() + ' ' +
            record.icaoText.toLatin1() + ' ' + format.numberText(record.values[2]).toUtf8() + ' ' +
            QByteArray::number(record.values[94]) + ' ' + annex.toByteArray() + '\n';
}

// Beacons of random bytes, alternately at the KISS and the text-log position, handed over with the
// buffer changing under them, every third with an annex; returns what describe() gives for each,
// decoded on the spot.
QByteArray addBeacons(RecordPipeline& pipeline, int count, const LocaleFormat& format)
{
    QRandomGenerator random(7);
    FrameBuffer buffer;
    BeaconRecord record;
    QByteArray expected;
    for (int n = 1; n <= count; ++n) {
        for (int position = 1; position <= FrameBuffer::Size; ++position)
            buffer.set(position, static_cast<quint8>(random.bounded(256)));
        const int base = n % 2 == 0 ? 2 : 0;
        const QString file = QStringLiteral("pass-%1.kss").arg(n / 100);
        decodeBeacon(buffer, base, format, record);
        record.fileName = file;
        const QByteArray annex = n % 3 == 0 ? "heard " + QByteArray::number(n) : QByteArray();
        describe(n, record, annex, format, expected);
        pipeline.addBeacon(buffer, base, file, n, annex);
    }
    return expected;
}

} // namespace

// Several workers decode and format blocks at once; each output still gets every record once, in
// order, decoded as the reader's buffer held it, and none of that runs on the reader's thread.
TEST(RecordPipeline, EveryOutputGetsEveryRecordInOrder)
{
    const LocaleFormat format(QLocale(QLocale::German, QLocale::Germany));
    for (const int workers : {1, 2, 4}) {
        SCOPED_TRACE(workers);
        QByteArray first, second;
        std::mutex mutex;
        std::set<std::thread::id> formatThreads;
        std::vector<RecordPipeline::Output> outputs;
        outputs.push_back(
            {[&](int n, const BeaconRecord& record, QByteArrayView annex, const LocaleFormat& f, QByteArray& text) {
                 {
                     std::lock_guard lock(mutex);
                     formatThreads.insert(std::this_thread::get_id());
                 }
                 describe(n, record, annex, f, text);
             },
             [&first](const QByteArray& text) { first += text; }});
        outputs.push_back({describe, [&second](const QByteArray& text) { second += text; }});
        RecordPipeline pipeline(std::move(outputs), format, workers);
        const QByteArray expected = addBeacons(pipeline, 1000, format);
        pipeline.finish();

        EXPECT_EQ(first, expected);
        EXPECT_EQ(second, expected);
        EXPECT_FALSE(formatThreads.count(std::this_thread::get_id()));
    }
}

// A slow writer holds the reader back instead of letting blocks pile up, and a partly filled last
// block is still written.
TEST(RecordPipeline, SlowWriterAndPartialLastBlock)
{
    const LocaleFormat format;
    QByteArray written;
    std::vector<RecordPipeline::Output> outputs;
    outputs.push_back({describe, [&written](const QByteArray& text) {
                           std::this_thread::sleep_for(std::chrono::milliseconds(1));
                           written += text;
                       }});
    RecordPipeline pipeline(std::move(outputs), format);
    const QByteArray expected = addBeacons(pipeline, 64 * 20 + 5, format);
    pipeline.finish();
    EXPECT_EQ(written, expected);
}

TEST(RecordPipeline, NothingAddedFinishesCleanly)
{
    int calls = 0;
    std::vector<RecordPipeline::Output> outputs;
    outputs.push_back(
        {[&calls](int, const BeaconRecord&, QByteArrayView, const LocaleFormat&, QByteArray&) { ++calls; },
         [&calls](const QByteArray&) { ++calls; }});
    RecordPipeline pipeline(std::move(outputs), LocaleFormat());
    pipeline.finish();
    pipeline.finish();
    EXPECT_EQ(calls, 0);
}
