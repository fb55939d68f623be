// Speed of the decoding core on a 15000-beacon recording (about 3.3 MB as KISS).
// Run: build/bench/core_bench --benchmark_min_time=2
#include "SampleGenerator.h"
#include "input/GrSatellitesReader.h"
#include "input/KissReader.h"
#include "input/SatnogsReader.h"
#include "input/Session.h"
#include "output/InfluxExport.h"
#include "output/JsonExport.h"

#include <QBuffer>

#include <benchmark/benchmark.h>

namespace {

using namespace tavrik;

const std::vector<samples::PassBeacon>& fullPass()
{
    static const auto pass = samples::makePass(BeaconStore::Capacity);
    return pass;
}

// Reading, splitting, unescaping, decoding, time texts and the hex dump text of 15000 beacons.
void kissRecording15000(benchmark::State& state)
{
    const QByteArray data = samples::kissRecording(fullPass());
    Session session(QLocale(QLocale::German, QLocale::Germany));
    for (auto _ : state) {
        session.store.reset();
        session.hexDumpText.clear();
        const LoadResult result = readKiss(data, session, ReadOptions{state.range(0) != 0, "pass.kss"});
        benchmark::DoNotOptimize(result);
        if (result.beacons != BeaconStore::Capacity)
            state.SkipWithError("not every beacon was decoded");
    }
    state.SetBytesProcessed(state.iterations() * data.size());
}
BENCHMARK(kissRecording15000)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void textLog15000(benchmark::State& state)
{
    const QByteArray data = samples::grSatellitesLog(fullPass());
    Session session(QLocale(QLocale::German, QLocale::Germany));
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
    Session session;
    readKiss(samples::kissRecording(fullPass()), session, ReadOptions{false, "pass.kss"});
    for (auto _ : state)
        benchmark::DoNotOptimize(jsonLinesText(session.store));
}
BENCHMARK(jsonLines15000)->Unit(benchmark::kMillisecond);

void satnogsExport15000(benchmark::State& state)
{
    const QByteArray data = samples::satnogsExport(fullPass());
    Session session(QLocale(QLocale::German, QLocale::Germany));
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
    Session session;
    readKiss(samples::kissRecording(fullPass()), session, ReadOptions{false, "pass.kss"});
    for (auto _ : state) {
        // Room for every line at once, so that only the writer is timed.
        QByteArray out;
        out.reserve(qsizetype(session.store.count()) * 2048);
        QBuffer buffer(&out);
        buffer.open(QIODevice::WriteOnly);
        InfluxWriter writer(buffer);
        for (int n = 1; n <= session.store.count(); ++n)
            writer.add(session.store.record(n));
        benchmark::DoNotOptimize(writer.finish());
    }
}
BENCHMARK(influxLines15000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
