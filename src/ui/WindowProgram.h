#pragma once

#include <QString>
#include <QStringList>

#include <memory>

namespace tavrik {

class AlarmCommands;
class StationCommands;
class FieldFinder;
class ArchiveCommands;
class LiveCommands;
class LoadCommands;
class MainWindow;
class OutputCommands;
class SatnogsCommands;
class TcpPanel;
class ViewMemory;
struct CommandLine;
struct WindowSession;

// The window with its commands, wired from the command line and the configuration file: the
// session, the main window, the load and output commands and the TCP panel. Start-up reads conf.ini
// from programFolder unless the command line names another file.
class WindowProgram
{
public:
    // The program keeps a reference to commandLine: it must outlive the program.
    WindowProgram(const CommandLine& commandLine, const QString& programFolder);
    WindowProgram(CommandLine&&, const QString&) = delete;
    ~WindowProgram();

    // Shows the window as it was left last time, switches the TCP listener on when asked to, and
    // loads the command line's files once the event loop runs.
    void start();

    WindowSession& session() { return *m_session; }
    MainWindow& window() { return *m_window; }
    TcpPanel& tcpPanel() { return *m_tcp; }
    LiveCommands& liveCommands() { return *m_live; }
    ArchiveCommands& archiveCommands() { return *m_archive; }
    AlarmCommands& alarmCommands() { return *m_alarms; }
    StationCommands& stationCommands() { return *m_stations; }
    SatnogsCommands& satnogsCommands() { return *m_satnogs; }
    LoadCommands& loadCommands() { return *m_loads; }
    OutputCommands& outputCommands() { return *m_outputs; }
    ViewMemory& viewMemory() { return *m_memory; }
    FieldFinder& fieldFinder() { return *m_finder; }
    // What the program has told on standard error and in the status line about its settings: a
    // configuration or limits file it did not read, the bad lines of the limits, a TCP_ADDRESS it
    // refused, the TCP listener listening on every interface.
    const QStringList& notes() const { return m_notes; }

private:
    // Writes notes to standard error, each once, and shows the first in the status line, with the
    // number of the others when count (notes, or the problems they stand for) is above one.
    void tell(const QStringList& notes, int count);

    const CommandLine& m_commandLine;
    std::unique_ptr<WindowSession> m_session;
    std::unique_ptr<MainWindow> m_window;
    LoadCommands* m_loads;
    OutputCommands* m_outputs;
    TcpPanel* m_tcp;
    LiveCommands* m_live;
    ArchiveCommands* m_archive;
    AlarmCommands* m_alarms;
    StationCommands* m_stations;
    SatnogsCommands* m_satnogs;
    ViewMemory* m_memory;
    FieldFinder* m_finder;
    QStringList m_notes;
};

// Opens the main window, loads the command line's files as one load command would, and runs the
// event loop until the window closes. Returns the program's exit code.
int runWindow(int& argc, char** argv, const CommandLine& commandLine);

} // namespace tavrik
