// The window's work with a full store: switching the charted field, stepping the record slider and
// filling the Hexdump tab. Each measured step includes the repaint it causes.
#include "SampleGenerator.h"
#include "input/KissReader.h"
#include "ui/FieldChart.h"
#include "ui/HexDumpView.h"
#include "ui/MainWindow.h"
#include "ui/TabContainer.h"
#include "ui/WindowLook.h"
#include "ui/WindowSession.h"

#include <QApplication>
#include <QCheckBox>
#include <QMouseEvent>
#include <QRadioButton>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>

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
        window->setLimits(tavrik::readLimitsFile(TAVRIK_LIMITS_EXAMPLE, true).limits);
        window->show();
        QApplication::processEvents();
    }
    tavrik::WindowSession session;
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

// The point in the middle of the plot's height above row key.
QPoint chartPoint(tavrik::FieldChart& chart, double key)
{
    return {qRound(chart.xAxis->coordToPixel(key)), chart.axisRect()->rect().center().y()};
}

// One wheel notch over the chart, in and out by turns from the whole load, with the repaint.
void wheelZoomStep(benchmark::State& state)
{
    tavrik::MainWindow& window = *loaded().window;
    window.barCheck()->setChecked(state.range(0) == 1);
    window.optionButton(24)->click();
    tavrik::FieldChart& chart = *window.chart();
    chart.showWholeLoad();
    QApplication::processEvents();
    int notch = 1;
    for (auto _ : state) {
        const QPoint at = chartPoint(chart, 6000);
        QWheelEvent event(at, chart.mapToGlobal(at), QPoint(), QPoint(0, 120 * notch), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(&chart, &event);
        QApplication::processEvents();
        notch = -notch;
    }
    state.counters["rows"] = chart.rowCount();
}
BENCHMARK(wheelZoomStep)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

// One step of a drag that pans a view of 5000 rows, with the repaint.
void panStep(benchmark::State& state)
{
    tavrik::MainWindow& window = *loaded().window;
    window.barCheck()->setChecked(state.range(0) == 1);
    window.optionButton(24)->click();
    tavrik::FieldChart& chart = *window.chart();
    chart.setView({5000.5, 10000.5});
    const QPoint from = chartPoint(chart, 7500);
    QTest::mousePress(&chart, Qt::LeftButton, Qt::NoModifier, from);
    int step = 0;
    for (auto _ : state) {
        // Back and forth by up to 100 pixels, 5 pixels per step.
        const int offset = 5 * (step < 20 ? step : 40 - step);
        step = (step + 1) % 40;
        QMouseEvent move(QEvent::MouseMove, from + QPoint(offset, 0), chart.mapToGlobal(from + QPoint(offset, 0)),
                         Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&chart, &move);
        QApplication::processEvents();
    }
    QTest::mouseRelease(&chart, Qt::LeftButton, Qt::NoModifier, from);
}
BENCHMARK(panStep)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

// The pointer moving over the whole load: crosshair, readout of the column under it, repaint.
void hoverReadout(benchmark::State& state)
{
    tavrik::MainWindow& window = *loaded().window;
    window.barCheck()->setChecked(true);
    window.optionButton(24)->click();
    tavrik::FieldChart& chart = *window.chart();
    chart.showWholeLoad();
    QApplication::processEvents();
    const QRect plot = chart.axisRect()->rect();
    int x = plot.left();
    for (auto _ : state) {
        const QPoint at(x, plot.center().y());
        QMouseEvent move(QEvent::MouseMove, at, chart.mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(&chart, &move);
        QApplication::processEvents();
        x = x + 7 > plot.right() ? plot.left() : x + 7;
    }
}
BENCHMARK(hoverReadout)->Unit(benchmark::kMillisecond);

// Ctrl+click on a field button that brings the chart to four fields, two units on the right axis:
// four series of 15000 rows built and drawn, with the repaint.
void compareFourFields(benchmark::State& state)
{
    tavrik::MainWindow& window = *loaded().window;
    window.barCheck()->setChecked(true);
    window.tabs()->setCurrentIndex(0);
    for (auto _ : state) {
        state.PauseTiming();
        window.optionButton(24)->click();
        QTest::mouseClick(window.optionButton(21), Qt::LeftButton, Qt::ControlModifier);
        QTest::mouseClick(window.optionButton(35), Qt::LeftButton, Qt::ControlModifier);
        QApplication::processEvents();
        state.ResumeTiming();
        QTest::mouseClick(window.optionButton(2), Qt::LeftButton, Qt::ControlModifier);
        QApplication::processEvents();
    }
    state.counters["fields"] = static_cast<double>(window.chart()->fieldIndexes().size());
}
BENCHMARK(compareFourFields)->Unit(benchmark::kMillisecond);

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
