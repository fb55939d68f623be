/*
 * Raises limit alarms only when a field's level rises. LimitWatch remembers, for each field, the
 * highest level already raised. crossedLimit picks which bound each alarm reports.
 */
#include "LimitAlarms.h"

#include "decode/BeaconStore.h"

#include <cmath>

namespace tavrik {

double crossedLimit(const FieldLimits& limits, double value, LimitLevel level)
{
    const bool red = level == LimitLevel::Red;
    // A value below the low bound of its level reports that low bound; any other value reports the
    // high one. For example, yellow limits 10 to 20 and a value of 25 give 20.
    if (value < (red ? limits.redLow : limits.yellowLow))
        return red ? limits.redLow : limits.yellowLow;
    return red ? limits.redHigh : limits.yellowHigh;
}

std::vector<LimitAlarm> LimitWatch::check(const Limits& limits, const BeaconRecord& record)
{
    std::vector<LimitAlarm> alarms;
    for (int field = 0; field < FieldCount; ++field) {
        const std::optional<FieldLimits>& fieldLimits = limits.field(field);
        const double value = record.values[static_cast<size_t>(field)];
        if (!fieldLimits || std::isnan(value))
            continue;
        LimitLevel& raised = m_raised[static_cast<size_t>(field)];
        const LimitLevel level = limitLevel(*fieldLimits, value);
        if (level > raised)
            alarms.push_back({record.beaconTime, field, value, crossedLimit(*fieldLimits, value, level), level});
        // Back inside, the next excursion raises again; from red to yellow, only red raises again.
        raised = level == LimitLevel::Normal ? LimitLevel::Normal : std::max(raised, level);
    }
    return alarms;
}

} // namespace tavrik
