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
#include "output/ProgramFiles.h"

#include <QApplication>
#include <QIcon>
#include <QStandardPaths>
#include <QTimer>

namespace tavrik {

namespace {

// conf.ini beside the program and, for an installed program, the user's own, which wins.
Config startConfig(const CommandLine& commandLine)
{
    const QString programFolder = QCoreApplication::applicationDirPath();
    const bool installed = isInstalledProgram(programFolder);
    const QStringList files =
        configFiles(programFolder, installed, QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation),
                    commandLine.configFile);
    return loadConfigFiles(files,
                           defaultImageFolder(programFolder, installed,
                                              QStandardPaths::writableLocation(QStandardPaths::PicturesLocation)));
}

QIcon programIcon()
{
    QIcon icon;
    for (const char* size : {"48", "256"})
        icon.addFile(QStringLiteral(":/icons/%1/tavrik-decoder.png").arg(QLatin1String(size)));
    return icon;
}

} // namespace

int runWindow(int& argc, char** argv, const CommandLine& commandLine)
{
    QApplication app(argc, argv);
    applyApplicationLook(app);
    QApplication::setWindowIcon(programIcon());
    // Lets the desktop match the window with the installed tavrik-decoder.desktop and its icon.
    QGuiApplication::setDesktopFileName(QStringLiteral("tavrik-decoder"));
    Session session(commandLine.localeName.isEmpty() ? QLocale() : QLocale(commandLine.localeName));
    MainWindow window(session);

    auto* loads = new LoadCommands(window, session);
    loads->setForcedFormat(commandLine.format);
    auto* outputs = new OutputCommands(window, session, *loads);
    const Config config = startConfig(commandLine);
    outputs->applyConfig(config);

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
