// Opening a mission archive: the checks that refuse a file before anything writes to it, the
// schema a new archive is given, and the connection's transactions.
#include "Archive.h"
#include "input/FileSafety.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <sqlite3.h>

namespace tavrik {

namespace {

constexpr char DatabaseMagic[] = "SQLite format 3"; // and a NUL: the first 16 bytes of every database
constexpr int BusyTimeoutMs = 10000;                // how long a writer waits for another
constexpr int CacheKiB = 16 * 1024;                 // pages kept in memory per connection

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

} // namespace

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
    if (!archive->commit() || !archive->prepareWrites()) {
        error = QStringLiteral("%1 cannot be opened: %2").arg(shown, archive->m_error);
        return nullptr;
    }
    return archive;
}

Archive::~Archive()
{
    if (m_inTransaction)
        commit();
    // The statements are finalized after this, as members: the connection closes with the last.
    sqlite3_close_v2(m_db);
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

bool Archive::prepare(SqlStatement& statement, const char* sql, bool persistent)
{
    return statement.prepare(m_db, sql, persistent) == SQLITE_OK || fail(QString());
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

} // namespace tavrik
