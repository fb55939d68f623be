// The mission archive on one SQLite connection: the checks that refuse a file before anything
// writes to it, the schema, the import's insert-or-look-up and the export's walk in beacon-time
// order, with the --from/--to time texts they are limited by. They stay in one file, longer than
// most, because each statement relies on the schema written at its top.
#include "Archive.h"

#include "decode/UtcTime.h"
#include "input/FileSafety.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>

#include <algorithm>
#include <cstring>
#include <sqlite3.h>

namespace tavrik {

namespace {

constexpr char DatabaseMagic[] = "SQLite format 3"; // and a NUL: the first 16 bytes of every database
constexpr int BusyTimeoutMs = 10000;                // how long a writer waits for another
constexpr int CacheKiB = 16 * 1024;                 // pages kept in memory per connection
constexpr qint64 KeysPerSecond = qint64(1) << 32;   // beacon ids of one beacon time

// The tables of schema version 1; docs/archive.md explains them.
constexpr const char* SchemaV1 = R"(
CREATE TABLE stations(id INTEGER PRIMARY KEY, name TEXT NOT NULL UNIQUE);
CREATE TABLE sources(id INTEGER PRIMARY KEY, name TEXT NOT NULL UNIQUE);
CREATE TABLE beacons(id INTEGER PRIMARY KEY, bytes BLOB NOT NULL CHECK(length(bytes) = 216));
CREATE TABLE receptions(
    beacon INTEGER NOT NULL REFERENCES beacons(id),
    time INTEGER NOT NULL,
    station INTEGER NOT NULL REFERENCES stations(id),
    source INTEGER NOT NULL REFERENCES sources(id),
    PRIMARY KEY(beacon, time, station)
) WITHOUT ROWID;
PRAGMA application_id = 1414941489;
PRAGMA user_version = 1;
)";
static_assert(Archive::ApplicationId == 1414941489);

QString sqliteText(sqlite3* db)
{
    return db ? QString::fromUtf8(sqlite3_errmsg(db)) : QStringLiteral("out of memory");
}

// One integer a statement gives, or nothing.
std::optional<qint64> queryInteger(sqlite3* db, const char* sql)
{
    sqlite3_stmt* statement = nullptr;
    std::optional<qint64> value;
    if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) == SQLITE_OK && sqlite3_step(statement) == SQLITE_ROW)
        value = sqlite3_column_int64(statement, 0);
    sqlite3_finalize(statement);
    return value;
}

QByteArray systemPath(const QString& path)
{
    return QFile::encodeName(path);
}

// What an existing database file holds, read through a read-only connection that writes nothing.
struct Header
{
    qint64 applicationId = 0;
    qint64 userVersion = 0;
    qint64 tables = 0;
};

