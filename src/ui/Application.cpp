#include "Application.h"

#include "LoadCommands.h"
#include "MainWindow.h"
#include "OutputCommands.h"
#include "TcpPanel.h"
#include "WindowLook.h"
#include "decode/Session.h"
#include "net/TcpListener.h"
#include "output/CommandLine.h"
#include "output/Config.h"
#include "output/Limits.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QTextStream>
#include <QTimer>

namespace tavrik {

namespace {

// The limits of --limits FILE, or of limits.ini beside the configuration file when there is one.
// Problems go to standard error; the first of them also to the status line.
void applyLimits(MainWindow& window, const CommandLine& commandLine, const QString& configPath)
{
    const bool named = !commandLine.limitsFile.isEmpty();
    const QString path =
        named ? commandLine.limitsFile : QFileInfo(configPath).dir().filePath(QStringLiteral("limits.ini"));
    QStringList problems;
    if (const std::optional<LimitsFile> file = readLimitsFile(path)) {
        window.setLimits(file->limits);
        for (const QString& problem : file->problems)
            problems << path + QStringLiteral(" ") + problem;
    } else if (named) {
        problems << path + QStringLiteral(" cannot be read");
    }
    QTextStream err(stderr);
    for (const QString& problem : problems)
        err << problem << '\n';
    if (!problems.isEmpty())
        window.statusLine()->setText(
            problems.size() == 1 ? problems.first()
                                 : problems.first() + QStringLiteral(" (and %1 more)").arg(problems.size() - 1));
}

} // namespace

int runWindow(int& argc, char** argv, const CommandLine& commandLine)
{
    QApplication app(argc, argv);
    applyApplicationLook(app);
    Session session(commandLine.localeName.isEmpty() ? QLocale() : QLocale(commandLine.localeName));
    MainWindow window(session);

    auto* loads = new LoadCommands(window, session);
    loads->setForcedFormat(commandLine.format);
    auto* outputs = new OutputCommands(window, session, *loads);
    const QString programFolder = QCoreApplication::applicationDirPath();
    const QString configPath = commandLine.configFile.isEmpty()
                                   ? QDir(programFolder).filePath(QStringLiteral("conf.ini"))
                                   : commandLine.configFile;
    const Config config = loadConfig(configPath, programFolder);
    outputs->applyConfig(config);
    applyLimits(window, commandLine, configPath);

    // The TCP listener's controls lie right of the visible client area.
    auto* tcp = new TcpPanel(window.clientArea());
    if (!config.tcpAddress.isEmpty())
        tcp->listener()->setListenAddress(QHostAddress(config.tcpAddress));

    window.show();
    if (commandLine.tcpServer)
        tcp->setListening(true);
    // Files named on the command line load once the window is on screen.
    if (!commandLine.files.isEmpty())
        QTimer::singleShot(0, loads, [loads, files = commandLine.files] { loads->loadFiles(files); });
    return app.exec();
}

} // namespace tavrik
