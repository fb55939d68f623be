#include "mission/AlarmEngine.h"

#include "../QtPrinters.h"
#include "../TestBeacons.h"
#include "decode/BeaconDecode.h"
#include "decode/BeaconStore.h"
#include "decode/FrameBuffer.h"
#include "decode/LocaleFormat.h"
#include "mission/AlarmLines.h"
#include "settings/Config.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace tavrik;

namespace {

constexpr qint64 Start = 1515060000; // 2018-01-04T10:00:00Z
// After the silence, beacon i is heard at Later + 30 i: 48.5 hours after beacon 23.
constexpr qint64 Later = Start + 2 * 86400 + 1770;

struct FixtureBeacon
{
    qint64 time;
    int battMillivolts;
    int obcBoots;
    int latchups3;
};

// A recording of 27 beacons 30 s apart, with two days and half an hour of silence before the 25th.
// The battery (limits 6.4 7.0 8.2 8.4) dips once for one beacon (1); then goes out for four beacons
// (3-6, yellow then red), back for one (7), out for one more (8) and back for good (9-11); hovers at
// its upper yellow limit (12-20: out, in, out, out, out, in, out, in, out); is back (21-23); and
// after the silence is red to the end (24-26). The OBC boot count rises at 10 and 24 and is reset
// at 25; latch-up counter #3 rises at 20.
std::vector<FixtureBeacon> fixture()
{
    const int volts[] = {7500, 6900, 7500, 6900, 6800, 6850, 6200, 7500, 6950, 7100, 7050, 7200, 8250, 8150,
                         8250, 8300, 8250, 8150, 8220, 8150, 8210, 8000, 7900, 7800, 6000, 6100, 6000};
    std::vector<FixtureBeacon> beacons;
    for (int i = 0; i < 27; ++i) {
        const qint64 time = (i < 24 ? Start : Later) + 30 * i;
        const int boots = i < 10 ? 100 : i < 24 ? 101 : i == 24 ? 102 : 0;
        beacons.push_back({time, volts[i], boots, i < 20 ? 0 : 1});
    }
    return beacons;
}

void put16(tavrik::test::BeaconBytes& bytes, int offset, int value)
{
    bytes[static_cast<size_t>(offset)] = static_cast<quint8>(value >> 8);
    bytes[static_cast<size_t>(offset) + 1] = static_cast<quint8>(value);
}

// The beacon's bytes decoded as a reader decodes them.
BeaconRecord decoded(const FixtureBeacon& b)
{
    tavrik::test::BeaconBytes bytes{};
    for (int k = 0; k < 4; ++k)
        bytes[static_cast<size_t>(4 + k)] = static_cast<quint8>(b.time >> (24 - 8 * k));
    put16(bytes, 9, b.obcBoots);
    put16(bytes, 55, b.battMillivolts);
    put16(bytes, 103, b.latchups3);
    FrameBuffer buffer;
    for (size_t k = 0; k < bytes.size(); ++k)
        buffer.set(1 + qint64(k), bytes[k]);
    BeaconRecord record;
    decodeBeacon(buffer, 1, LocaleFormat(QLocale::c()), record);
    return record;
}

// The lines of the record and what was notified as it happened.
struct Recorder : AlarmLineCollector
{
    void episodeOpened(const AlarmEpisode& e) override { notes.push_back({"opened", e.start, e.severity}); }
    void episodeTurnedRed(const AlarmEpisode& e) override { notes.push_back({"red", e.start, e.severity}); }
    struct Note
    {
        std::string what;
        qint64 start;
        LimitLevel severity;
        bool operator==(const Note&) const = default;
    };
    std::vector<Note> notes;
};

Recorder run(int persistence)
{
    Limits limits;
    limits.set(24, {6.4, 7.0, 8.2, 8.4, persistence});
    AlarmEngine engine(limits, Config().silenceHours);
    Recorder recorder;
    for (const FixtureBeacon& b : fixture())
        engine.add(decoded(b), recorder);
    engine.finish(recorder);
    return recorder;
}

} // namespace