std::optional<Header> readHeader(const QString& path, QString& reason)
{
    sqlite3* db = nullptr;
    std::optional<Header> header;
    if (sqlite3_open_v2(systemPath(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_busy_timeout(db, BusyTimeoutMs);
        const auto id = queryInteger(db, "PRAGMA application_id");
        const auto version = queryInteger(db, "PRAGMA user_version");
        const auto tables = queryInteger(db, "SELECT count(*) FROM sqlite_schema");
        if (id && version && tables)
            header = Header{*id, *version, *tables};
    }
    if (!header)
        reason = sqliteText(db);
    sqlite3_close(db);
    return header;
}

// Days since 1970-01-01 of a date of the proleptic Gregorian calendar (H. Hinnant's
// days_from_civil).
qint64 daysFromCivil(qint64 y, unsigned m, unsigned d)
{
    y -= m <= 2;
    const qint64 era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<qint64>(doe) - 719468;
}

bool isLeapYear(int y)
{
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

// Digits at text[at..at+count) as a number, or -1.
int digitsAt(QStringView text, qsizetype at, int count)
{
    if (at + count > text.size())
        return -1;
    int value = 0;
    for (int i = 0; i < count; ++i) {
        const QChar c = text[at + i];
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return -1;
        value = value * 10 + (c.unicode() - '0');
    }
    return value;
}

// Seconds since 1970 of a valid date and time, or nothing.
std::optional<qint64> utcSeconds(int year, int month, int day, int hour, int minute, int second)
{
    static constexpr int monthDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (year < 0 || month < 1 || month > 12 || day < 1 || hour < 0 || hour > 23 || minute < 0 || minute > 59 ||
        second < 0 || second > 59)
        return std::nullopt;
    if (day > monthDays[month - 1] + (month == 2 && isLeapYear(year) ? 1 : 0))
        return std::nullopt;
    return daysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) * 86400 + hour * 3600 +
           minute * 60 + second;
}

} // namespace

std::optional<UtcSpan> parseUtcTime(QStringView text)
{
    const bool iso = text.size() > 10 && text[10] == QLatin1Char('T');
    if (iso && text.endsWith(QLatin1Char('Z')))
        text.chop(1);
    if (text.size() < 10 || text[4] != QLatin1Char('-') || text[7] != QLatin1Char('-'))
        return std::nullopt;
    const int year = digitsAt(text, 0, 4), month = digitsAt(text, 5, 2), day = digitsAt(text, 8, 2);
    if (text.size() == 10) {
        const auto first = utcSeconds(year, month, day, 0, 0, 0);
        return first ? std::optional<UtcSpan>({*first, *first + 86399}) : std::nullopt;
    }
    if ((text.size() != 16 && text.size() != 19) || (text[10] != QLatin1Char(' ') && !iso) ||
        text[13] != QLatin1Char(':') || (text.size() == 19 && text[16] != QLatin1Char(':')))
        return std::nullopt;
    const int hour = digitsAt(text, 11, 2), minute = digitsAt(text, 14, 2);
    const int second = text.size() == 19 ? digitsAt(text, 17, 2) : 0;
    const auto first = utcSeconds(year, month, day, hour, minute, second);
    if (!first)
        return std::nullopt;
    return UtcSpan{*first, *first + (text.size() == 19 ? 0 : 59)};
}

qint64 receptionSeconds(QStringView text)
{
    if (text.size() != 19 || text[10] != QLatin1Char(' '))
        return Archive::UnknownTime;
    const std::optional<UtcSpan> span = parseUtcTime(text);
    return span ? span->first : Archive::UnknownTime;
}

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

bool Archive::looksLikeDatabase(const QString& path)
{
    QFile file(path);
    char head[16];
    return file.open(QIODevice::ReadOnly) && file.read(head, 16) == 16 &&
           std::equal(head, head + 16, DatabaseMagic, DatabaseMagic + 16);
}

std::unique_ptr<Archive> Archive::open(const QString& path, QString& error)
{
    const QString shown = displayPath(path);
    const QFileInfo info(path);
    const bool exists = info.exists() || info.isSymLink();
    if (exists) {
        // Everything is checked through reading alone before the file is opened for writing.
        if (info.isDir()) {
            error = QStringLiteral("%1 is a folder, not a mission archive").arg(shown);
            return nullptr;
        }
        if (!info.isFile()) {
            error = QStringLiteral("%1 is not a regular file, not a mission archive").arg(shown);
            return nullptr;
        }
        // An empty file holds nothing to lose: it may become an archive (a writer killed before
        // its first commit leaves one).
        if (info.size() > 0) {
            if (!looksLikeDatabase(path)) {
                error = QStringLiteral("%1 is not a mission archive; it is left as it is").arg(shown);
                return nullptr;
            }
            QString reason;
            const std::optional<Header> header = readHeader(path, reason);
            if (!header) {
                error = QStringLiteral("%1 cannot be read as a mission archive: %2").arg(shown, reason);
                return nullptr;
            }
            // A database without a table is a new archive whose first commit never came.
            const bool fresh = header->tables == 0 && header->applicationId == 0 && header->userVersion == 0;
            if (!fresh && header->applicationId != ApplicationId) {
                error = QStringLiteral("%1 is not a mission archive; it is left as it is").arg(shown);
                return nullptr;
            }
            if (!fresh && header->userVersion != SchemaVersion) {
                error = QStringLiteral("%1 is a mission archive of version %2, which this program does not know "
                                       "(it knows version %3); it is left as it is")
                            .arg(shown)
                            .arg(header->userVersion)
                            .arg(SchemaVersion);
                return nullptr;
            }
        }
    } else if (!QFileInfo(info.absolutePath()).isDir()) {
        error = QStringLiteral("%1 cannot be made: its folder does not exist").arg(shown);
        return nullptr;
    }

    std::unique_ptr<Archive> archive(new Archive);
    archive->m_path = path;
    sqlite3* db = nullptr;
    // One thread uses a connection: SQLite's own locks between threads are not needed.
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX | (exists ? 0 : SQLITE_OPEN_CREATE);
    if (sqlite3_open_v2(systemPath(path).constData(), &db, flags, nullptr) != SQLITE_OK) {
        error = QStringLiteral("%1 cannot be opened: %2").arg(shown, sqliteText(db));
        sqlite3_close(db);
        return nullptr;
    }
    archive->m_db = db;
    sqlite3_busy_timeout(db, BusyTimeoutMs);
    // The page size counts only before the first table; larger pages keep beacons closer together
    // and the file smaller. The journal mode is kept in the file.
    const QByteArray cache = "PRAGMA cache_size = -" + QByteArray::number(CacheKiB);
    if (!archive->exec("PRAGMA page_size = 8192") || !archive->exec("PRAGMA journal_mode = WAL") ||
        !archive->exec("PRAGMA synchronous = NORMAL") || !archive->exec("PRAGMA wal_autocheckpoint = 8192") ||
        !archive->exec(cache.constData())) {
        error = QStringLiteral("%1 cannot be opened: %2").arg(shown, archive->m_error);
        return nullptr;
    }
    // Two programs may make the same archive at once: the second finds the first one's tables.
    if (!archive->begin()) {
        error = QStringLiteral("%1 cannot be opened: %2").arg(shown, archive->m_error);
        return nullptr;
    }
    const auto version = queryInteger(db, "PRAGMA user_version");
    const auto id = queryInteger(db, "PRAGMA application_id");
    const auto tables = queryInteger(db, "SELECT count(*) FROM sqlite_schema");
    if (!version || !id || !tables) {
        error = QStringLiteral("%1 cannot be read as a mission archive: %2").arg(shown, sqliteText(db));
        return nullptr;
    }
    if (*tables == 0 && *version == 0 && *id == 0) {
        if (!archive->exec(SchemaV1)) {
            error = QStringLiteral("%1 cannot be made: %2").arg(shown, archive->m_error);
            return nullptr;
        }
    } else if (*id != ApplicationId || *version != SchemaVersion) {
        // Changed between the check and now: still nothing has been written.
        error = QStringLiteral("%1 is not a mission archive of version %2; it is left as it is")
                    .arg(shown)
                    .arg(SchemaVersion);
        return nullptr;
    }
    if (!archive->commit() || !archive->prepare(archive->m_lookup, "SELECT bytes = ?2 FROM beacons WHERE id = ?1") ||
        !archive->prepare(archive->m_insertBeacon,
                          "INSERT INTO beacons(id, bytes) VALUES(?1, ?2) ON CONFLICT DO NOTHING") ||
        !archive->prepare(archive->m_insertReception,
                          "INSERT OR IGNORE INTO receptions(beacon, time, station, source) VALUES(?1, ?2, ?3, ?4)")) {
        error = QStringLiteral("%1 cannot be opened: %2").arg(shown, archive->m_error);
        return nullptr;
    }
    return archive;
}

Archive::~Archive()
{
    if (m_inTransaction)
        commit();
    sqlite3_finalize(m_lookup);
    sqlite3_finalize(m_insertBeacon);
    sqlite3_finalize(m_insertReception);
    sqlite3_close(m_db);
}

bool Archive::fail(const QString& what)
{
    m_error = what.isEmpty() ? sqliteText(m_db) : what + QStringLiteral(": ") + sqliteText(m_db);
    return false;
}

bool Archive::exec(const char* sql)
{
    return sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr) == SQLITE_OK || fail(QString());
}

