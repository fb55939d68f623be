// Opens the window on a generated 50-day mission archive with the Passes tab shown and the chart
// zoomed into a pass that misses a beacon, for the picture of the archive view; stays open until
// closed.
//   ui_pass_shot FOLDER [beacons]
// writes FOLDER/mission.sqlite, then opens it.
#include "SampleGenerator.h"
#include "archive/Archive.h"
#include "chart/PassLines.h"
#include "cli/CommandLine.h"
#include "ui/ArchiveCommands.h"
#include "ui/FieldChart.h"
#include "ui/MainWindow.h"
#include "ui/PassesTab.h"
#include "ui/TabContainer.h"
#include "ui/WindowLook.h"
#include "ui/WindowProgram.h"

#include <QApplication>
#include <QDir>
#include <QTableWidget>
#include <QTimer>

#include <cstdio>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    tavrik::applyApplicationLook(app);
    const QStringList args = app.arguments();
    const QDir folder(args.value(1, QStringLiteral(".")));
    const QString path = folder.filePath(QStringLiteral("mission.sqlite"));
    {
        QString error;
        auto archive = tavrik::Archive::open(path, error);
        if (!archive) {
            std::fprintf(stderr, "%s\n", qPrintable(error));
            return 1;
        }
        const int station = archive->stationId(QStringLiteral("QX0ZZ"));
        const int source = archive->sourceId(QStringLiteral("mission.kss"));
        archive->begin();
        for (const auto& beacon : tavrik::samples::makeMission(args.value(2, QStringLiteral("4000")).toInt()))
            archive->add(beacon.bytes.data(), beacon.receptionSeconds, station, source);
        archive->commit();
    }
    const tavrik::CommandLine line = tavrik::parseCommandLine({QStringLiteral("tavrik-decoder"), path});
    tavrik::WindowProgram program(line, folder.path());
    program.start();
    tavrik::MainWindow& window = program.window();
    window.move(0, 0);
    // The archive opens once the event loop runs.
    QTimer::singleShot(1500, &window, [&] {
        window.selectField(24); // Batt Voltage
        tavrik::ArchiveCommands& archive = program.archiveCommands();
        window.tabs()->setCurrentIndex(window.tabs()->indexOf(archive.passesTab()->parentWidget()));
        const std::vector<tavrik::PassLine>& lines = archive.passesTab()->lines();
        for (size_t i = 0; i < lines.size(); ++i)
            if (lines[i].missing > 0) {
                archive.showPass(int(i));
                archive.passesTab()->table()->setCurrentCell(int(i), 0);
                break;
            }
    });
    return QApplication::exec();
}
