#include "WindowProgram.h"

#include "AlarmCommands.h"
#include "ArchiveCommands.h"
#include "ClientArea.h"
#include "FieldFinder.h"
#include "LiveCommands.h"
#include "LoadCommands.h"
#include "MainWindow.h"
#include "OutputCommands.h"
#include "SatnogsCommands.h"
#include "StationCommands.h"
#include "TcpPanel.h"
#include "ViewMemory.h"
#include "WindowLook.h"
#include "WindowSession.h"
#include "cli/CommandLine.h"
#include "net/TcpListener.h"
#include "settings/Config.h"
#include "settings/Limits.h"
#include "settings/ProgramFiles.h"
#include "settings/SettingsFile.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QIcon>
#include <QLineEdit>
#include <QStandardPaths>
#include <QTextStream>
#include <QTimer>
#include <QWindow>

namespace tavrik {

namespace {

// Lets the window system show the window, for half a second at most, and paints it.
void waitUntilPainted(QWidget& window)
{
    QElapsedTimer waited;
    waited.start();
    while (window.windowHandle() && !window.windowHandle()->isExposed() && waited.elapsed() < 500)
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents | QEventLoop::WaitForMoreEvents, 20);
    window.repaint();
}

// conf.ini beside the program and the user's own, which wins; or only the file of --config, which
// must then be there.
LoadedConfig startConfig(const CommandLine& commandLine, const QString& programFolder)
{
    const QStringList files = configFiles(
        programFolder, QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation), commandLine.configFile);
    return loadConfigFiles(
        files, defaultImageFolder(programFolder, QStandardPaths::writableLocation(QStandardPaths::PicturesLocation)),
        !commandLine.configFile.isEmpty());
}

// The limits of --limits FILE, which must be there, or of limits.ini beside the configuration file
// when there is one.
LimitsFile startLimits(const CommandLine& commandLine, const QString& configPath)
{
    const bool named = !commandLine.limitsFile.isEmpty();
    return readLimitsFile(
        named ? commandLine.limitsFile : QFileInfo(configPath).dir().filePath(QStringLiteral("limits.ini")), named);
}

QIcon programIcon()
{
    QIcon icon;
    for (const char* size : {"48", "256"})
        icon.addFile(QStringLiteral(":/icons/%1/tavrik-decoder.png").arg(QLatin1String(size)));
    return icon;
}

} // namespace

