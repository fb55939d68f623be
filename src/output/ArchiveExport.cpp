/*
 * Turns an archive's stored beacons into export records. writeArchiveExports walks the beacons of
 * a time range through Archive::forEachBeacon and copies each into a reused frame buffer at the
 * offset a KISS reader uses. It packs an annex with the reception count, the first station's name
 * and the receptions JSON member, the last two only when some target needs them, and hands beacon
 * and annex to a RecordPipeline. ReceptionsJson builds that member and keeps each station's
 * opening text, so a station's name is escaped once per export.
 */
#include "ArchiveExport.h"

#include "Destination.h"
#include "JsonExport.h"
#include "LineExports.h"
#include "RecordPipeline.h"
#include "decode/FrameBuffer.h"
#include "decode/UtcTime.h"
#include "input/HexLine.h"

#include <algorithm>
#include <charconv>
#include <cstring>

namespace tavrik {

void ReceptionsJson::append(QByteArray& text, std::span<const Archive::Reception> receptions)
{
    std::vector<QByteArray>& openings = m_openings;
    const Archive& archive = m_archive;
    text += "\"receptions\":[";
    for (size_t i = 0; i < receptions.size(); ++i) {
        const Archive::Reception& r = receptions[i];
        // Station ids of zero or below share slot 0; the cache grows to the largest id seen.
        const size_t station = r.station > 0 ? size_t(r.station) : 0;
        if (openings.size() <= station)
            openings.resize(station + 1);
        // An empty slot means not yet built; once built it is never empty, since it starts with
        // {"station":.
        if (openings[station].isEmpty()) {
            openings[station] = "{\"station\":";
            appendJsonString(openings[station], archive.stationName(r.station));
            openings[station] += ",\"time\":";
        }
        if (i > 0)
            text += ',';
        text += openings[station];
        // An unknown time closes the entry as "time":null}.
        if (r.time == Archive::UnknownTime) {
            text += "null}";
            continue;
        }
        const CivilTime t = civilTime(r.time);
        // 32 bytes hold the longest entry: the quote, an 11-character year with sign, five
        // 3-character fields and Z"} make 30.
        char time[32];
        char* p = time;
        *p++ = '"';
        // Years 0 to 9999 are padded to four digits (5 becomes "0005"); other years are written
        // plainly, with a minus sign when negative.
        if (t.year < 0 || t.year > 9999) {
            p = std::to_chars(p, time + sizeof time, t.year).ptr;
        } else {
            for (int d : {1000, 100, 10, 1})
                *p++ = char('0' + t.year / d % 10);
        }
        // Each field is written as two digits: month 12, day 17 and hour 4 give "-12-17T04".
        for (auto [separator, value] : {std::pair{'-', t.month}, std::pair{'-', t.day}, std::pair{'T', t.hour},
                                        std::pair{':', t.minute}, std::pair{':', t.second}}) {
            *p++ = separator;
            *p++ = char('0' + value / 10);
            *p++ = char('0' + value % 10);
        }
        *p++ = 'Z';
        *p++ = '"';
        *p++ = '}';
        text.append(time, p - time);
    }
    text += ']';
}

bool writeArchiveExports(Archive& archive, qint64 fromTime, qint64 toTime, const LocaleFormat& format,
                         const ArchiveExports& exports)
{
    RecordPipeline pipeline(lineExportOutputs(exports.targets, exports.influxTags, exports.influxLines, true), format);
    // The union of every target's needs decides which annex parts are built per beacon.
    unsigned needs = NothingFromArchive;
    for (const ExportTarget& target : exports.targets)
        needs |= target.kind->archiveNeeds;
    Destination* const hexDump = hexDumpTarget(exports.targets);
    constexpr int Base = 2; // where a KISS reader places a beacon
    FrameBuffer buffer;
    QByteArray annex, member, hexLine;
    ReceptionsJson receptionsJson(archive);
    // Each station's name is converted to UTF-8 once and then reused by id.
    std::vector<QByteArray> stations; // UTF-8, by station id
    QString timePrefix;
    // Beacons are numbered from 1 in the order forEachBeacon gives them.
    int number = 0;
    const bool read = archive.forEachBeacon(
        fromTime, toTime, [&](const quint8* bytes, std::span<const Archive::Reception> receptions) {
            std::memcpy(buffer.data() + Base, bytes, Archive::BeaconBytes);
            // A static empty name lets source stay a reference when a beacon has no receptions.
            static const QString none;
            const QString& source = receptions.empty() ? none : archive.sourceName(receptions.front().source);
            // resize(0) empties member but keeps its capacity for the next beacon.
            member.resize(0);
            if (needs & ReceptionsMember)
                receptionsJson.append(member, receptions);
            QByteArrayView station;
            if ((needs & FirstStation) && !receptions.empty()) {
                const size_t id = size_t(std::max(receptions.front().station, 0));
                if (stations.size() <= id)
                    stations.resize(id + 1);
                if (stations[id].isNull())
                    stations[id] = archive.stationName(receptions.front().station).toUtf8();
                station = stations[id];
            }
            packArchiveAnnex(annex, int(receptions.size()), station, member);
            pipeline.addBeacon(buffer, Base, source, ++number, annex);
            if (hexDump) {
                const bool known = !receptions.empty() && receptions.front().time != Archive::UnknownTime;
                // Reception times are whole seconds; multiplying by 1000 gives the milliseconds
                // the text expects. An unknown time gives an empty prefix.
                timePrefix = known ? utcMillisecondsText(quint64(receptions.front().time) * 1000) : QString();
                writeHexLine(hexLine, bytes, Archive::BeaconBytes, exports.hexTimestamps ? &timePrefix : nullptr);
                hexDump->write(hexLine);
            }
            // Returning true asks forEachBeacon for the next beacon.
            return true;
        });
    // Finishing the pipeline makes every record reach the outputs before the read result is
    // returned.
    pipeline.finish();
    return read;
}

} // namespace tavrik
