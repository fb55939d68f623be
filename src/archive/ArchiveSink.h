#pragma once

#include "Archive.h"
#include "input/RecordSink.h"
#include "mission/FrameForms.h"

#include <QElapsedTimer>
#include <QString>

#include <array>
#include <vector>

namespace tavrik {

// The sink that stores beacons in a mission archive: each beacon with one reception at the time its
// reader gives it, by the station the reader names or else the one set last, from the source set
// last. Writes are committed in batches (and by commit()), so a run that is killed leaves the
// archive with what it committed, and importing again completes it.
//
// Live beacons (Mode::Live) are held in memory as they arrive and stored by commit()
// in one short transaction: the write lock is taken only for that, so other programs may write
// and read between. A busy archive (another program writing, a VACUUM) is no failure: the beacons
// stay held, up to MaxHeld, until a later commit() finds it free; takeNotice() tells when the
// sink starts waiting and when it has caught up.
class ArchiveSink : public RecordSink
{
public:
    enum class Mode {
        Import, // beacons are written as they come, committed in batches
        Live    // beacons are held in memory and stored by each commit() in one short transaction
    };
    // Live beacons held at most while the archive is busy (about 60 MB); later ones are not stored.
    static constexpr int MaxHeld = 1 << 18;
    // A wait for the archive is told once it has lasted this long.
    static constexpr int WaitNoticeMs = 1000;

    // A batch of 1 commits every beacon.
    ArchiveSink(Archive& archive, Mode mode, int batch = 8192);
    ~ArchiveSink() override;

    // The station and source of the beacons that follow. False, with error(), when they cannot
    // be stored.
    bool setOrigin(const QString& station, const QString& source);

    // Stores the beacon heard at the reception's time (Archive::UnknownTime when it has none); a
    // station the reception names takes the place of the origin's.
    bool takeBeacon(const FrameBuffer& buffer, int base, const LocaleFormat& format, const Reception& reception,
                    QByteArrayView hexLine) override;

    // Commits what was added, and stores the live beacons held when the archive is free. False,
    // with error(), only when the archive cannot be written: damaged, a full disk, a lost file.
    bool commit();
    // The end of a run: stores what is held, waiting for a busy archive as a writer does (its busy
    // timeout). False, with error(), when that fails.
    bool finish();
    // What to tell about waiting for a busy archive since the last call, a line each; empty when
    // nothing happened.
    QString takeNotice();

    bool ok() const { return m_ok; }
    const QString& error() const { return m_error; }
    // Beacons taken, beacons new to the archive and receptions new to it (of new beacons or known
    // ones) since resetCounts(). Live beacons count when they are stored.
    int beacons() const { return m_beacons; }
    int newBeacons() const { return m_new; }
    int newReceptions() const { return m_newReceptions; }
    void resetCounts() { m_beacons = m_new = m_newReceptions = 0; }
    // Live beacons held, not yet stored; the longest time the write lock was held to store them.
    int held() const { return int(m_held.size()); }
    qint64 longestHoldMs() const { return m_longestHoldMs; }

private:
    struct HeldBeacon
    {
        std::array<quint8, Archive::BeaconBytes> bytes;
        qint64 time;
        int station;
        int source;
        FrameForm form;
    };

    bool fail();
    // Holds a live beacon for the next commit(); true also when the hold is full and it is dropped.
    bool hold(const quint8* bytes, qint64 time, FrameForm form);
    // The id of the station the reception names, or of the origin's; -1 on failure.
    int stationOf(const Reception& reception);
    bool add(const quint8* bytes, qint64 time, int station, int source, FrameForm form);
    // Commits, and stores the held beacons; a busy archive leaves them held unless wait.
    bool store(bool wait);
    bool storeHeld(bool wait);
    void notice(const QString& line);

    Archive& m_archive;
    const Mode m_mode;
    const int m_batch;
    QString m_namedStation; // the station last named by a reception, and its id
    int m_namedStationId = -1;
    int m_station = -1;
    int m_source = -1;
    int m_pending = 0; // added since the last commit
    int m_beacons = 0;
    int m_new = 0;
    int m_newReceptions = 0;
    bool m_ok = true;
    QString m_error;
    std::vector<HeldBeacon> m_held;
    QElapsedTimer m_waiting; // valid while the archive was found busy
    bool m_waitTold = false;
    qint64 m_notHeld = 0; // live beacons not stored since the hold was full
    qint64 m_longestHoldMs = 0;
    QString m_notice;
};

} // namespace tavrik
