#pragma once

// A recording whose alarm episodes and events are known, and the --alarms lines it gives with
// the limits AlarmFixtureLimits and SILENCE_HOURS 24.

#include "TestBeacons.h"

#include <QByteArray>

#include <vector>

namespace tavrik::test {

inline constexpr qint64 FixtureStart = 1515060000; // 2018-01-04T10:00:00Z
// After the silence, beacon i is heard at FixtureLater + 30 i: 48.5 hours after beacon 23.
inline constexpr qint64 FixtureLater = FixtureStart + 2 * 86400 + 1770;

inline void put16(BeaconBytes& bytes, int offset, int value)
{
    bytes[static_cast<size_t>(offset)] = static_cast<quint8>(value >> 8);
    bytes[static_cast<size_t>(offset) + 1] = static_cast<quint8>(value);
}

// 27 beacons 30 s apart, with two days and half an hour of silence before the 25th.
// The battery (limits 6.4 7.0 8.2 8.4, persistence 3) dips for one beacon (1), which is no episode;
// goes out for four (3-6, yellow then red), back for one (7), out for one more (8) and back for good
// (9-11): one red episode of 5 beacons out; hovers at its upper yellow limit (12-20: out, in, out,
// out, out, in, out, in, out): one yellow episode; and after the silence is red to the end (24-26):
// an episode still open. The OBC boot count rises at 10 and 24 and is reset at 25; latch-up counter
// #3 rises at 20.
inline std::vector<BeaconBytes> alarmFixtureBeacons()
{
    const int volts[] = {7500, 6900, 7500, 6900, 6800, 6850, 6200, 7500, 6950, 7100, 7050, 7200, 8250, 8150,
                         8250, 8300, 8250, 8150, 8220, 8150, 8210, 8000, 7900, 7800, 6000, 6100, 6000};
    std::vector<BeaconBytes> beacons;
    for (int i = 0; i < 27; ++i) {
        const qint64 time = (i < 24 ? FixtureStart : FixtureLater) + 30 * i;
        BeaconBytes bytes{};
        for (int k = 0; k < 4; ++k)
            bytes[static_cast<size_t>(4 + k)] = static_cast<quint8>(time >> (24 - 8 * k));
        put16(bytes, 9, i < 10 ? 100 : i < 24 ? 101 : i == 24 ? 102 : 0);
        put16(bytes, 55, volts[i]);
        put16(bytes, 103, i < 20 ? 0 : 1);
        beacons.push_back(bytes);
    }
    return beacons;
}

// The same beacons as KISS frames.
inline std::vector<QByteArray> alarmFixtureFrames()
{
    std::vector<QByteArray> frames;
    for (const BeaconBytes& bytes : alarmFixtureBeacons())
        frames.push_back(kissFrame(bytes));
    return frames;
}

inline const char* const AllAlarmLines =
    "{\"kind\":\"alarm\",\"field\":\"batt_voltage\",\"caption\":\"Batt Voltage\",\"severity\":\"red\","
    "\"start\":\"2018-01-04T10:01:30Z\",\"end\":\"2018-01-04T10:04:00Z\",\"worst\":6.2,\"beacons\":5}\n"
    "{\"kind\":\"event\",\"event\":\"reboot\",\"field\":\"obc_boot_count\",\"caption\":\"Boot Count\","
    "\"time\":\"2018-01-04T10:05:00Z\",\"from\":100,\"to\":101}\n"
    "{\"kind\":\"alarm\",\"field\":\"batt_voltage\",\"caption\":\"Batt Voltage\",\"severity\":\"yellow\","
    "\"start\":\"2018-01-04T10:07:00Z\",\"end\":\"2018-01-04T10:10:00Z\",\"worst\":8.3,\"beacons\":5}\n"
    "{\"kind\":\"event\",\"event\":\"latchup\",\"field\":\"latchup_3\",\"caption\":\"Latchup #3\","
    "\"time\":\"2018-01-04T10:10:00Z\",\"from\":0,\"to\":1}\n"
    "{\"kind\":\"event\",\"event\":\"silence\",\"time\":\"2018-01-06T10:41:30Z\",\"hours\":48.5}\n"
    "{\"kind\":\"event\",\"event\":\"reboot\",\"field\":\"obc_boot_count\",\"caption\":\"Boot Count\","
    "\"time\":\"2018-01-06T10:41:30Z\",\"from\":101,\"to\":102}\n"
    "{\"kind\":\"alarm\",\"field\":\"batt_voltage\",\"caption\":\"Batt Voltage\",\"severity\":\"red\","
    "\"start\":\"2018-01-06T10:41:30Z\",\"end\":null,\"worst\":6,\"beacons\":3}\n"
    "{\"kind\":\"event\",\"event\":\"counter-reset\",\"field\":\"obc_boot_count\",\"caption\":\"Boot "
    "Count\",\"time\":\"2018-01-06T10:42:00Z\",\"from\":102,\"to\":0}\n";

inline const char* const AlarmFixtureLimits = "# the battery, with persistence\nBatt Voltage = 6.4 7.0 8.2 8.4 3\n";

} // namespace tavrik::test