TEST(AlarmEngine, EpisodesAndEventsOfAKnownRecordingWithPersistence3)
{
    const Recorder r = run(3);
    EXPECT_EQ(r.lines.toStdString(),
              "{\"kind\":\"event\",\"event\":\"reboot\",\"field\":\"obc_boot_count\",\"caption\":\"Boot Count\","
              "\"time\":\"2018-01-04T10:05:00Z\",\"from\":100,\"to\":101}\n"
              "{\"kind\":\"alarm\",\"field\":\"batt_voltage\",\"caption\":\"Batt Voltage\",\"severity\":\"red\","
              "\"start\":\"2018-01-04T10:01:30Z\",\"end\":\"2018-01-04T10:04:00Z\",\"worst\":6.2,\"beacons\":5}\n"
              "{\"kind\":\"event\",\"event\":\"latchup\",\"field\":\"latchup_3\",\"caption\":\"Latchup #3\","
              "\"time\":\"2018-01-04T10:10:00Z\",\"from\":0,\"to\":1}\n"
              "{\"kind\":\"alarm\",\"field\":\"batt_voltage\",\"caption\":\"Batt Voltage\",\"severity\":\"yellow\","
              "\"start\":\"2018-01-04T10:07:00Z\",\"end\":\"2018-01-04T10:10:00Z\",\"worst\":8.3,\"beacons\":5}\n"
              "{\"kind\":\"event\",\"event\":\"silence\",\"time\":\"2018-01-06T10:41:30Z\",\"hours\":48.5}\n"
              "{\"kind\":\"event\",\"event\":\"reboot\",\"field\":\"obc_boot_count\",\"caption\":\"Boot Count\","
              "\"time\":\"2018-01-06T10:41:30Z\",\"from\":101,\"to\":102}\n"
              "{\"kind\":\"event\",\"event\":\"counter-reset\",\"field\":\"obc_boot_count\",\"caption\":\"Boot "
              "Count\",\"time\":\"2018-01-06T10:42:00Z\",\"from\":102,\"to\":0}\n"
              "{\"kind\":\"alarm\",\"field\":\"batt_voltage\",\"caption\":\"Batt Voltage\",\"severity\":\"red\","
              "\"start\":\"2018-01-06T10:41:30Z\",\"end\":null,\"worst\":6,\"beacons\":3}\n");
    // Live notifications: each episode once as it opens, and the first one again as it turns red.
    const std::vector<Recorder::Note> notes = {{"opened", Start + 90, LimitLevel::Yellow},
                                               {"red", Start + 90, LimitLevel::Red},
                                               {"opened", Start + 420, LimitLevel::Yellow},
                                               {"opened", Later + 720, LimitLevel::Red}};
    EXPECT_EQ(r.notes, notes);
}

TEST(AlarmEngine, WithPersistence1EveryExcursionIsAnEpisode)
{
    struct Collect : AlarmListener
    {
        std::vector<AlarmEpisode> ended;
        void episodeEnded(const AlarmEpisode& e) override { ended.push_back(e); }
        void eventHappened(const MissionEvent&) override {}
    } collect;
    Limits limits;
    limits.set(24, {6.4, 7.0, 8.2, 8.4});
    AlarmEngine engine(limits, 24);
    for (const FixtureBeacon& b : fixture())
        engine.add(decoded(b), collect);
    engine.finish(collect);
    const std::vector<AlarmEpisode> expected = {
        {24, LimitLevel::Yellow, Start + 30, Start + 30, 6.9, 1},
        {24, LimitLevel::Red, Start + 90, Start + 180, 6.2, 4},
        {24, LimitLevel::Yellow, Start + 240, Start + 240, 6.95, 1},
        {24, LimitLevel::Yellow, Start + 360, Start + 360, 8.25, 1},
        {24, LimitLevel::Yellow, Start + 420, Start + 480, 8.3, 3},
        {24, LimitLevel::Yellow, Start + 540, Start + 540, 8.22, 1},
        {24, LimitLevel::Yellow, Start + 600, Start + 600, 8.21, 1},
        {24, LimitLevel::Red, Later + 720, std::nullopt, 6.0, 3},
    };
    ASSERT_EQ(collect.ended.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        const AlarmEpisode& e = collect.ended[i];
        EXPECT_EQ(e.severity, expected[i].severity) << i;
        EXPECT_EQ(e.start, expected[i].start) << i;
        EXPECT_EQ(e.end, expected[i].end) << i;
        EXPECT_DOUBLE_EQ(e.worst, expected[i].worst) << i;
        EXPECT_EQ(e.beacons, expected[i].beacons) << i;
    }
}

