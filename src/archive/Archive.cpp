// The beacons of a mission archive: the import's insert-or-look-up by beacon key, and the export's
// walk in beacon-time order with the names of stations and sources.
#include "Archive.h"

#include <QtEndian>

#include <algorithm>
#include <cstring>
#include <sqlite3.h>

namespace tavrik {

namespace {

constexpr qint64 KeysPerSecond = qint64(1) << 32; // beacon ids of one beacon time

} // namespace

quint32 Archive::beaconHash(const quint8* bytes)
{
    // FNV-1a over 27 little-endian 64-bit words, then a final mix (from MurmurHash3's fmix64):
    // the same on every machine and in every build, as the key must be.
    quint64 h = 0xcbf29ce484222325ULL;
    for (int i = 0; i < BeaconBytes; i += 8) {
        quint64 word;
        std::memcpy(&word, bytes + i, 8);
        h ^= qFromLittleEndian(word);
        h *= 0x100000001b3ULL;
    }
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccdULL;
    h ^= h >> 33;
    h *= 0xc4ceb9fe1a85ec53ULL;
    h ^= h >> 33;
    return static_cast<quint32>(h);
}

qint32 Archive::beaconTime(const quint8* bytes)
{
    return static_cast<qint32>(quint32(bytes[4]) << 24 | quint32(bytes[5]) << 16 | quint32(bytes[6]) << 8 |
                               quint32(bytes[7]));
}

bool Archive::prepareWrites()
{
    return prepare(m_lookup, "SELECT bytes = ?2 FROM beacons WHERE id = ?1", true) &&
           prepare(m_insertBeacon, "INSERT INTO beacons(id, bytes) VALUES(?1, ?2) ON CONFLICT DO NOTHING", true) &&
           prepare(m_insertReception,
                   "INSERT OR IGNORE INTO receptions(beacon, time, station, source) VALUES(?1, ?2, ?3, ?4)", true);
}

int Archive::nameId(const char* table, QHash<QString, int>& ids, const QString& name)
{
    if (auto found = ids.constFind(name); found != ids.cend())
        return *found;
    const QByteArray utf8 = name.toUtf8();
    const QByteArray insert = QByteArray("INSERT OR IGNORE INTO ") + table + "(name) VALUES(?1)";
    const QByteArray select = QByteArray("SELECT id FROM ") + table + " WHERE name = ?1";
    int id = -1;
    for (const QByteArray& sql : {insert, select}) {
        SqlStatement statement;
        if (!prepare(statement, sql.constData()))
            return -1;
        sqlite3_bind_text(statement, 1, utf8.constData(), int(utf8.size()), SQLITE_STATIC);
        const int rc = sqlite3_step(statement);
        if (rc == SQLITE_ROW)
            id = sqlite3_column_int(statement, 0);
        else if (rc != SQLITE_DONE)
            fail(QString());
    }
    if (id > 0)
        ids.insert(name, id);
    return id;
}

namespace {

// Keeps a name made or found by id readable by id as well.
void rememberName(std::vector<QString>& names, int id, const QString& name)
{
    if (id < 0)
        return;
    if (names.size() <= size_t(id))
        names.resize(size_t(id) + 1);
    names[size_t(id)] = name;
}

} // namespace

int Archive::stationId(const QString& name)
{
    const int id = nameId("stations", m_stationIds, name);
    rememberName(m_stationNames, id, name);
    return id;
}

int Archive::sourceId(const QString& name)
{
    const int id = nameId("sources", m_sourceIds, name);
    rememberName(m_sourceNames, id, name);
    return id;
}

Archive::Key Archive::keyHolds(qint64 id, const quint8* bytes)
{
    sqlite3_bind_int64(m_lookup, 1, id);
    sqlite3_bind_blob(m_lookup, 2, bytes, BeaconBytes, SQLITE_STATIC);
    const int rc = sqlite3_step(m_lookup);
    const bool same = rc == SQLITE_ROW && sqlite3_column_int(m_lookup, 0) == 1;
    sqlite3_reset(m_lookup);
    if (rc == SQLITE_DONE)
        return Key::Free;
    if (rc != SQLITE_ROW)
        return fail(QString()), Key::Failed;
    return same ? Key::Same : Key::Other;
}

Archive::Added Archive::add(const quint8* bytes, qint64 time, int station, int source, const char* form)
{
    const qint64 first = qint64(beaconTime(bytes)) * KeysPerSecond;
    quint32 low = beaconHash(bytes);
    bool isNew = false;
    qint64 id = 0;
    for (;;) {
        id = first + low;
        // A file is mostly new or mostly known: after a known beacon the key is looked up first,
        // after a new one the beacon goes straight in. A key taken by other bytes (rarely) makes
        // the next key of the same second the one to try.
        Key key = m_lastKnown ? keyHolds(id, bytes) : Key::Free;
        if (key == Key::Free) {
            sqlite3_bind_int64(m_insertBeacon, 1, id);
            sqlite3_bind_blob(m_insertBeacon, 2, bytes, BeaconBytes, SQLITE_STATIC);
            const int inserted = sqlite3_step(m_insertBeacon);
            sqlite3_reset(m_insertBeacon);
            if (inserted != SQLITE_DONE)
                return fail(QString()), Added::Failed;
            if (sqlite3_changes(m_db) > 0) {
                isNew = true;
                break;
            }
            key = keyHolds(id, bytes);
        }
        if (key == Key::Same)
            break;
        if (key != Key::Other)
            return Added::Failed;
        ++low;
    }
    m_lastKnown = !isNew;
    sqlite3_bind_int64(m_insertReception, 1, id);
    sqlite3_bind_int64(m_insertReception, 2, time);
    sqlite3_bind_int(m_insertReception, 3, station);
    sqlite3_bind_int(m_insertReception, 4, source);
    const int rc = sqlite3_step(m_insertReception);
    sqlite3_reset(m_insertReception);
    if (rc != SQLITE_DONE)
        return fail(QString()), Added::Failed;
    const bool newReception = isNew || sqlite3_changes(m_db) > 0;
    if (form && !addForm(id, time, station, form))
        return Added::Failed;
    if (isNew)
        return Added::NewBeacon;
    return newReception ? Added::NewReception : Added::Known;
}

bool Archive::loadNames(const char* table, std::vector<QString>& names)
{
    names.clear();
    SqlStatement statement;
    const QByteArray sql = QByteArray("SELECT id, name FROM ") + table;
    if (!prepare(statement, sql.constData()))
        return false;
    int rc;
    while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
        const qint64 id = sqlite3_column_int64(statement, 0);
        if (id < 0 || id > (1 << 24))
            continue;
        if (names.size() <= size_t(id))
            names.resize(size_t(id) + 1);
        names[size_t(id)] = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement, 1)),
                                              sqlite3_column_bytes(statement, 1));
    }
    return rc == SQLITE_DONE || fail(QString());
}

