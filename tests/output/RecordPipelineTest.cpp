#include "output/RecordPipeline.h"

#include <gtest/gtest.h>

#include <thread>

using namespace tavrik;

TEST(RecordPipeline, ConsumerSeesEveryRecordInOrderOnAnotherThread)
{
    std::vector<int> seen;
    std::vector<double> values;
    std::thread::id consumerThread;
    {
        RecordPipeline pipeline([&](int n, const BeaconRecord& record) {
            seen.push_back(n);
            values.push_back(record.values[2]);
            consumerThread = std::this_thread::get_id();
        });
        BeaconRecord record;
        for (int n = 1; n <= 1000; ++n) {
            record.values[2] = n / 4.0;
            record.timeText = QString::number(n);
            pipeline.add(n, record);
        }
        pipeline.finish();
        ASSERT_EQ(seen.size(), 1000u);
    }
    for (int n = 1; n <= 1000; ++n) {
        EXPECT_EQ(seen[size_t(n - 1)], n);
        EXPECT_EQ(values[size_t(n - 1)], n / 4.0);
    }
    EXPECT_NE(consumerThread, std::this_thread::get_id());
}

TEST(RecordPipeline, NothingAddedFinishesCleanly)
{
    int calls = 0;
    RecordPipeline pipeline([&calls](int, const BeaconRecord&) { ++calls; });
    pipeline.finish();
    pipeline.finish();
    EXPECT_EQ(calls, 0);
}
