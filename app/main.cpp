#include "cli/CommandLine.h"
#include "run/HeadlessRun.h"
#ifdef TAVRIK_WITH_GUI
#include "ui/WindowProgram.h"
#endif

#include <QFile>
#include <QTextStream>

#include <TavrikVersion.h>

namespace {

const char* const DecodeWithoutIt = "Decode without it with --csv, --json, --hexdump or --influx; see "
                                    "'tavrik-decoder --help'.\n";

#ifdef TAVRIK_WITH_GUI
// Whether the window has a display to open on. On Linux and the BSDs that is an X11 or Wayland
// server that the environment names, and without one Qt ends the program with an abort; a platform
// chosen with QT_QPA_PLATFORM (offscreen, vnc, …) is Qt's to find. Elsewhere there is always one.
bool hasDisplay()
{
#if (defined(Q_OS_LINUX) && !defined(Q_OS_ANDROID)) || defined(Q_OS_FREEBSD) || defined(Q_OS_NETBSD) ||                \
    defined(Q_OS_OPENBSD)
    return !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") || !qEnvironmentVariableIsEmpty("DISPLAY") ||
           !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
#else
    return true;
#endif
}

#endif

// Opens the window, where there is a display for it.
int openWindow(int& argc, char** argv, const tavrik::CommandLine& commandLine, QTextStream& err)
{
#ifdef TAVRIK_WITH_GUI
    if (!hasDisplay()) {
        err << "No display to open the window on. " << DecodeWithoutIt;
        return 2;
    }
    return tavrik::runWindow(argc, argv, commandLine);
#else
    Q_UNUSED(argc);
    Q_UNUSED(argv);
    Q_UNUSED(commandLine);
    err << "This build has no window.\n" << DecodeWithoutIt;
    return 1;
#endif
}

} // namespace

int main(int argc, char** argv)
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    const tavrik::CommandLine commandLine = tavrik::parseCommandLine(arguments);

    QTextStream out(stdout);
    QTextStream err(stderr);
    switch (commandLine.mode) {
    case tavrik::CommandLine::Mode::UsageError:
        err << commandLine.message << "\nTry 'tavrik-decoder --help'.\n";
        return 2;
    case tavrik::CommandLine::Mode::Help: out << commandLine.message; return 0;
    case tavrik::CommandLine::Mode::Version: out << "tavrik-decoder " << tavrik::ProgramVersion << '\n'; return 0;
    case tavrik::CommandLine::Mode::Window: return openWindow(argc, argv, commandLine, err);
    case tavrik::CommandLine::Mode::Headless: break;
    }
    // Headless: the run layer chooses the run.
    QFile standardOutput;
    if (!standardOutput.open(stdout, QIODevice::WriteOnly))
        return 1;
    return tavrik::runHeadless(commandLine, standardOutput, err);
}
