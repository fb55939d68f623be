/*
 * Builds a station report from an archive by walking its beacons and their receptions over a time
 * range and tallying them per station. When asked, it reads the range a second time to build the
 * on-board clock series, using only stations whose clocks were not flagged. The text functions
 * format that report as JSON lines. A failed read at any step yields nothing, with the archive's
 * error copied into error.
 */
#include "ArchiveStations.h"

#include "StationLines.h"
#include "archive/Archive.h"
#include "settings/Config.h"

namespace tavrik {

namespace {

// Feeds every beacon of the range to add, with its receptions as plain HeardAt.
template <typename Add> bool readReceptions(Archive& archive, qint64 fromTime, qint64 toTime, Add&& add)
{
    // The vector is reused and cleared for each beacon, so the span handed to add is valid only
    // during that call.
    std::vector<HeardAt> heard;
    return archive.forEachBeacon(fromTime, toTime,
                                 [&](const quint8* bytes, std::span<const Archive::Reception> receptions) {
                                     heard.clear();
                                     for (const Archive::Reception& reception : receptions)
                                         heard.push_back({reception.time, reception.station});
                                     add(Archive::beaconTime(bytes), std::span<const HeardAt>(heard));
                                     // Returning true keeps the walk going over every beacon in
                                     // the range.
                                     return true;
                                 });
}

} // namespace

std::optional<StationReport> readStationReport(Archive& archive, qint64 fromTime, qint64 toTime, const Config& config,
                                               bool withClock, QString& error)
{
    // Reception times pass through unchanged, so the archive's mark for an untimed reception must
    // be the one the tally and clock series check for.
    static_assert(Archive::UnknownTime == NoReceptionTime);
    const double passGap = config.passGapMinutes * 60.0;
    StationTally tally(passGap, config.clockToleranceSeconds);
    // Counts every reception, repeats by the same station included, so the "beacon" form below is
    // what is left after the stored forms.
    std::map<int, qint64> receptions; // by station
    if (!readReceptions(archive, fromTime, toTime, [&](qint64 time, std::span<const HeardAt> heard) {
            tally.add(time, heard);
            for (const HeardAt& reception : heard)
                ++receptions[reception.station];
        })) {
        error = archive.error();
        return std::nullopt;
    }
    auto forms = archive.receptionForms(fromTime, toTime);
    if (!forms) {
        error = archive.error();
        return std::nullopt;
    }
    StationReport report;
    report.stations = tally.finish();
    for (const StationStats& stats : report.stations) {
        report.names.push_back(archive.stationName(stats.station));
        // The receptions in no other form came as the beacon alone.
        std::map<QString, qint64>& counts = report.forms.emplace_back(std::move((*forms)[stats.station]));
        qint64 alone = receptions[stats.station];
        for (const auto& [form, count] : counts)
            alone -= count;
        // When the stored forms account for every reception, no "beacon" entry is written.
        if (alone > 0)
            counts[QStringLiteral("beacon")] = alone;
    }
    if (!withClock)
        return report;
    // The second read depends on the first: only unflagged stations feed the clock, each time
    // corrected by that station's offset.
    ClockSeries clock(passGap, trustedStations(report.stations));
    if (!readReceptions(archive, fromTime, toTime,
                        [&](qint64 time, std::span<const HeardAt> heard) { clock.add(time, heard); })) {
        error = archive.error();
        return std::nullopt;
    }
    report.clock = clock.finish();
    return report;
}

bool appendStationsText(QByteArray& text, Archive& archive, qint64 fromTime, qint64 toTime, const Config& config,
                        QString& error)
{
    const std::optional<StationReport> report = readStationReport(archive, fromTime, toTime, config, false, error);
    if (!report)
        return false;
    for (size_t i = 0; i < report->stations.size(); ++i)
        appendStationLine(text, report->names[i], report->stations[i], report->forms[i]);
    return true;
}

bool appendClockText(QByteArray& text, Archive& archive, qint64 fromTime, qint64 toTime, const Config& config,
                     QString& error)
{
    const std::optional<StationReport> report = readStationReport(archive, fromTime, toTime, config, true, error);
    if (!report)
        return false;
    for (const ClockPoint& point : report->clock)
        appendClockLine(text, point);
    return true;
}

} // namespace tavrik
