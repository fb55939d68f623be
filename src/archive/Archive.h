#pragma once

#include "SqlStatement.h"
#include "decode/UtcTime.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QString>

#include <array>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace tavrik {

// A mission archive: one SQLite database file holding every beacon once, by its 216 bytes, and
// every time it was heard (docs/archive.md describes the tables). Write-ahead logging and a busy
// timeout let several programs write one archive at once; every write happens in a transaction,
// so an archive whose writer was killed holds what was committed before. Its work is kept in units
// of one job: opening and the schema (ArchiveSchema.cpp), beacons written and read (Archive.cpp),
// the tables of forwarding and fetching beside the schema (ArchiveQueue.cpp).
class Archive
{
public:
    static constexpr int BeaconBytes = 216;
    // The schema this program writes and reads (PRAGMA user_version).
    static constexpr int SchemaVersion = 1;
    // PRAGMA application_id of every archive: "TVK1".
    static constexpr int ApplicationId = 0x54564B31;
    // A reception whose source gives no time.
    static constexpr qint64 UnknownTime = 0;

    // One time a beacon was heard: seconds since 1970 (UTC) or UnknownTime, and the ids of its
    // station and source (see stationName(), sourceName()).
    struct Reception
    {
        qint64 time;
        int station;
        int source;
    };

    ~Archive();
    Archive(const Archive&) = delete;
    Archive& operator=(const Archive&) = delete;

    // Opens the archive at path, a file name always (never an SQLite URI or ":memory:"), making
    // it when there is no file there (its folder must exist): a new archive is built beside path
    // and linked in whole, so that two programs making it at once both use the one made. A file
    // that is not an archive, or an archive of a schema this program does not know, is refused
    // before anything is written to it or made beside it: error then says why. An archive in a
    // folder this user may not write is opened for reading only, where SQLite can read it.
    static std::unique_ptr<Archive> open(const QString& path, QString& error);

    // Whether path names a file that begins as an SQLite database (and so is no recording).
    static bool looksLikeDatabase(const QString& path);
    // Whether path names the archive at archivePath or a file SQLite keeps beside it (its -wal,
    // -shm or -journal), which nothing else may write.
    static bool isArchiveFile(const QString& path, const QString& archivePath);

    const QString& path() const { return m_path; }
    // The last failure, with SQLite's reason.
    const QString& error() const { return m_error; }

    // Writing: add() within begin() and commit(). begin() waits for other writers up to the busy
    // timeout (10 s); tryBegin() up to waitMs, and says Busy when another writer still holds the
    // archive then. A commit() that fails rolls back, keeping the error that says why.
    static constexpr int BusyTimeoutMs = 10000;
    bool begin();
    enum class Begun { Yes, Busy, Failed };
    Begun tryBegin(int waitMs);
    bool commit();
    bool inTransaction() const { return m_inTransaction; }
    // Whether SQLite found the file damaged: nothing more is written to it, and error() says what
    // to do.
    bool damaged() const { return m_damaged; }

    // The ids of a station and of a source by name, made when new; -1 on failure.
    int stationId(const QString& name);
    int sourceId(const QString& name);

    enum class Added { NewBeacon, NewReception, Known, Failed };
    // Adds a beacon heard at time (seconds since 1970, UTC, or UnknownTime) by station from
    // source. NewBeacon: the archive did not hold its bytes; NewReception: it did, but not this
    // reception; Known: nothing was new. form names the form the frame came in when it was not the
    // 216 bytes alone ("crc16", see frameFormName()); it is kept with the reception.
    Added add(const quint8* bytes, qint64 time, int station, int source, const char* form = nullptr);

    // Every beacon whose own time (bytes 4-7) lies in [fromTime, toTime], in order of that time,
    // with its receptions in order of time (unknown times last), read in one snapshot. visit
    // returns false to stop. False with error() when reading failed.
    bool forEachBeacon(qint64 fromTime, qint64 toTime,
                       const std::function<bool(const quint8* bytes, std::span<const Reception> receptions)>& visit);
    const QString& stationName(int id) const;
    const QString& sourceName(int id) const;

    // The newest known reception time of the source named source: seconds since 1970, UnknownTime
    // when the archive holds no reception of it with a time; nothing, with error(), when reading
    // failed.
    std::optional<qint64> newestReceptionTime(const QString& source);

    // Where the last fetch of a satellite's frames from a server that ran to its end stopped (the
    // table fetches, made when the archive has none): seconds since 1970, UnknownTime when no fetch
    // of key ran to its end; nothing, with error(), when the archive cannot be read. A fetch that was
    // stopped leaves it as it was, so that the next one asks for the same frames again.
    std::optional<qint64> completedFetch(const QString& key);
    bool setCompletedFetch(const QString& key, qint64 time);

    // Per station id, how many of its receptions of beacons whose own time lies in [fromTime,
    // toTime] came in each form other than the beacon alone (the table reception_forms, made when
    // the first such reception is added); nothing, with error(), when reading failed.
    std::optional<std::map<int, std::map<QString, qint64>>> receptionForms(qint64 fromTime, qint64 toTime);