const QString& Archive::stationName(int id) const
{
    static const QString none;
    return id >= 0 && size_t(id) < m_stationNames.size() ? m_stationNames[size_t(id)] : none;
}

const QString& Archive::sourceName(int id) const
{
    static const QString none;
    return id >= 0 && size_t(id) < m_sourceNames.size() ? m_sourceNames[size_t(id)] : none;
}

namespace {

// The first and last beacon keys of the beacon times fromTime to toTime; nothing when no beacon
// time (32 bits) lies between them.
std::optional<std::pair<qint64, qint64>> keyRange(qint64 fromTime, qint64 toTime)
{
    if (fromTime > INT32_MAX || toTime < INT32_MIN)
        return std::nullopt;
    fromTime = std::max<qint64>(fromTime, INT32_MIN);
    toTime = std::min<qint64>(toTime, INT32_MAX);
    if (fromTime > toTime)
        return std::nullopt;
    return std::pair(fromTime * KeysPerSecond, toTime * KeysPerSecond + (KeysPerSecond - 1));
}

// How a walk over the beacons and their receptions ended.
struct WalkEnd
{
    int beaconRc = SQLITE_DONE;    // the last step of the beacons
    int receptionRc = SQLITE_DONE; // and of the receptions
    int badSize = -1;              // the size of a beacon's bytes that are not a beacon's, or -1
};

// Hands visit every beacon of the statement beacons (id, bytes) with its receptions from the
// statement receptions (beacon, time, station, source), both in id order, until visit says stop.
WalkEnd walkBeacons(sqlite3_stmt* beacons, sqlite3_stmt* receptions,
                    const std::function<bool(const quint8*, std::span<const Archive::Reception>)>& visit)
{
    WalkEnd end;
    std::vector<Archive::Reception> heard;
    end.receptionRc = sqlite3_step(receptions);
    while ((end.beaconRc = sqlite3_step(beacons)) == SQLITE_ROW) {
        const qint64 id = sqlite3_column_int64(beacons, 0);
        const void* bytes = sqlite3_column_blob(beacons, 1);
        if (!bytes || sqlite3_column_bytes(beacons, 1) != Archive::BeaconBytes) {
            end.badSize = sqlite3_column_bytes(beacons, 1);
            break;
        }
        heard.clear();
        // Both are in id order: the receptions of this beacon are the next ones.
        while (end.receptionRc == SQLITE_ROW && sqlite3_column_int64(receptions, 0) <= id) {
            if (sqlite3_column_int64(receptions, 0) == id)
                heard.push_back({sqlite3_column_int64(receptions, 1), sqlite3_column_int(receptions, 2),
                                 sqlite3_column_int(receptions, 3)});
            end.receptionRc = sqlite3_step(receptions);
        }
        // Unknown times last: the first reception is the earliest known one.
        std::stable_partition(heard.begin(), heard.end(),
                              [](const Archive::Reception& r) { return r.time != Archive::UnknownTime; });
        if (!visit(static_cast<const quint8*>(bytes), heard))
            break;
    }
    return end;
}

bool stepped(int rc)
{
    return rc == SQLITE_ROW || rc == SQLITE_DONE;
}

} // namespace

