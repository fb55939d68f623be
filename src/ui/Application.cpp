#include "Application.h"

#include "LiveCommands.h"
#include "LoadCommands.h"
#include "MainWindow.h"
#include "OutputCommands.h"
#include "WindowLook.h"
#include "input/Session.h"
#include "net/TcpListener.h"
#include "TcpPanel.h"
#include "output/CommandLine.h"
#include "output/Config.h"

#include <QApplication>
#include <QDir>
#include <QTimer>

namespace tavrik {

int runWindow(int& argc, char** argv, const CommandLine& commandLine)
{
    QApplication app(argc, argv);
    applyApplicationLook(app);
    Session session(commandLine.localeName.isEmpty() ? QLocale() : QLocale(commandLine.localeName));
    MainWindow window(session);

    auto* loads = new LoadCommands(window, session);
    loads->setForcedFormat(commandLine.format);
    auto* outputs = new OutputCommands(window, session);
    const QString programFolder = QCoreApplication::applicationDirPath();
    const Config config =
        loadConfig(commandLine.configFile.isEmpty() ? QDir(programFolder).filePath(QStringLiteral("conf.ini"))
                                                    : commandLine.configFile,
                   programFolder);
    outputs->applyConfig(config);

    // The TCP listener's controls lie right of the visible client area.
    auto* tcp = new TcpPanel(window.clientArea());
    if (!config.tcpAddress.isEmpty())
        tcp->listener()->setListenAddress(QHostAddress(config.tcpAddress));

    auto* live = new LiveCommands(window, session);
    live->setConfiguredServer(config.kissServer);

    window.show();
    if (commandLine.tcpServer)
        tcp->setListening(true);
    // Files named on the command line load once the window is on screen.
    if (!commandLine.files.isEmpty())
        QTimer::singleShot(0, loads, [loads, files = commandLine.files] { loads->loadFiles(files); });
    if (!commandLine.kissHost.isEmpty())
        live->start({commandLine.kissHost, commandLine.kissPort, commandLine.recordFile});
    return app.exec();
}

} // namespace tavrik