    // Counts, for reports and tests.
    qint64 beaconCount();
    qint64 receptionCount();

    // The queue of requests waiting for a telemetry server (the table sids_queue, made by
    // openRequestQueue() when the archive has none): form bodies, oldest first, each with the frame
    // it forwards. Frames answered lately are remembered (the table sids_sent) for RecentSentMs, so
    // that a frame two runs heard is queued once. Each change is committed at once, together with
    // whatever add() wrote before it. False, or nothing, with error() when the archive cannot be read
    // or written.
    static constexpr qint64 RecentSentMs = 3600 * 1000;
    struct QueuedRequest
    {
        qint64 id;
        QByteArray body;
    };
    struct RequestChanges
    {
        struct Frame
        {
            QByteArray frame;
            QByteArray body;
        };
        std::deque<Frame> queue;      // queued unless the queue holds the frame or it was sent lately
        std::vector<qint64> answered; // queued requests the server answered: off the queue
        std::vector<QByteArray> sent; // frames answered without being queued first
        bool empty() const { return queue.empty() && answered.empty() && sent.empty(); }
    };
    bool openRequestQueue();
    // Makes the changes in one transaction, waiting for another writer up to waitMs (-1: the busy
    // timeout). Busy leaves the queue as it was.
    Begun changeRequests(const RequestChanges& changes, qint64 nowMs, int waitMs = -1);
    std::optional<QueuedRequest> firstQueuedRequest(bool& ok);
    qint64 queuedRequestCount();
    // One forwarder at a time sends from the queue (the table sids_owner): it holds the queue under
    // a name of its own and renews the hold more often than staleMs; a hold not renewed for staleMs
    // (its run ended without letting go) may be taken over. held: whether owner holds it now.
    bool holdRequestQueue(const QString& owner, qint64 nowMs, qint64 staleMs, bool& held);
    bool releaseRequestQueue(const QString& owner);
    // Marks a queued request as sent and not answered yet, or takes the mark off.
    bool markRequestSent(qint64 id, bool sent);
    // Takes the requests marked sent off the queue and returns how many there were (-1 with
    // error()): the server may have them, so they are not sent again.
    qint64 dropSentRequests();

    // What the operator did with the window's alarm rows, by each row's key (the table
    // alarm_states, beside those of version 1, made when first written): acknowledged, and
    // shelved until a time (seconds since 1970; 0: not shelved). Nothing, with error(), when the
    // archive cannot be read; an archive without the table has none.
    struct AlarmStateRow
    {
        QString key;
        bool acknowledged = false;
        qint64 shelvedUntil = 0;
    };
    std::optional<std::vector<AlarmStateRow>> alarmStates();
    // Stores one row's state, committed at once.
    bool setAlarmState(const AlarmStateRow& row);

    // The key of a beacon: its own time times 2^32 plus a hash of its bytes (a collision takes
    // the next free value of the same second), so that the table is in beacon-time order.
    static quint32 beaconHash(const quint8* bytes);
    static qint32 beaconTime(const quint8* bytes);

private:
    Archive() = default;
    // Why path is refused before any connection is opened, or nothing; fresh when it holds no
    // table yet.
    static std::optional<QString> refusal(const QString& path, const QString& shown, bool& fresh);
    bool connect(const QString& target, int flags);
    // Reads the identity in a read transaction, and makes the tables of a fresh file under the write
    // lock. False with error(); refused when the file is another program's.
    bool checkSchema(bool fresh);
    bool openReadOnly(const QString& absolutePath);
    // Records a failure of the last SQLite call: a damaged file and a full disk say so and what to do.
    bool fail(const QString& what);
    bool damage(const QString& reason);
    void rollback();
    bool exec(const char* sql);
    bool prepare(SqlStatement& statement, const char* sql, bool persistent = false);
    // The statements of add(), kept for the connection's life.
    bool prepareWrites();
    // Keeps the form of the reception just added to beacon id.
    bool addForm(qint64 id, qint64 time, int station, const char* form);
    int nameId(const char* table, QHash<QString, int>& ids, const QString& name);
    bool loadNames(const char* table, std::vector<QString>& names);
    // What the beacon key id holds: nothing, these bytes or other bytes.
    enum class Key { Free, Same, Other, Failed };
    Key keyHolds(qint64 id, const quint8* bytes);

    QString m_path;
    QString m_error;
    sqlite3* m_db = nullptr;
    SqlStatement m_lookup;
    SqlStatement m_insertBeacon;
    SqlStatement m_insertReception;
    SqlStatement m_insertForm; // prepared with the table reception_forms, when first needed
    bool m_inTransaction = false;
    bool m_damaged = false;
    bool m_refused = false;
    int m_lastCode = 0;       // of the last failure
    bool m_lastKnown = false; // the last beacon added was in the archive already
    QHash<QString, int> m_stationIds, m_sourceIds;
    std::vector<QString> m_stationNames, m_sourceNames; // by id, for reading
};

} // namespace tavrik
