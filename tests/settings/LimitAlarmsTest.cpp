#include "settings/LimitAlarms.h"

#include "decode/BeaconStore.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace tavrik;

namespace {

constexpr int Voltage = 24; // Batt Voltage
constexpr int Temperature = 2;

BeaconRecord record(qint64 time, double voltage, double temperature = 20)
{
    BeaconRecord r;
    r.beaconTime = static_cast<qint32>(time);
    r.values[Voltage] = voltage;
    r.values[Temperature] = temperature;
    return r;
}

} // namespace

TEST(LimitAlarms, AValueOutsideRaisesOnceUntilItIsBackInside)
{
    Limits limits;
    limits.set(Voltage, {7.0, 7.4, 8.6, 8.8});
    LimitWatch watch;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Step
    {
        double voltage;
        int alarms;       // raised by this beacon
        LimitLevel level; // of the alarm raised
        double limit;     // that it crossed
    };
    const Step steps[] = {
        {8.0, 0, {}, 0},                   // inside
        {8.7, 1, LimitLevel::Yellow, 8.6}, // leaves: raised
        {8.65, 0, {}, 0},                  // still out: nothing more
        {nan, 0, {}, 0},                   // tells nothing
        {8.9, 1, LimitLevel::Red, 8.8},    // from yellow to red: raised again
        {8.7, 0, {}, 0},                   // back to yellow: nothing
        {8.0, 0, {}, 0},                   // back inside
        {6.9, 1, LimitLevel::Red, 7.0},    // the low side, red at once
        {7.2, 0, {}, 0},
    };
    qint64 time = 1000;
    for (const Step& step : steps) {
        const std::vector<LimitAlarm> alarms = watch.check(limits, record(++time, step.voltage));
        ASSERT_EQ(static_cast<int>(alarms.size()), step.alarms) << "voltage " << step.voltage;
        if (step.alarms == 1) {
            EXPECT_EQ(alarms[0].fieldIndex, Voltage);
            EXPECT_EQ(alarms[0].beaconTime, time);
            EXPECT_EQ(alarms[0].value, step.voltage);
            EXPECT_EQ(alarms[0].level, step.level) << "voltage " << step.voltage;
            EXPECT_EQ(alarms[0].limit, step.limit) << "voltage " << step.voltage;
        }
    }
}

TEST(LimitAlarms, FieldsAreWatchedApartAndOnlyWithLimits)
{
    Limits limits;
    limits.set(Voltage, {7.0, 7.4, 8.6, 8.8});
    limits.set(Temperature, {-30, -10, 45, 60});
    LimitWatch watch;
    // The voltage leaves first; the temperature leaving later raises its own alarm.
    EXPECT_EQ(watch.check(limits, record(1, 9.0, 20)).size(), 1u);
    const std::vector<LimitAlarm> alarms = watch.check(limits, record(2, 9.0, 50));
    ASSERT_EQ(alarms.size(), 1u);
    EXPECT_EQ(alarms[0].fieldIndex, Temperature);
    EXPECT_EQ(alarms[0].limit, 45);
    // A fresh start raises what is out again; a field without limits never raises.
    watch.reset();
    EXPECT_EQ(watch.check(limits, record(3, 9.0, 50)).size(), 2u);
    EXPECT_TRUE(LimitWatch().check(Limits(), record(4, 1e9, 1e9)).empty());
}
