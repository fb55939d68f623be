#pragma once

#include "LineExports.h"
#include "archive/Archive.h"

#include <QByteArray>

#include <functional>
#include <span>
#include <vector>

namespace tavrik {

class Destination;
class LocaleFormat;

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

// The exports of a mission archive's beacons: the targets (a JSON line carries the beacon's
// "receptions", a hex line, with hexTimestamps, begins with the beacon's first reception time), and
// influxLines, when not empty, the InfluxDB lines block by block.
struct ArchiveExports
{
    std::vector<ExportTarget> targets;
    QByteArray influxTags;
    std::function<void(const QByteArray& lines)> influxLines;
    bool hexTimestamps = false;
};

// Writes every beacon of archive whose own time lies in [fromTime, toTime] to the exports, in
// beacon-time order, as the command line's --archive writes them: a beacon's record is named after
// the source of its first reception. The destinations are written to, not finished, and nothing
// is held beyond a few blocks of beacons, however large the archive. False, with archive.error(),
// when reading failed.
bool writeArchiveExports(Archive& archive, qint64 fromTime, qint64 toTime, const LocaleFormat& format,
                         const ArchiveExports& exports);

} // namespace tavrik
