#include "cli/CommandLine.h"
#include "settings/ProgramFiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLibrary>
#include <QTextStream>

#include <TavrikVersion.h>
#include <vector>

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

// The folder of the running executable, wherever it was started from: through PATH, a symbolic
// link or a relative path. Qt knows it once an application object exists; this one lives only
// long enough to ask, so the window's own application object can follow it.
QString programFolder(int argc, char** argv)
{
    // The probe may take arguments it knows out of the list; the window gets the list untouched.
    std::vector<char*> arguments(argv, argv + argc);
    arguments.push_back(nullptr);
    QCoreApplication probe(argc, arguments.data());
    return QCoreApplication::applicationDirPath();
}
#endif

// Loads a module found beside the executable or in the installed layout and finds its entry
// point, or writes failure and then why on err.
QFunctionPointer moduleEntry(const QString& programFolder, const QString& name, const char* entry, const char* failure,
                             QTextStream& err)
{
    QLibrary module;
    QStringList errors;
    for (const QString& path : tavrik::moduleCandidates(programFolder, name)) {
        module.setFileName(path);
        if (module.load())
            break;
        errors << module.errorString();
    }
    if (QFunctionPointer function = module.resolve(entry))
        return function;
    if (module.isLoaded())
        errors << module.errorString();
    err << failure << '\n';
    for (const QString& error : errors)
        err << "  " << error << '\n';
    return nullptr;
}

// Opens the window from the window module. The headless paths never load it, so they start
// quickly and run on machines without display libraries.
int runWindow(int& argc, char** argv, const tavrik::CommandLine& commandLine, QTextStream& err)
{
#ifdef TAVRIK_WITH_GUI
    if (!hasDisplay()) {
        err << "No display to open the window on. " << DecodeWithoutIt;
        return 2;
    }
    using RunWindow = int (*)(int&, char**, const tavrik::CommandLine&);
    if (auto run = reinterpret_cast<RunWindow>(moduleEntry(programFolder(argc, argv), tavrik::WindowModule,
                                                           "tavrikRunWindow", "The window cannot be opened:", err)))
        return run(argc, argv, commandLine);
#else
    Q_UNUSED(argc);
    Q_UNUSED(argv);
    Q_UNUSED(commandLine);
    err << "This build has no window.\n";
#endif
    err << DecodeWithoutIt;
    return 1;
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
    case tavrik::CommandLine::Mode::Window: return runWindow(argc, argv, commandLine, err);
    case tavrik::CommandLine::Mode::Headless: break;
    }
    // Headless: no application object is needed to read files and write exports.
    QFile standardOutput;
    if (!standardOutput.open(stdout, QIODevice::WriteOnly))
        return 1;
    if (!commandLine.kissHost.isEmpty()) {
        // A live run waits on its connection: it needs an event loop, and the live module.
        QCoreApplication app(argc, argv);
        using RunLive = int (*)(const tavrik::CommandLine&, QIODevice&, QTextStream&);
        if (auto run =
                reinterpret_cast<RunLive>(moduleEntry(QCoreApplication::applicationDirPath(), tavrik::LiveModule,
                                                      "tavrikRunLive", "Live reception cannot be started:", err)))
            return run(commandLine, standardOutput, err);
        return 1;
    }
    return tavrik::runHeadless(commandLine, standardOutput, err);
}
