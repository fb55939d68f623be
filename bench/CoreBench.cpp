// Speed of the decoding core on a 15000-beacon recording (about 3.3 MB as KISS).
// Run: build/bench/core_bench --benchmark_min_time=2
#include "SampleGenerator.h"
#include "decode/LocaleFormat.h"
#include "input/GrSatellitesReader.h"
#include "input/KissReader.h"
#include "input/ReaderState.h"
#include "input/SatnogsReader.h"
#include "mission/AlarmEngine.h"
#include "mission/AlarmLines.h"
#include "mission/StationStats.h"
#include "output/InfluxExport.h"
#include "output/JsonExport.h"
#include "output/JsonNumber.h"

#include <QBuffer>
#include <QDateTime>

#include <benchmark/benchmark.h>

#include <charconv>

namespace {

using namespace tavrik;

// Builds the pass of BeaconStore::Capacity beacons once, on the first call, and hands every later
// caller the same vector, so all the benchmarks decode identical data.
const std::vector<samples::PassBeacon>& fullPass()
{
    static const auto pass = samples::makePass(BeaconStore::Capacity);
    return pass;
}

// Reading, splitting, unescaping, decoding, time texts and the hex dump text of 15000 beacons.
void kissRecording15000(benchmark::State& state)
{
    // The recording is built before the timing loop, so only reading and decoding are measured.
    const QByteArray data = samples::kissRecording(fullPass());
    ReaderState session(QLocale(QLocale::German, QLocale::Germany));
    for (auto _ : state) {
        // The store and hex dump text are emptied at the top of each iteration so that every run
        // starts from the same empty session as the first.
        session.store.reset();
        session.hexDumpText.clear();
        // The first ReadOptions field comes from the benchmark argument, so Arg(0) and Arg(1) time
        // the same read with that field false and then true.
        const LoadResult result = readKiss(data, session, ReadOptions{state.range(0) != 0, "pass.kss"});
        benchmark::DoNotOptimize(result);
        // A short count marks the run as an error instead of reporting the time of a partial
        // decode.
        if (result.beacons != BeaconStore::Capacity)
            state.SkipWithError("not every beacon was decoded");
    }
    // Bytes per iteration times iterations lets the library report throughput in bytes per second.
    state.SetBytesProcessed(state.iterations() * data.size());
}
BENCHMARK(kissRecording15000)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void textLog15000(benchmark::State& state)
{
    // This is the same pass, written as a gr-satellites text log.
    const QByteArray data = samples::grSatellitesLog(fullPass());
    ReaderState session(QLocale(QLocale::German, QLocale::Germany));
    for (auto _ : state) {
        session.store.reset();
        const LoadResult result = readGrSatellites(data, session, ReadOptions{false, "pass.txt"});
        benchmark::DoNotOptimize(result);
        if (result.beacons != BeaconStore::Capacity)
            state.SkipWithError("not every beacon was decoded");
    }
    state.SetBytesProcessed(state.iterations() * data.size());
}
BENCHMARK(textLog15000)->Unit(benchmark::kMillisecond);

void jsonLines15000(benchmark::State& state)
{
    ReaderState session;
    // The store is filled once, outside the loop, so only jsonLinesText is timed.
    readKiss(samples::kissRecording(fullPass()), session, ReadOptions{false, "pass.kss"});
    for (auto _ : state)
        benchmark::DoNotOptimize(jsonLinesText(session.store));
}
BENCHMARK(jsonLines15000)->Unit(benchmark::kMillisecond);

// The 95 values of every beacon of a full pass, 1.4 million numbers as the exports see them.
const std::vector<double>& passValues()
{
    // The lambda runs once and caches all values in record order, so the number benchmarks format
    // the same 1.4 million doubles each time.
    static const std::vector<double> values = [] {
        ReaderState session;
        readKiss(samples::kissRecording(fullPass()), session, ReadOptions{false, "pass.kss"});
        std::vector<double> all;
        // Records are numbered from 1 through count(), inclusive.
        for (int n = 1; n <= session.store.count(); ++n)
            all.insert(all.end(), session.store.record(n).values.begin(), session.store.record(n).values.end());
        return all;
    }();
    return values;
}

// The group separator is left out so the QLocale side produces digits without thousands
// separators, like the other side of each comparison.
QLocale germanWithoutGrouping()
{
    QLocale locale(QLocale::German, QLocale::Germany);
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    return locale;
}

// The value boxes' general number text: LocaleFormat (0) against QLocale's 15 significant digits (1).
void numberText(benchmark::State& state)
{
    const QLocale locale = germanWithoutGrouping();
    const LocaleFormat format(locale);
    // Argument 0 times LocaleFormat::numberText and argument 1 times QLocale with 15 significant
    // digits.
    const bool qlocale = state.range(0) != 0;
    for (auto _ : state)
        for (double v : passValues())
            benchmark::DoNotOptimize(qlocale ? locale.toString(v, 'G', 15) : format.numberText(v));
    // Items per iteration are the number of values, so the report gives values formatted per
    // second.
    state.SetItemsProcessed(state.iterations() * qsizetype(passValues().size()));
}
BENCHMARK(numberText)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The CSV cell "0.00": fixed2Text (0), the UTF-8 cell the CSV writer uses (1), QLocale (2).
void fixed2Text(benchmark::State& state)
{
    const QLocale locale = germanWithoutGrouping();
    const LocaleFormat format(locale);
    // One buffer of Fixed2MaxSize bytes is reused for every call, so case 1 times writing the cell
    // and allocates nothing.
    char cell[LocaleFormat::Fixed2MaxSize];
    for (auto _ : state) {
        for (double v : passValues()) {
            switch (state.range(0)) {
            case 0: benchmark::DoNotOptimize(format.fixed2Text(v)); break;
            case 1: benchmark::DoNotOptimize(format.writeFixed2(v, cell)); break;
            default: benchmark::DoNotOptimize(locale.toString(v, 'f', 2)); break;
            }
        }
    }
    state.SetItemsProcessed(state.iterations() * qsizetype(passValues().size()));
}
BENCHMARK(fixed2Text)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// The JSON value text: writeJsonNumber (0) against plain std::to_chars (1).
void jsonNumbers(benchmark::State& state)
{
    // 32 bytes are passed as the end to std::to_chars; the returned end pointer is kept so the
    // call cannot be optimised away.
    char text[32];
    for (auto _ : state) {
        for (double v : passValues()) {
            if (state.range(0) == 0)
                benchmark::DoNotOptimize(writeJsonNumber(text, v));
            else
                benchmark::DoNotOptimize(std::to_chars(text, text + sizeof text, v).ptr);
        }
    }
    state.SetItemsProcessed(state.iterations() * qsizetype(passValues().size()));
}
BENCHMARK(jsonNumbers)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The time texts of a pass: the compiled patterns (0) against QLocale with the same patterns (1).
void timeTexts15000(benchmark::State& state)
{
    const QLocale locale(QLocale::German, QLocale::Germany);
    const LocaleFormat format(locale);
    const QString datePattern = QStringLiteral("dd.MM.yyyy");
    const QString timePattern = QStringLiteral("HH:mm:ss");
    std::vector<qint64> times;
    for (const samples::PassBeacon& beacon : fullPass())
        times.push_back(qint32(quint32(beacon.bytes[4]) << 24 | quint32(beacon.bytes[5]) << 16 |
                               quint32(beacon.bytes[6]) << 8 | beacon.bytes[7]));
    for (auto _ : state) {
        for (qint64 t : times) {
            if (state.range(0) == 0) {
                benchmark::DoNotOptimize(format.unixTimeText(t));
            } else {
                // The QLocale side converts in UTC and joins the date and time patterns with a
                // space.
                const QDateTime dt = QDateTime::fromSecsSinceEpoch(t, Qt::UTC);
                benchmark::DoNotOptimize(locale.toString(dt.date(), datePattern) + QLatin1Char(' ') +
                                         locale.toString(dt.time(), timePattern));
            }
        }
    }
    state.SetItemsProcessed(state.iterations() * qsizetype(times.size()));
}
BENCHMARK(timeTexts15000)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void satnogsExport15000(benchmark::State& state)
{
    // This is the same pass as a SatNOGS export, read the same way as the KISS benchmark.
    const QByteArray data = samples::satnogsExport(fullPass());
    ReaderState session(QLocale(QLocale::German, QLocale::Germany));
    for (auto _ : state) {
        session.store.reset();
        session.hexDumpText.clear();
        const LoadResult result = readSatnogs(data, session, ReadOptions{false, "pass.log"});
        benchmark::DoNotOptimize(result);
        if (result.beacons != BeaconStore::Capacity)
            state.SkipWithError("not every beacon was decoded");
    }
    state.SetBytesProcessed(state.iterations() * data.size());
}
BENCHMARK(satnogsExport15000)->Unit(benchmark::kMillisecond);

void influxLines15000(benchmark::State& state)
{
    ReaderState session;
    readKiss(samples::kissRecording(fullPass()), session, ReadOptions{false, "pass.kss"});
    for (auto _ : state) {
        // Room for every line at once, so that only the writer is timed.
        QByteArray out;
        // 2048 bytes per record, about 30.7 MB for 15000 records, are reserved before writing.
        out.reserve(qsizetype(session.store.count()) * 2048);
        for (int n = 1; n <= session.store.count(); ++n)
            appendInfluxLine(out, session.store.record(n));
        benchmark::DoNotOptimize(out);
    }
}
BENCHMARK(influxLines15000)->Unit(benchmark::kMillisecond);

// Alarms and events of the 15000 decoded beacons of a full pass, every field with a narrow band
// around its first value, so that values come and go across limits all the time: the engine alone
// (0) and with its JSON lines (1). Compare with kissRecording15000, the reading and decoding of the
// same beacons.
void alarms15000(benchmark::State& state)
{
    ReaderState session;
    readKiss(samples::kissRecording(fullPass()), session, ReadOptions{false, "pass.kss"});
    Limits limits;
    // Each field gets limits two and one below and one and two above its value in record 1. For
    // example, 7.5 gives 5.5, 6.5, 8.5 and 9.5, so later values keep crossing them.
    for (int field = 0; field < FieldCount; ++field) {
        const double value = session.store.record(1).values[size_t(field)];
        limits.set(field, {value - 2, value - 1, value + 1, value + 2, 2});
    }
    // This listener only counts the episodes and events it is told of, so argument 0 measures the
    // engine without building text.
    struct Count : AlarmListener
    {
        qint64 reported = 0;
        void episodeEnded(const AlarmEpisode&) override { ++reported; }
        void eventHappened(const MissionEvent&) override { ++reported; }
    };
    for (auto _ : state) {
        // A new engine and listeners are made each iteration, so no open episode carries over from
        // the last run.
        AlarmEngine engine(limits, 24);
        AlarmLineCollector lines;
        Count count;
        AlarmListener& listener = state.range(0) == 0 ? static_cast<AlarmListener&>(count) : lines;
        for (int n = 1; n <= session.store.count(); ++n)
            engine.add(session.store.record(n), listener);
        // finish comes after the last record and reports whatever the engine still holds, to the
        // same listener.
        engine.finish(listener);
        benchmark::DoNotOptimize(lines.lines);
        // Only one of the two listeners receives reports, so the sum is that listener's count. For
        // the collector, that is its number of newline-ended lines.
        state.counters["reported"] = double(count.reported + lines.lines.count('\n'));
    }
}
BENCHMARK(alarms15000)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Station statistics of a million beacons, each heard by three of five stations.
void stations1M(benchmark::State& state)
{
    for (auto _ : state) {
        StationTally tally(600, 10);
        for (qint64 b = 0; b < 1000000; ++b) {
            // Beacons are 10 s apart, and after every 60 beacons the time jumps a further 5400 s.
            // For example, b = 60 gives 1513485602 + 600 + 5400.
            const qint64 time = 1513485602 + 10 * b + (b / 60) * 5400;
            const int first = int(b % 5);
            // The three stations rotate through five: b = 4 hears stations 4, 0 and 1, at time +
            // 1, time and time + 3.
            const HeardAt heard[] = {{time + 1, first}, {time, (first + 1) % 5}, {time + 3, (first + 2) % 5}};
            tally.add(time, heard);
        }
        // The finished statistics are kept alive so that building them is part of the measured
        // time.
        benchmark::DoNotOptimize(tally.finish());
    }
}
BENCHMARK(stations1M)->Unit(benchmark::kMillisecond);

} // namespace

// The library's main parses flags such as --benchmark_min_time and runs each registered benchmark
// with its arguments.
BENCHMARK_MAIN();
