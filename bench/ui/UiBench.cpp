// The window's work with a full store: switching the charted field, stepping the record slider and
// filling the Hexdump tab. Each measured step includes the repaint it causes.
#include "SampleGenerator.h"
#include "input/Session.h"
#include "input/KissReader.h"
#include "ui/MainWindow.h"
#include "ui/TabContainer.h"
#include "ui/WindowLook.h"

#include <QApplication>
#include <QCheckBox>
#include "ui/HexDumpView.h"
#include <QRadioButton>
#include <QScrollBar>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

// One window over a session holding 15000 decoded beacons, shared by all benchmarks.
struct Loaded
{
    Loaded()
    {
        tavrik::readKiss(tavrik::samples::kissRecording(tavrik::samples::makePass(tavrik::BeaconStore::Capacity)),
                         session, {});
        window = std::make_unique<tavrik::MainWindow>(session);
        window->setRecordCount(session.store.count());
        window->show();
        QApplication::processEvents();
    }
    tavrik::Session session;
    std::unique_ptr<tavrik::MainWindow> window;
};

Loaded& loaded()
{
    static Loaded instance;
    return instance;
}

// Selecting a field: highlight, chart rebuilt from all 15000 records, repaint. Arg 1: bars, 0: line.
void fieldSwitch(benchmark::State& state)
{
    tavrik::MainWindow& window = *loaded().window;
    window.barCheck()->setChecked(state.range(0) == 1);
    window.tabs()->setCurrentIndex(0);
    const int fields[] = {21, 2, 35, 24};
    size_t next = 0;
    for (auto _ : state) {
        window.optionButton(fields[next++ % 4])->click();
        QApplication::processEvents();
    }
    state.counters["rows"] = loaded().session.store.count();
}
BENCHMARK(fieldSwitch)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

// One step of the record slider: counter, 95 value boxes, time label, repaint.
void sliderStep(benchmark::State& state)
{
    tavrik::MainWindow& window = *loaded().window;
    window.tabs()->setCurrentIndex(0);
    QScrollBar* slider = window.recordSlider();
    for (auto _ : state) {
        slider->setValue(slider->value() < slider->maximum() ? slider->value() + 1 : 1);
        QApplication::processEvents();
    }
}
BENCHMARK(sliderStep)->Unit(benchmark::kMillisecond);

// The Hexdump tab filled with the 15000 lines of the load in one call, then shown.
void hexDumpFill(benchmark::State& state)
{
    Loaded& data = loaded();
    data.window->tabs()->setCurrentIndex(2);
    int lines = 0;
    for (auto _ : state) {
        data.window->setHexDumpText(data.session.hexDumpText);
        QApplication::processEvents();
        state.PauseTiming();
        lines = int(data.window->hexDumpBox()->lineCount());
        data.window->setHexDumpText(QByteArray());
        QApplication::processEvents();
        state.ResumeTiming();
    }
    state.counters["lines"] = lines;
}
BENCHMARK(hexDumpFill)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    tavrik::applyApplicationLook(app);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
