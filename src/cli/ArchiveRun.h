#pragma once

#include <QByteArray>

#include <functional>

class QIODevice;
class QTextStream;

namespace tavrik {

struct CommandLine;

// The headless run of --archive without --kiss-tcp: imports the FILEs into the archive, one line
// per file on err ("pass.kss: 60 beacons, 12 new"), then writes the requested exports of the
// archive's beacons in beacon-time order, within --from and --to. Returns the exit code: 0, or 1
// when the archive cannot be opened or written, a FILE could not be read or an OUT not written.
// influxLines, when given, takes the InfluxDB lines as runHeadless() hands them on.
int runArchive(const CommandLine& commandLine, QIODevice& standardOutput, QTextStream& err,
               const std::function<void(const QByteArray& lines)>& influxLines = {});

} // namespace tavrik
