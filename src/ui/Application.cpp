/*
 * Sets up the windowed program: the application look, a session in the command line's locale (else
 * the default one), the main window with its load, output and TCP controls, and the configuration.
 * It then shows the window, starts listening if asked, queues the command line's files and runs
 * the event loop.
 */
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
    // The output commands take the load commands, so those are made first.
    auto* outputs = new OutputCommands(window, session, *loads);
    const QString programFolder = QCoreApplication::applicationDirPath();
    // Without a config file on the command line, conf.ini beside the program is read.
    const Config config =
        loadConfig(commandLine.configFile.isEmpty() ? QDir(programFolder).filePath(QStringLiteral("conf.ini"))
                                                    : commandLine.configFile,
                   programFolder);
    outputs->applyConfig(config);

    // The TCP listener's controls lie right of the visible client area.
    auto* tcp = new TcpPanel(window.clientArea());
    // An empty address leaves the listener's own.
    if (!config.tcpAddress.isEmpty())
        tcp->listener()->setListenAddress(config.tcpAddress);

    window.show();
    if (commandLine.tcpServer)
        tcp->setListening(true);
    // Files named on the command line load once the window is on screen.
    if (!commandLine.files.isEmpty())
        QTimer::singleShot(0, loads, [loads, files = commandLine.files] { loads->loadFiles(files); });
    return app.exec();
}

} // namespace tavrik
