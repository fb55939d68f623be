// The window on a mission archive: the time from start until the window is painted, until the
// whole archive is read and charted, and the time of a field switch, a zoom step, a pan step and a
// pass chosen on the Passes tab, and the Alarms tab filled from the whole archive, each with the repaint it causes
// (median of several). Prints its figures; bench/window_archive.sh builds the archive and measures the peak memory
// around it. Usage: archive_window_bench ARCHIVE
#include "cli/CommandLine.h"
#include "ui/AlarmCommands.h"
#include "ui/AlarmList.h"
#include "ui/ArchiveCommands.h"
#include "ui/FieldChart.h"
#include "ui/MainWindow.h"
#include "ui/PassesTab.h"
#include "ui/TabContainer.h"
#include "ui/WindowLook.h"
#include "ui/WindowProgram.h"
#include "ui/WindowSession.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <vector>

namespace {

QElapsedTimer clock_;

double milliseconds(qint64 nanoseconds)
{
    return static_cast<double>(nanoseconds) / 1e6;
}

// The median time of runs of step, each followed by the repaint it causes.
template <typename Step> double medianMs(int runs, Step step, QWidget& painted)
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        step(i);
        painted.repaint();
        QApplication::processEvents();
        times.push_back(milliseconds(timer.nsecsElapsed()));
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    clock_.start();
    if (argc < 2) {
        QTextStream(stderr) << "usage: archive_window_bench ARCHIVE\n";
        return 2;
    }
    QApplication app(argc, argv);
    tavrik::applyApplicationLook(app);
    QTemporaryDir configFolder;
    // Limits of the example file, for the Alarms tab.
    {
        QFile limits(configFolder.filePath(QStringLiteral("limits.ini")));
        if (limits.open(QIODevice::WriteOnly))
            limits.write("Batt Voltage = 6.4 7.0 8.2 8.4\nBoard Temp #1 = -30 -10 45 60\n"
                         "Panel X+ Temp = -60 -40 35 80\nTemp Sensor #1 = -20 0 40 50\n");
    }
    const tavrik::CommandLine line =
        tavrik::parseCommandLine({QStringLiteral("tavrik-decoder"), QString::fromLocal8Bit(argv[1])});
    tavrik::WindowProgram program(line, configFolder.path());
    tavrik::MainWindow& window = program.window();
    QTextStream out(stdout);
    program.start();
    window.repaint();
    const double painted = milliseconds(clock_.nsecsElapsed());
    out << "window painted " << painted << " ms after start\n";
    while (window.rows().count() == 0 && clock_.elapsed() < 120000)
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    window.chart()->repaint();
    out << "archive of " << window.rows().count() << " beacons read and charted " << milliseconds(clock_.nsecsElapsed())
        << " ms after start\n";

    tavrik::FieldChart& chart = *window.chart();
    out << "whole-archive chart drawn (bars): "
        << medianMs(
               5, [&](int) { window.drawFieldChart(21); }, chart)
        << " ms\n";
    const int fields[] = {2, 21, 35, 24};
    out << "field switch (bars): "
        << medianMs(
               8, [&](int i) { window.optionButton(fields[i % 4])->click(); }, chart)
        << " ms\n";
    window.barCheck()->setChecked(false);
    out << "field switch (line): "
        << medianMs(
               8, [&](int i) { window.optionButton(fields[i % 4])->click(); }, chart)
        << " ms\n";
    window.barCheck()->setChecked(true);
    const tavrik::RowRange whole = chart.view();
    out << "zoom step: "
        << medianMs(
               10,
               [&](int i) {
                   const tavrik::RowRange v = chart.view();
                   const double factor = i < 5 ? 0.8 : 1.25;
                   chart.setView(tavrik::zoomedRange(v, (v.lower + v.upper) / 2, factor, {whole, 60}));
               },
               chart)
        << " ms\n";
    tavrik::AlarmCommands& alarms = program.alarmCommands();
    out << "Alarms tab filled from the whole archive: "
        << medianMs(
               3, [&](int) { alarms.scanRows(); }, alarms.list())
        << " ms (" << alarms.list().entries().size() << " episodes and events, " << alarms.list().count()
        << " rows shown)\n";
    out << "pan step: "
        << medianMs(
               10,
               [&](int) {
                   const tavrik::RowRange v = chart.view();
                   chart.setView({v.lower - v.size() / 10, v.upper - v.size() / 10});
               },
               chart)
        << " ms\n";
    tavrik::ArchiveCommands& archive = program.archiveCommands();
    window.tabs()->setCurrentIndex(3);
    QApplication::processEvents();
    const int passes = static_cast<int>(archive.passes().size());
    out << passes << " passes; pass selected: "
        << medianMs(
               8, [&](int i) { archive.showPass((i * 97) % std::max(passes, 1)); }, chart)
        << " ms\n";
    return 0;
}
