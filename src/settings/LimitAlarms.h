#pragma once

#include "Limits.h"

#include <QtGlobal>

#include <array>
#include <vector>

namespace tavrik {

struct BeaconRecord;

// A value that left its limits: the beacon's time (seconds since 1970, UTC), the field, its value
// and the limit it crossed (the red one when it is red).
struct LimitAlarm
{
    qint64 beaconTime = 0;
    int fieldIndex = 0;
    double value = 0;
    double limit = 0;
    LimitLevel level = LimitLevel::Normal;
};

// The limit that value crosses, for a value that is outside limits at level (Yellow or Red).
double crossedLimit(const FieldLimits& limits, double value, LimitLevel level);

// Watches the beacons as they arrive and raises an alarm when a value leaves its limits, once
// until it is back inside: a value that stays out raises nothing more, unless it goes from yellow
// to red. A value that is not a number tells nothing and changes nothing.
class LimitWatch
{
public:
    // The alarms that record raises, in field order.
    std::vector<LimitAlarm> check(const Limits& limits, const BeaconRecord& record);
    // Forgets which values are out, as for a fresh start.
    void reset() { m_raised.fill(LimitLevel::Normal); }

private:
    // The highest level raised for each field since it was last inside its limits.
    std::array<LimitLevel, FieldCount> m_raised{};
};

} // namespace tavrik
