// Entry point of the window module that tavrik-decoder loads when it opens its window.
#include "cli/CommandLine.h"
#include "ui/Application.h"

extern "C" Q_DECL_EXPORT int tavrikRunWindow(int& argc, char** argv, const tavrik::CommandLine& commandLine)
{
    return tavrik::runWindow(argc, argv, commandLine);
}
