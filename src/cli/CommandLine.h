#pragma once

#include "input/RecordingFiles.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

class QIODevice;
class QTextStream;

namespace tavrik {

struct LineExport;

// tavrik-decoder [options] [FILE...]
struct CommandLine
{
    enum class Mode { Window, Headless, Help, Version, UsageError };

    Mode mode = Mode::Window;
    QString message; // the help text, or what is wrong with the arguments
    QStringList files;
    // The line exports asked for, in the order of lineExports(), each with its OUT ("-" for
    // standard output).
    struct Export
    {
        const LineExport* kind;
        QString out;
    };
    std::vector<Export> exports;
    bool addTimestamp = false;
    std::optional<RecordingFormat> format;
    QString localeName;     // empty: the system's
    QString configFile;     // empty: conf.ini beside the program
    QString limitsFile;     // empty: limits.ini beside the configuration file
    bool tcpServer = false; // start with the TCP listener switched on
    QString kissHost;       // --kiss-tcp: the KISS TCP server to read beacons from; empty: none
    quint16 kissPort = 0;
    QString recordFile;  // --record: the KISS recording every frame received is appended to
    QString archiveFile; // --archive: the mission archive FILEs are imported into and exports read
    QString station;     // --station: the station that heard what is imported or received
    // --from and --to: the first and the last beacon time (seconds since 1970) an archive export
    // takes, both included.
    std::optional<qint64> fromTime;
    std::optional<qint64> toTime;
    QString influxUrl;         // --influx-url: the InfluxDB write endpoint; empty: none
    QByteArray influxTags;     // --influx-tag: the tags of every line protocol line, escaped (see influxTags())
    bool sids = false;         // --sids: forward every live beacon to SatNOGS DB (the SIDS_ keys of conf.ini)
    bool sidsDryRun = false;   // --sids-dry-run: print each request to standard output instead of sending it
    bool satnogsFetch = false; // --satnogs-fetch: fetch the satellite's frames from SatNOGS DB into the archive

    // The OUT of --option, or an empty text when that export was not asked for.
    QString out(QStringView option) const;
};

// Parses the arguments, argument 0 being the program. An export option makes the run headless.
// Usage errors: an unknown option (named whole, with the way to read a file whose name starts with
// "-"), an export option without a FILE, an OUT that is one of the FILEs under any name (hard and
// symbolic links included), two exports to one OUT, two exports to standard output. --kiss-tcp takes the
// place of FILEs: with an export option the headless run streams what the server sends. Without
// one, a single FILE that is a mission archive may stand beside it: the window opens the archive
// and stores what arrives in it.
// --archive makes the run headless: FILEs are imported, exports read the archive, --kiss-tcp
// stores what arrives. The archive is never a FILE, an OUT or the recording. --sids and
// --sids-dry-run need --kiss-tcp and make the run headless; a dry run owns standard output.
// --satnogs-fetch needs --archive and runs alone: no FILE, export or --kiss-tcp beside it.
// A mission summary (--stations, --clock) needs --archive and does not go with --kiss-tcp.
CommandLine parseCommandLine(const QStringList& arguments);

} // namespace tavrik
