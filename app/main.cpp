#include "output/CommandLine.h"

#include <QCoreApplication>
#include <QFile>
#include <QTextStream>

#ifdef TAVRIK_WITH_GUI
#include "ui/Application.h"
#endif

#include <cstdio>

int main(int argc, char** argv)
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    tavrik::CommandLine commandLine = tavrik::parseCommandLine(arguments);

    QTextStream out(stdout);
    QTextStream err(stderr);
    switch (commandLine.mode) {
    case tavrik::CommandLine::Mode::UsageError:
        err << commandLine.message << "\nTry 'tavrik-decoder --help'.\n";
        return 2;
    case tavrik::CommandLine::Mode::Help:
        out << commandLine.message;
        return 0;
    case tavrik::CommandLine::Mode::Version:
        out << "tavrik-decoder " << TAVRIK_VERSION << '\n';
        return 0;
    case tavrik::CommandLine::Mode::Window:
#ifdef TAVRIK_WITH_GUI
        return tavrik::runWindow(argc, argv, commandLine);
#else
        // Built without the window: decode to the terminal instead.
        commandLine.csvOut = QStringLiteral("-");
        break;
#endif
    case tavrik::CommandLine::Mode::Headless:
        break;
    }
    QCoreApplication app(argc, argv);
    QFile standardOutput;
    if (!standardOutput.open(stdout, QIODevice::WriteOnly))
        return 1;
    return tavrik::runHeadless(commandLine, standardOutput, err);
}