bool Archive::prepare(sqlite3_stmt*& statement, const char* sql)
{
    return sqlite3_prepare_v3(m_db, sql, -1, SQLITE_PREPARE_PERSISTENT, &statement, nullptr) == SQLITE_OK ||
           fail(QString());
}

bool Archive::begin()
{
    // IMMEDIATE takes the write lock now, waiting for another writer within the busy timeout,
    // rather than failing at the first write.
    if (m_inTransaction)
        return true;
    m_inTransaction = exec("BEGIN IMMEDIATE");
    return m_inTransaction;
}

bool Archive::commit()
{
    if (!m_inTransaction)
        return true;
    if (exec("COMMIT")) {
        m_inTransaction = false;
        return true;
    }
    exec("ROLLBACK");
    m_inTransaction = false;
    return false;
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
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(m_db, sql.constData(), -1, &statement, nullptr) != SQLITE_OK) {
            fail(QString());
            return -1;
        }
        sqlite3_bind_text(statement, 1, utf8.constData(), int(utf8.size()), SQLITE_STATIC);
        const int rc = sqlite3_step(statement);
        if (rc == SQLITE_ROW)
            id = sqlite3_column_int(statement, 0);
        else if (rc != SQLITE_DONE)
            fail(QString());
        sqlite3_finalize(statement);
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

