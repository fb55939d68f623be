// Opens the window on the recording of the alarm tests, for pictures of the Alarms tab and of the
// event marks on the chart's time axis; stays open until closed.
//   ui_alarm_shot FOLDER tab|marks
// writes FOLDER/fixture.kss and FOLDER/limits.ini, then opens them.
#include "../AlarmFixture.h"
#include "cli/CommandLine.h"
#include "ui/AlarmCommands.h"
#include "ui/FieldChart.h"
#include "ui/MainWindow.h"
#include "ui/TabContainer.h"
#include "ui/WindowLook.h"
#include "ui/WindowProgram.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QTimer>

namespace {

QString write(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(bytes);
    return path;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    tavrik::applyApplicationLook(app);
    const QStringList args = app.arguments();
    const QDir folder(args.value(1, QStringLiteral(".")));
    QByteArray recording;
    for (const QByteArray& frame : tavrik::test::alarmFixtureFrames())
        recording += frame;
    const QString kss = write(folder.filePath(QStringLiteral("fixture.kss")), recording);
    const QString limits = write(folder.filePath(QStringLiteral("limits.ini")), tavrik::test::AlarmFixtureLimits);
    const tavrik::CommandLine line =
        tavrik::parseCommandLine({QStringLiteral("tavrik-decoder"), QStringLiteral("--limits"), limits, kss});
    tavrik::WindowProgram program(line, folder.path());
    program.start();
    tavrik::MainWindow& window = program.window();
    window.move(0, 0);
    // The files load once the event loop runs.
    QTimer::singleShot(1000, &window, [&] {
        if (args.value(2) == QLatin1String("marks")) {
            window.selectField(24); // Batt Voltage
            window.chart()->setAxis(tavrik::FieldChart::Axis::Time);
            window.barCheck()->setChecked(false); // a line, so that the marks stand beside it
            // The first pass: its alarms, a reboot and a latch-up.
            window.chart()->setView(
                {double(tavrik::test::FixtureStart) - 60, double(tavrik::test::FixtureStart) + 24 * 30 + 60});
        } else {
            window.tabs()->setCurrentIndex(program.alarmCommands().tabIndex());
        }
    });
    return QApplication::exec();
}
