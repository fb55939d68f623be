/*
 * Holds the table of every export the program knows and turns a run's chosen targets into its
 * output steps. lineExportOutputs makes the per-beacon pipeline outputs and writes each heading as
 * it goes. writeSummaries writes the mission summaries, and hexDumpTarget finds where the readers
 * send hex lines. storeExportText formats a whole store in one text. packArchiveAnnex and
 * unpackArchiveAnnex carry archive data beside each beacon through the pipeline, and the json and
 * table entries read it back.
 */
#include "LineExports.h"

#include "CsvExport.h"
#include "Destination.h"
#include "InfluxExport.h"
#include "JsonExport.h"
#include "TableExport.h"
#include "decode/BeaconStore.h"
#include "mission/ArchiveStations.h"

#include <cstring>
#include <memory>

namespace tavrik {

namespace {

using namespace Qt::Literals::StringLiterals;

// An entry's kind follows from which function pointer it sets: no append, watch or summary makes
// the hex dump, watch makes a whole-run watch and summary makes a mission summary.
const LineExport Exports[] = {
    {.option = "csv"_L1,
     .valueName = "OUT"_L1,
     .help = "Write the CSV export of all beacons to OUT (- for standard output)."_L1,
     .append = [](QByteArray& text, const ExportLine& line) { appendCsvLine(text, line.record, line.format); },
     .heading = [](bool) { return csvHeading(); },
     .menuName = u"CSV",
     .suffix = u".csv",
     .fileType = u"CSV Files (*.csv)"},
    {.option = "json"_L1,
     .valueName = "OUT"_L1,
     .help = "Write one JSON object per beacon to OUT (- for standard output)."_L1,
     .append =
         [](QByteArray& text, const ExportLine& line) {
             // A beacon not from the archive has an empty annex, which unpacks to an empty
             // receptionsMember.
             appendJsonLine(text, line.number, line.record, unpackArchiveAnnex(line.annex).receptionsMember);
         },
     .archiveNeeds = ReceptionsMember,
     .menuName = u"JSON Lines",
     .suffix = u".jsonl",
     .fileType = u"JSON Lines Files (*.jsonl)"},
    {.option = "hexdump"_L1,
     .valueName = "OUT"_L1,
     .help = "Write the hex line of every KISS or SatNOGS beacon to OUT (- for standard output)."_L1},
    {.option = "influx"_L1,
     .valueName = "OUT"_L1,
     .help = "Write InfluxDB line protocol, one line per beacon, to OUT (- for standard output); timestamps in "
             "seconds."_L1,
     .append = [](QByteArray& text, const ExportLine& line) { appendInfluxLine(text, line.record, line.influxTags); }},
    {.option = "table"_L1,
     .valueName = "OUT"_L1,
     .help = "Write a table of all beacons to OUT (- for standard output): comma-separated, a heading cell per "
             "column, the time in ISO 8601 UTC, then the fields of --influx with the numbers of --json."_L1,
     .append = appendTableLine,
     .heading = tableHeading,
     .archiveNeeds = FirstStation,
     .menuName = u"Table",
     .suffix = u".table.csv",
     .fileType = u"CSV Files (*.csv)"},
    {.option = "alarms"_L1,
     .valueName = "OUT"_L1,
     .help = "Write the alarm episodes (values out of the limits of limits.ini or --limits) and the events (reboots, "
             "latch-ups, burn tries, counter resets, silences longer than SILENCE_HOURS) of all beacons to OUT (- for "
             "standard output), one JSON object per line, in time order."_L1,
     .watch = makeAlarmWatch},
    {.option = "stations"_L1,
     .valueName = "OUT"_L1,
     .help = "With --archive: write one JSON object per station to OUT (- for standard output): beacons heard, "
             "beacons only it heard, passes, first and last reception and its clock's offset from the other "
             "stations'."_L1,
     .summary =
         [](QByteArray& text, const SummarySource& from, QString& error) {
             return appendStationsText(text, from.archive, from.fromTime, from.toTime, from.config, error);
         }},
    {.option = "clock"_L1,
     .valueName = "OUT"_L1,
     .help = "With --archive: write the on-board clock's error, one JSON object per pass, to OUT (- for standard "
             "output)."_L1,
     .summary =
         [](QByteArray& text, const SummarySource& from, QString& error) {
             return appendClockText(text, from.archive, from.fromTime, from.toTime, from.config, error);
         }},
};

// A watch's pipeline output: the workers only decode, handing over each record's time and values,
// and the writer, which takes the records in order, shows them to the watch.
constexpr size_t WatchedBytes = sizeof(qint32) + sizeof(BeaconRecord::values);

// The format step runs on the workers and copies only beaconTime and values, raw, WatchedBytes per
// record. The write step rebuilds them in order into one shared record, whose other fields keep
// their default values. Write runs one call at a time, so one record and one found buffer serve
// every block.
RecordPipeline::Output watchOutput(RecordWatch& watch, Destination& out)
{
    auto record = std::make_shared<BeaconRecord>();
    auto found = std::make_shared<QByteArray>();
    return {[](int, const BeaconRecord& decoded, QByteArrayView, const LocaleFormat&, QByteArray& text) {
                text.append(reinterpret_cast<const char*>(&decoded.beaconTime), sizeof decoded.beaconTime);
                text.append(reinterpret_cast<const char*>(decoded.values.data()), sizeof decoded.values);
            },
            [&watch, &out, record, found](const QByteArray& text) {
                found->clear();
                // With 64 records in a block, text holds 64 × WatchedBytes; a trailing piece
                // shorter than WatchedBytes is skipped.
                for (qsizetype at = 0; at + qsizetype(WatchedBytes) <= text.size(); at += qsizetype(WatchedBytes)) {
                    std::memcpy(&record->beaconTime, text.constData() + at, sizeof record->beaconTime);
                    std::memcpy(record->values.data(), text.constData() + at + sizeof record->beaconTime,
                                sizeof record->values);
                    watch.add(*record, *found);
                }
                // Blocks in which the watch found nothing write nothing.
                if (!found->isEmpty())
                    out.write(*found);
            }};
}

} // namespace

std::span<const LineExport> lineExports()
{
    return Exports;
}

const LineExport* findLineExport(QStringView option)
{
    for (const LineExport& kind : Exports)
        if (kind.option == option)
            return &kind;
    return nullptr;
}

std::vector<RecordPipeline::Output> lineExportOutputs(std::span<const ExportTarget> targets,
                                                      const QByteArray& influxTags,
                                                      const std::function<void(const QByteArray& lines)>& influxLines,
                                                      bool archive)
{
    std::vector<RecordPipeline::Output> outputs;
    for (const ExportTarget& target : targets) {
        // The readers write the hex lines and writeSummaries writes the summaries, so neither gets
        // a pipeline output.
        if (target.kind->isHexDump() || target.kind->isSummary())
            continue;
        if (target.kind->watch) {
            // A watch kind without the run's watch adds no output.
            if (target.watch)
                outputs.push_back(watchOutput(*target.watch, *target.out));
            continue;
        }
        // The heading is written now, before any block is handed over, so it precedes every line.
        if (target.kind->heading)
            target.out->write(target.kind->heading(archive));
        // append and influxTags are captured by value because the output outlives this call's
        // arguments.
        outputs.push_back(
            {[append = target.kind->append, influxTags](int n, const BeaconRecord& record, QByteArrayView annex,
                                                        const LocaleFormat& format, QByteArray& text) {
                 append(text, {n, record, annex, format, influxTags});
             },
             [out = target.out](const QByteArray& text) { out->write(text); }});
    }
    // influxLines is an extra output beside the targets, so it gets InfluxDB lines even when no
    // --influx target exists.
    if (influxLines)
        outputs.push_back({[influxTags](int, const BeaconRecord& record, QByteArrayView, const LocaleFormat&,
                                        QByteArray& text) { appendInfluxLine(text, record, influxTags); },
                           influxLines});
    return outputs;
}

bool writeSummaries(std::span<const ExportTarget> targets, const SummarySource& source, QString& error)
{
    for (const ExportTarget& target : targets) {
        if (!target.kind->isSummary())
            continue;
        QByteArray text;
        // The first failing summary stops the loop: the summaries before it are already written,
        // and its own partial text is dropped.
        if (!target.kind->summary(text, source, error))
            return false;
        target.out->write(text);
    }
    return true;
}

Destination* hexDumpTarget(std::span<const ExportTarget> targets)
{
    for (const ExportTarget& target : targets)
        if (target.kind->isHexDump())
            return target.out;
    return nullptr;
}

QByteArray storeExportText(const LineExport& kind, const BeaconStore& store, const LocaleFormat& format)
{
    // The store's records are not the archive's, so the heading is asked for with false.
    QByteArray text = kind.heading ? kind.heading(false) : QByteArray();
    // Records are numbered from 1 to count inclusive, with an empty annex and no InfluxDB tags.
    for (int n = 1; n <= store.count(); ++n)
        kind.append(text, {n, store.record(n), {}, format, {}});
    return text;
}

// The annex: the number of receptions and the station's length as two ints, the station, then the
// JSON member.
void packArchiveAnnex(QByteArray& annex, int receptions, QByteArrayView station, QByteArrayView receptionsMember)
{
    // With receptions 3 and station "ABC", the annex is these two ints, then the 3 bytes of the
    // station, then the member.
    const int sizes[2] = {receptions, int(station.size())};
    // resize(0) empties the annex but keeps its room for the next beacon.
    annex.resize(0);
    annex.append(reinterpret_cast<const char*>(sizes), sizeof sizes);
    annex.append(station);
    annex.append(receptionsMember);
}

ArchiveAnnex unpackArchiveAnnex(QByteArrayView annex)
{
    int sizes[2];
    // An annex shorter than the two ints, such as the empty one of a non-archive beacon, gives
    // receptions -1 and empty views.
    if (annex.size() < qsizetype(sizeof sizes))
        return {};
    std::memcpy(sizes, annex.data(), sizeof sizes);
    const QByteArrayView rest = annex.sliced(sizeof sizes);
    // The station is the next sizes[1] bytes and the JSON member is everything after them.
    return {sizes[0], rest.first(sizes[1]), rest.sliced(sizes[1])};
}

} // namespace tavrik