bool Archive::forEachBeacon(
    qint64 fromTime, qint64 toTime,
    const std::function<bool(const quint8* bytes, std::span<const Reception> receptions)>& visit)
{
    if (!commit())
        return false;
    const std::optional<std::pair<qint64, qint64>> keys = keyRange(fromTime, toTime);
    if (!keys)
        return true;
    // One read transaction: the beacons, their receptions and the names all from one snapshot.
    if (!exec("BEGIN"))
        return false;
    SqlStatement beacons;
    SqlStatement receptions;
    bool ok = loadNames("stations", m_stationNames) && loadNames("sources", m_sourceNames) &&
              prepare(beacons, "SELECT id, bytes FROM beacons WHERE id BETWEEN ?1 AND ?2 ORDER BY id") &&
              prepare(receptions, "SELECT beacon, time, station, source FROM receptions "
                                  "WHERE beacon BETWEEN ?1 AND ?2 ORDER BY beacon, time, station");
    if (ok) {
        for (sqlite3_stmt* statement : {beacons.get(), receptions.get()}) {
            sqlite3_bind_int64(statement, 1, keys->first);
            sqlite3_bind_int64(statement, 2, keys->second);
        }
        const WalkEnd end = walkBeacons(beacons, receptions, visit);
        if (end.badSize >= 0)
            ok = damage(QStringLiteral("a beacon is stored with %1 bytes").arg(end.badSize));
        else if (!stepped(end.beaconRc) || !stepped(end.receptionRc))
            ok = fail(QString());
    }
    // The read transaction ends once its statements are gone.
    beacons = SqlStatement();
    receptions = SqlStatement();
    if (!sqlite3_get_autocommit(m_db))
        sqlite3_exec(m_db, "COMMIT", nullptr, nullptr, nullptr);
    return ok;
}

std::optional<qint64> Archive::newestReceptionTime(const QString& source)
{
    SqlStatement statement;
    if (!prepare(statement, "SELECT max(r.time) FROM receptions r JOIN sources s ON s.id = r.source "
                            "WHERE s.name = ?1 AND r.time != 0"))
        return std::nullopt;
    const QByteArray name = source.toUtf8();
    sqlite3_bind_text(statement, 1, name.constData(), int(name.size()), SQLITE_STATIC);
    std::optional<qint64> newest;
    if (sqlite3_step(statement) == SQLITE_ROW)
        newest = sqlite3_column_type(statement, 0) == SQLITE_NULL ? UnknownTime : sqlite3_column_int64(statement, 0);
    else
        fail(QString());
    return newest;
}

qint64 Archive::beaconCount()
{
    return queryInteger(m_db, "SELECT count(*) FROM beacons").value_or(-1);
}

qint64 Archive::receptionCount()
{
    return queryInteger(m_db, "SELECT count(*) FROM receptions").value_or(-1);
}

} // namespace tavrik
