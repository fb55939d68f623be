#pragma once

namespace tavrik {

struct CommandLine;

// Opens the main window, loads the command line's files as one load command would, and runs the
// event loop until the window closes. Returns the program's exit code.
int runWindow(int& argc, char** argv, const CommandLine& commandLine);

} // namespace tavrik