TEST(AlarmEngine, SilenceHoursAndClockToleranceAreReadFromConfIni)
{
    struct Case
    {
        const char* text;
        double silenceHours;
        double clockTolerance;
    };
    const Case cases[] = {
        {"", 24, 10},
        {"silence_hours = 6\nCLOCK_TOLERANCE_S=2.5\r\n", 6, 2.5},
        {"SILENCE_HOURS=0.5\n", 0.5, 10},
        {"SILENCE_HOURS=0\nCLOCK_TOLERANCE_S=-1\n", 24, 10},
        {"SILENCE_HOURS=day\nCLOCK_TOLERANCE_S=nan\n", 24, 10},
        {"SILENCE_HOURS=9000\nCLOCK_TOLERANCE_S=inf\n", 24, 10},
    };
    for (const Case& c : cases) {
        Config config;
        applyConfigText(c.text, config, true);
        EXPECT_EQ(config.silenceHours, c.silenceHours) << c.text;
        EXPECT_EQ(config.clockToleranceSeconds, c.clockTolerance) << c.text;
    }
}

// The HUB's boot count shares its high byte with the HUB temperature's fraction: a temperature that
// moves is no reboot, a low byte that rises is one, and one that falls is a reset of the counter.
TEST(AlarmEngine, OnlyTheLowByteOfTheHubBootCountCountsBoots)
{
    struct Collect : AlarmListener
    {
        std::vector<MissionEvent> events;
        void episodeEnded(const AlarmEpisode&) override {}
        void eventHappened(const MissionEvent& e) override { events.push_back(e); }
    } collect;
    AlarmEngine engine(Limits(), 24);
    // Bytes 152-154: the temperature's whole degrees, its fraction (the boot count's high byte), and
    // the boot count's low byte.
    const int hub[][3] = {{20, 0x10, 9}, {20, 0x80, 9}, {21, 0x03, 9}, {21, 0x40, 10}, {21, 0x41, 2}};
    qint64 time = Start;
    for (const auto& bytes : hub) {
        tavrik::test::BeaconBytes beacon{};
        for (int k = 0; k < 4; ++k)
            beacon[static_cast<size_t>(4 + k)] = static_cast<quint8>(time >> (24 - 8 * k));
        for (int k = 0; k < 3; ++k)
            beacon[static_cast<size_t>(152 + k)] = static_cast<quint8>(bytes[k]);
        FrameBuffer buffer;
        for (size_t k = 0; k < beacon.size(); ++k)
            buffer.set(1 + qint64(k), beacon[k]);
        BeaconRecord record;
        decodeBeacon(buffer, 1, LocaleFormat(QLocale::c()), record);
        engine.add(record, collect);
        time += 30;
    }
    const std::vector<MissionEvent> expected = {{EventKind::Reboot, Start + 90, 68, 9, 10, 0},
                                                {EventKind::CounterReset, Start + 120, 68, 10, 2, 0}};
    EXPECT_EQ(collect.events, expected);
}
