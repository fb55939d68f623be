#pragma once

// A mission made by the tests of the stations and the on-board clock, written into an archive.

#include "archive/Archive.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>

namespace tavrik::test {

constexpr qint64 MissionStart = 1515060000; // 2018-01-04T10:00:00Z
constexpr int Days = 30;
constexpr int PassBeacons = 40;

// Station AA keeps good time, BB runs 120 s fast, CC 3.5 s slow. In every pass (two a day, 40
// beacons 10 s apart) AA hears beacons 0-29, CC 5-34 and BB 10-39; DD heard beacon 0 of the first
// pass from a source that gives no time. The on-board clock is 5 s behind at the start and loses
// 2 s a day. The archive stores whole seconds.
inline void writeMission(Archive& archive)
{
    ASSERT_TRUE(archive.begin());
    const int source = archive.sourceId("test");
    const std::array<int, 3> stations{archive.stationId("QX0AA"), archive.stationId("QX0BB"),
                                      archive.stationId("QX0CC")};
    const std::array<double, 3> clockAhead{0.0, 120.0, -3.5};
    const std::array<std::pair<int, int>, 3> heard{{{0, 29}, {10, 39}, {5, 34}}};
    for (int pass = 0; pass < 2 * Days; ++pass) {
        for (int k = 0; k < PassBeacons; ++k) {
            // The true moment, with a fraction of a second that varies from beacon to beacon.
            const double moment = double(MissionStart) + pass * 43200.0 + 10 * k + std::fmod(k * 0.137, 1.0);
            const double behind = 5 + 2 * (moment - double(MissionStart)) / 86400;
            const auto own = static_cast<qint32>(std::floor(moment - behind));
            std::array<quint8, 216> bytes{};
            for (int i = 0; i < 4; ++i)
                bytes[size_t(4 + i)] = static_cast<quint8>(quint32(own) >> (24 - 8 * i));
            bytes[100] = static_cast<quint8>(k);
            for (size_t s = 0; s < stations.size(); ++s) {
                if (k >= heard[s].first && k <= heard[s].second) {
                    const auto time = static_cast<qint64>(std::floor(moment + 0.05 + clockAhead[s]));
                    ASSERT_NE(archive.add(bytes.data(), time, stations[s], source), Archive::Added::Failed);
                }
            }
            if (pass == 0 && k == 0)
                archive.add(bytes.data(), Archive::UnknownTime, archive.stationId("QX0DD"), source);
        }
    }
    ASSERT_TRUE(archive.commit());
}

} // namespace tavrik::test
