#pragma once

#include "Archive.h"
#include "input/RecordSink.h"

#include <QString>

namespace tavrik {

// The sink that stores beacons in a mission archive: each beacon with one reception by the
// station and from the source set last. Writes are committed in batches (and by commit()), so a
// run that is killed leaves the archive with what it committed, and importing again completes it.
class ArchiveSink : public RecordSink
{
public:
    enum class ReceptionTime {
        Recorded, // the reception time the reader read last (KISS timestamp frame, log time line, …)
        Arrival   // the moment the beacon arrives (live reception)
    };

    // receptionTimeText is the reader's last reception time (the session's), read for Recorded.
    // A batch of 1 commits every beacon.
    ArchiveSink(Archive& archive, const QString& receptionTimeText, ReceptionTime time, int batch = 8192);
    ~ArchiveSink() override;

    // The station and source of the beacons that follow. False, with error(), when they cannot
    // be stored.
    bool setOrigin(const QString& station, const QString& source);

    // The station that heard the beacon read last, as its reader names it (the session's): when not
    // empty it takes the place of the origin's station.
    void setReceptionStation(const QString* station) { m_receptionStation = station; }

    bool takeBeacon(const FrameBuffer& buffer, int base, const LocaleFormat& format, const QString& fileName,
                    QByteArrayView hexLine) override;

    // Commits what was added. False, with error(), when that fails.
    bool commit();

    bool ok() const { return m_ok; }
    const QString& error() const { return m_error; }
    // Beacons taken, beacons new to the archive and receptions new to it (of new beacons or known
    // ones) since resetCounts().
    int beacons() const { return m_beacons; }
    int newBeacons() const { return m_new; }
    int newReceptions() const { return m_newReceptions; }
    void resetCounts() { m_beacons = m_new = m_newReceptions = 0; }

private:
    bool fail();

    Archive& m_archive;
    const QString& m_receptionTimeText;
    const ReceptionTime m_time;
    const int m_batch;
    const QString* m_receptionStation = nullptr;
    QString m_namedStation; // the station last named by the reader, and its id
    int m_namedStationId = -1;
    int m_station = -1;
    int m_source = -1;
    int m_pending = 0; // added since the last commit
    int m_beacons = 0;
    int m_new = 0;
    int m_newReceptions = 0;
    bool m_ok = true;
    QString m_error;
};

} // namespace tavrik
