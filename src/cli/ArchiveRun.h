#pragma once

#include "archive/Archive.h"

#include <QByteArray>

#include <functional>
#include <span>
#include <vector>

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

// The JSON member "receptions":[{"station":"…","time":"2017-12-17T04:40:02Z"},…] of a beacon's
// receptions, null for an unknown time, for the stations of one archive read by forEachBeacon().
class ReceptionsJson
{
public:
    explicit ReceptionsJson(const Archive& archive) : m_archive(archive) {}
    // Appends the member to text.
    void append(QByteArray& text, std::span<const Archive::Reception> receptions);

private:
    const Archive& m_archive;
    std::vector<QByteArray> m_openings; // by station id: {"station":"…","time":
};

} // namespace tavrik