WindowProgram::WindowProgram(const CommandLine& commandLine, const QString& programFolder)
    : m_commandLine(commandLine), m_session(std::make_unique<WindowSession>(
                                      commandLine.localeName.isEmpty() ? QLocale() : QLocale(commandLine.localeName))),
      m_window(std::make_unique<MainWindow>(*m_session)), m_loads(new LoadCommands(*m_window, *m_session)),
      m_outputs(new OutputCommands(*m_window, *m_session))
{
    m_loads->setForcedFormat(commandLine.format);
    const QString configFile = commandLine.configFile.isEmpty()
                                   ? QDir(programFolder).filePath(QStringLiteral("conf.ini"))
                                   : commandLine.configFile;
    const LoadedConfig loaded = startConfig(commandLine, programFolder);
    const Config& config = loaded.config;
    m_outputs->applyConfig(config);
    QStringList notes = loaded.problems;
    int noteCount = int(notes.size());
    const LimitsFile limits = startLimits(commandLine, configFile);
    if (!limits.limits.isEmpty())
        m_window->setLimits(limits.limits);
    notes << limits.problems;
    noteCount += limits.problemCount;

    // The TCP listener's controls lie right of the visible client area.
    m_tcp = new TcpPanel(m_window->clientArea());
    TcpListener* listener = m_tcp->listener();
    if (!config.tcpAddress.isEmpty() && !listener->setListenAddress(config.tcpAddress)) {
        notes << QStringLiteral("TCP_ADDRESS \"%1\" is not an IPv4 address written in full, an IPv6 address or "
                                "localhost; the TCP listener listens on %2 instead")
                     .arg(quotedSettingText(config.tcpAddress), listener->listenAddress().toString());
        ++noteCount;
    }
    // Every interface is what the setting asked for, but worth a word each time it comes about.
    QObject::connect(m_tcp->serverSwitch(), &QCheckBox::toggled, m_window.get(), [this, listener](bool on) {
        if (on && listener->listensOnEveryInterface() && listener->state() == SocketState::Listening)
            tell({QStringLiteral("listening on every interface (TCP_ADDRESS %1, port %2): any computer that can "
                                 "reach this one may connect to the TCP listener")
                      .arg(listener->listenAddress().toString())
                      .arg(listener->boundPort())},
                 1);
    });
    tell(notes, noteCount);

    m_live = new LiveCommands(*m_window, *m_session);
    m_live->setConfiguredServer(config.kissServer);
    m_live->setSidsConfig(config);
    m_live->setConfiguredStation(config.station);
    m_archive = new ArchiveCommands(*m_window, *m_session, *m_loads, *m_live);
    m_archive->setPassGapMinutes(config.passGapMinutes);
    // With an archive open, the file exports write the archive's beacons.
    m_outputs->setOpenArchive([this] { return m_archive->archive(); });
    m_alarms = new AlarmCommands(*m_window, *m_live);
    m_alarms->setSilenceHours(config.silenceHours);
    m_alarms->setOpenArchive([this] { return m_archive->archive(); });
    m_stations = new StationCommands(*m_window, *m_archive);
    m_stations->setConfig(config);
    m_satnogs = new SatnogsCommands(*m_window, *m_archive, *m_live);
    m_satnogs->setConfig(config);
    m_memory = new ViewMemory(*m_window, *m_session, *m_loads, *m_archive);
    m_finder = new FieldFinder(*m_window);
    m_window->orderTabStops();
}

void WindowProgram::tell(const QStringList& notes, int count)
{
    if (notes.isEmpty())
        return;
    QTextStream err(stderr);
    for (const QString& note : notes)
        err << note << '\n';
    m_notes << notes;
    m_window->setStatus(count > 1 ? notes.first() + QStringLiteral(" (and %1 more)").arg(count - 1) : notes.first());
}

WindowProgram::~WindowProgram() = default;

void WindowProgram::start()
{
    // On a screen lower than the design (a 1366 x 768 laptop) the window starts smaller; then as
    // it was left last time.
    fitWindowToScreen(*m_window);
    m_memory->restoreWindow();
    m_window->show();
    if (m_commandLine.tcpServer)
        m_tcp->setListening(true);
    // Files named on the command line load once the window has been painted, so a long load
    // never leaves a black window.
    // A live connection beside them (an archive named with --kiss-tcp) starts once they are open,
    // so its beacons go into the archive from the first.
    const auto startLive = [this] {
        if (!m_commandLine.kissHost.isEmpty())
            m_live->start({m_commandLine.kissHost, m_commandLine.kissPort, m_commandLine.recordFile});
    };
    if (!m_commandLine.files.isEmpty())
        QTimer::singleShot(0, m_loads, [this, startLive] {
            waitUntilPainted(*m_window);
            m_loads->loadFiles(m_commandLine.files);
            m_memory->restoreChartView();
            startLive();
        });
    else
        startLive();
}

int runWindow(int& argc, char** argv, const CommandLine& commandLine)
{
    QApplication app(argc, argv);
    applyApplicationLook(app);
    QApplication::setWindowIcon(programIcon());
    // Lets the desktop match the window with the installed tavrik-decoder.desktop and its icon.
    QGuiApplication::setDesktopFileName(QStringLiteral("tavrik-decoder"));
    WindowProgram program(commandLine, QCoreApplication::applicationDirPath());
    program.start();
    return app.exec();
}

} // namespace tavrik
