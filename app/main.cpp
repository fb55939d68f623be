#include "net/LiveRun.h"
#include "output/CommandLine.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLibrary>
#include <QTextStream>

namespace {

// Opens the window from the module beside the executable. The headless paths never load it, so
// they start quickly and run on machines without display libraries.
int runWindow(int& argc, char** argv, const tavrik::CommandLine& commandLine, QTextStream& err)
{
#ifdef TAVRIK_WITH_GUI
    const QString folder = QFileInfo(QString::fromLocal8Bit(argv[0])).absolutePath();
    QLibrary module(QDir(folder).filePath(QStringLiteral("tavrik_window")));
    using RunWindow = int (*)(int&, char**, const tavrik::CommandLine&);
    if (auto run = reinterpret_cast<RunWindow>(module.resolve("tavrikRunWindow")))
        return run(argc, argv, commandLine);
    err << "The window cannot be opened: " << module.errorString() << '\n';
#else
    Q_UNUSED(argc);
    Q_UNUSED(argv);
    Q_UNUSED(commandLine);
    err << "This build has no window.\n";
#endif
    err << "Decode without it with --csv, --json or --hexdump; see 'tavrik-decoder --help'.\n";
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
    case tavrik::CommandLine::Mode::Version: out << "tavrik-decoder " << TAVRIK_VERSION << '\n'; return 0;
    case tavrik::CommandLine::Mode::Window: return runWindow(argc, argv, commandLine, err);
    case tavrik::CommandLine::Mode::Headless: break;
    }
    // Headless: no application object is needed to read files and write exports.
    QFile standardOutput;
    if (!standardOutput.open(stdout, QIODevice::WriteOnly))
        return 1;
    if (!commandLine.kissHost.isEmpty()) {
        // A live run waits on its connection: it needs an event loop.
        QCoreApplication app(argc, argv);
        return tavrik::runLive(commandLine, standardOutput, err);
    }
    return tavrik::runHeadless(commandLine, standardOutput, err);
}
