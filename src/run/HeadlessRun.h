#pragma once

class QIODevice;
class QTextStream;

namespace tavrik {

struct CommandLine;

// The runs the command line chooses among when it opens no window.
enum class Run {
    Files,         // FILEs to the exports
    Archive,       // --archive: FILEs into the archive, the archive to the exports
    FilesToInflux, // Files or Archive with --influx-url: the lines posted while the files are read
    Live,          // --kiss-tcp
    SatnogsFetch,  // --archive --satnogs-fetch
};

// The run a headless command line asks for.
Run chooseRun(const CommandLine& commandLine);

// Runs what the command line asks for without a window: the choice of chooseRun(), made here
// once. A run that waits on the network (live reception, InfluxDB, SatNOGS DB) gets an event loop,
// made here when there is no application object yet. Exports to "-" go to standardOutput, messages
// to err. Returns the program's exit code.
int runHeadless(const CommandLine& commandLine, QIODevice& standardOutput, QTextStream& err);

} // namespace tavrik
