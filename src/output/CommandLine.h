#pragma once

#include "input/RecordingFiles.h"

#include <QString>
#include <QStringList>

#include <optional>

class QIODevice;
class QTextStream;

namespace tavrik {

// tavrik-decoder [options] [FILE...]
struct CommandLine
{
    enum class Mode { Window, Headless, Help, Version, UsageError };

    Mode mode = Mode::Window;
    QString message; // the help text, or what is wrong with the arguments
    QStringList files;
    QString csvOut; // "-" for standard output
    QString jsonOut;
    QString hexdumpOut;
    QString influxOut;
    bool addTimestamp = false;
    std::optional<RecordingFormat> format;
    QString localeName;     // empty: the system's
    QString configFile;     // empty: conf.ini beside the program
    QString limitsFile;     // empty: limits.ini beside the configuration file
    bool tcpServer = false; // start with the TCP listener switched on
    QString kissHost;       // --kiss-tcp: the KISS TCP server to read beacons from; empty: none
    quint16 kissPort = 0;
    QString recordFile; // --record: the KISS recording every frame received is appended to
};

// Parses the arguments, argument 0 being the program. An export option makes the run headless;
// an unknown option, or an export option without a FILE, is a usage error. --kiss-tcp takes the
// place of FILEs: with an export option the headless run streams what the server sends.
CommandLine parseCommandLine(const QStringList& arguments);

// Loads the files as one load command and writes the requested exports. Messages go to err.
// Returns the exit code: 0, 1 when a file could not be read or written, 2 for a usage error.
int runHeadless(const CommandLine& commandLine, QIODevice& standardOutput, QTextStream& err);

} // namespace tavrik