Archive::Added Archive::add(const quint8* bytes, qint64 time, int station, int source)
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
    if (isNew)
        return Added::NewBeacon;
    return sqlite3_changes(m_db) > 0 ? Added::NewReception : Added::Known;
}

bool Archive::loadNames(const char* table, std::vector<QString>& names)
{
    names.clear();
    sqlite3_stmt* statement = nullptr;
    const QByteArray sql = QByteArray("SELECT id, name FROM ") + table;
    if (sqlite3_prepare_v2(m_db, sql.constData(), -1, &statement, nullptr) != SQLITE_OK)
        return fail(QString());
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
    sqlite3_finalize(statement);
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

bool Archive::forEachBeacon(
    qint64 fromTime, qint64 toTime,
    const std::function<bool(const quint8* bytes, std::span<const Reception> receptions)>& visit)
{
    if (!commit())
        return false;
    // Beacon times are 32 bits: a wider range is cut to theirs.
    fromTime = std::clamp<qint64>(fromTime, INT32_MIN, INT32_MAX);
    toTime = std::clamp<qint64>(toTime, INT32_MIN, INT32_MAX);
    if (fromTime > toTime)
        return true;
    const qint64 firstId = fromTime * KeysPerSecond;
    const qint64 lastId = toTime * KeysPerSecond + (KeysPerSecond - 1);
    // One read transaction: the beacons, their receptions and the names all from one snapshot.
    if (!exec("BEGIN"))
        return false;
    sqlite3_stmt* beacons = nullptr;
    sqlite3_stmt* receptions = nullptr;
    bool ok = loadNames("stations", m_stationNames) && loadNames("sources", m_sourceNames) &&
              prepare(beacons, "SELECT id, bytes FROM beacons WHERE id BETWEEN ?1 AND ?2 ORDER BY id") &&
              prepare(receptions, "SELECT beacon, time, station, source FROM receptions "
                                  "WHERE beacon BETWEEN ?1 AND ?2 ORDER BY beacon, time, station");
    if (ok) {
        for (sqlite3_stmt* statement : {beacons, receptions}) {
            sqlite3_bind_int64(statement, 1, firstId);
            sqlite3_bind_int64(statement, 2, lastId);
        }
        std::vector<Reception> heard;
        int receptionRc = sqlite3_step(receptions);
        int rc;
        while ((rc = sqlite3_step(beacons)) == SQLITE_ROW) {
            const qint64 id = sqlite3_column_int64(beacons, 0);
            const void* bytes = sqlite3_column_blob(beacons, 1);
            if (!bytes || sqlite3_column_bytes(beacons, 1) != BeaconBytes)
                continue;
            heard.clear();
            // Both are in id order: the receptions of this beacon are the next ones.
            while (receptionRc == SQLITE_ROW && sqlite3_column_int64(receptions, 0) <= id) {
                if (sqlite3_column_int64(receptions, 0) == id)
                    heard.push_back({sqlite3_column_int64(receptions, 1), sqlite3_column_int(receptions, 2),
                                     sqlite3_column_int(receptions, 3)});
                receptionRc = sqlite3_step(receptions);
            }
            // Unknown times last: the first reception is the earliest known one.
            std::stable_partition(heard.begin(), heard.end(), [](const Reception& r) { return r.time != UnknownTime; });
            if (!visit(static_cast<const quint8*>(bytes), heard))
                break;
        }
        if (rc != SQLITE_ROW && rc != SQLITE_DONE)
            ok = fail(QString());
        else if (receptionRc != SQLITE_ROW && receptionRc != SQLITE_DONE)
            ok = fail(QString());
    }
    sqlite3_finalize(beacons);
    sqlite3_finalize(receptions);
    exec("COMMIT");
    return ok;
}

bool Archive::openRequestQueue()
{
    // Tables beside those of version 1: programs that do not know them open the archive as before.
    // A queue made before requests were marked sent gets its column.
    return begin() &&
           exec("CREATE TABLE IF NOT EXISTS sids_queue(id INTEGER PRIMARY KEY, body TEXT NOT NULL, "
                "sent INTEGER NOT NULL DEFAULT 0)") &&
           (queryInteger(m_db, "SELECT count(*) FROM pragma_table_info('sids_queue') WHERE name = 'sent'") == 1 ||
            exec("ALTER TABLE sids_queue ADD COLUMN sent INTEGER NOT NULL DEFAULT 0")) &&
           exec("CREATE TABLE IF NOT EXISTS sids_owner(id INTEGER PRIMARY KEY CHECK (id = 1), owner TEXT NOT NULL, "
                "renewed INTEGER NOT NULL)") &&
           commit();
}

bool Archive::queueRequest(QByteArrayView body)
{
    sqlite3_stmt* statement = nullptr;
    if (!begin() || !prepare(statement, "INSERT INTO sids_queue(body) VALUES(?1)"))
        return false;
    sqlite3_bind_text(statement, 1, body.data(), int(body.size()), SQLITE_STATIC);
    const int rc = sqlite3_step(statement);
    sqlite3_finalize(statement);
    return (rc == SQLITE_DONE || fail(QString())) && commit();
}

std::optional<Archive::QueuedRequest> Archive::firstQueuedRequest(bool& ok)
{
    sqlite3_stmt* statement = nullptr;
    ok = prepare(statement, "SELECT id, body FROM sids_queue ORDER BY id LIMIT 1");
    if (!ok)
        return std::nullopt;
    std::optional<QueuedRequest> request;
    const int rc = sqlite3_step(statement);
    if (rc == SQLITE_ROW)
        request = QueuedRequest{sqlite3_column_int64(statement, 0),
                                QByteArray(reinterpret_cast<const char*>(sqlite3_column_text(statement, 1)),
                                           sqlite3_column_bytes(statement, 1))};
    else if (rc != SQLITE_DONE)
        ok = fail(QString());
    sqlite3_finalize(statement);
    return request;
}

bool Archive::unqueueRequest(qint64 id)
{
    sqlite3_stmt* statement = nullptr;
    if (!begin() || !prepare(statement, "DELETE FROM sids_queue WHERE id = ?1"))
        return false;
    sqlite3_bind_int64(statement, 1, id);
    const int rc = sqlite3_step(statement);
    sqlite3_finalize(statement);
    return (rc == SQLITE_DONE || fail(QString())) && commit();
}

qint64 Archive::queuedRequestCount()
{
    return queryInteger(m_db, "SELECT count(*) FROM sids_queue").value_or(-1);
}

bool Archive::holdRequestQueue(const QString& owner, qint64 nowMs, qint64 staleMs, bool& held)
{
    held = false;
    sqlite3_stmt* statement = nullptr;
    if (!begin() || !prepare(statement, "INSERT INTO sids_owner(id, owner, renewed) VALUES(1, ?1, ?2) "
                                        "ON CONFLICT(id) DO UPDATE SET owner = ?1, renewed = ?2 "
                                        "WHERE owner = ?1 OR renewed < ?2 - ?3"))
        return false;
    const QByteArray name = owner.toUtf8();
    sqlite3_bind_text(statement, 1, name.constData(), int(name.size()), SQLITE_STATIC);
    sqlite3_bind_int64(statement, 2, nowMs);
    sqlite3_bind_int64(statement, 3, staleMs);
    const int rc = sqlite3_step(statement);
    sqlite3_finalize(statement);
    held = rc == SQLITE_DONE && sqlite3_changes(m_db) == 1;
    return (rc == SQLITE_DONE || fail(QString())) && commit();
}

bool Archive::releaseRequestQueue(const QString& owner)
{
    sqlite3_stmt* statement = nullptr;
    if (!begin() || !prepare(statement, "DELETE FROM sids_owner WHERE owner = ?1"))
        return false;
    const QByteArray name = owner.toUtf8();
    sqlite3_bind_text(statement, 1, name.constData(), int(name.size()), SQLITE_STATIC);
    const int rc = sqlite3_step(statement);
    sqlite3_finalize(statement);
    return (rc == SQLITE_DONE || fail(QString())) && commit();
}

bool Archive::markRequestSent(qint64 id, bool sent)
{
    sqlite3_stmt* statement = nullptr;
    if (!begin() || !prepare(statement, "UPDATE sids_queue SET sent = ?2 WHERE id = ?1"))
        return false;
    sqlite3_bind_int64(statement, 1, id);
    sqlite3_bind_int(statement, 2, sent ? 1 : 0);
    const int rc = sqlite3_step(statement);
    sqlite3_finalize(statement);
    return (rc == SQLITE_DONE || fail(QString())) && commit();
}

qint64 Archive::dropSentRequests()
{
    if (!begin() || !exec("DELETE FROM sids_queue WHERE sent != 0"))
        return -1;
    const qint64 dropped = sqlite3_changes(m_db);
    return commit() ? dropped : -1;
}

std::optional<qint64> Archive::newestReceptionTime(const QString& source)
{
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(m_db,
                           "SELECT max(r.time) FROM receptions r JOIN sources s ON s.id = r.source "
                           "WHERE s.name = ?1 AND r.time != 0",
                           -1, &statement, nullptr) != SQLITE_OK) {
        fail(QString());
        return std::nullopt;
    }
    const QByteArray name = source.toUtf8();
    sqlite3_bind_text(statement, 1, name.constData(), int(name.size()), SQLITE_STATIC);
    std::optional<qint64> newest;
    if (sqlite3_step(statement) == SQLITE_ROW)
        newest = sqlite3_column_type(statement, 0) == SQLITE_NULL ? UnknownTime : sqlite3_column_int64(statement, 0);
    else
        fail(QString());
    sqlite3_finalize(statement);
    return newest;
}

std::optional<qint64> Archive::completedFetch(const QString& key)
{
    // A table beside those of version 1, like sids_queue.
    sqlite3_stmt* statement = nullptr;
    if (!begin() || !exec("CREATE TABLE IF NOT EXISTS fetches(key TEXT PRIMARY KEY, completed INTEGER NOT NULL)") ||
        !commit() || !prepare(statement, "SELECT completed FROM fetches WHERE key = ?1"))
        return std::nullopt;
    const QByteArray name = key.toUtf8();
    sqlite3_bind_text(statement, 1, name.constData(), int(name.size()), SQLITE_STATIC);
    std::optional<qint64> completed;
    const int rc = sqlite3_step(statement);
    if (rc == SQLITE_ROW)
        completed = sqlite3_column_int64(statement, 0);
    else if (rc == SQLITE_DONE)
        completed = UnknownTime;
    else
        fail(QString());
    sqlite3_finalize(statement);
    return completed;
}

bool Archive::setCompletedFetch(const QString& key, qint64 time)
{
    sqlite3_stmt* statement = nullptr;
    if (!begin() || !prepare(statement, "INSERT OR REPLACE INTO fetches(key, completed) VALUES(?1, ?2)"))
        return false;
    const QByteArray name = key.toUtf8();
    sqlite3_bind_text(statement, 1, name.constData(), int(name.size()), SQLITE_STATIC);
    sqlite3_bind_int64(statement, 2, time);
    const int rc = sqlite3_step(statement);
    sqlite3_finalize(statement);
    return (rc == SQLITE_DONE || fail(QString())) && commit();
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
