// Opening a mission archive: the checks that refuse a file before anything writes to it, the
// making of a new archive, and the connection's transactions (ArchiveFailure.cpp says what a failed
// call means).
#include "Archive.h"
#include "input/FileSafety.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QUrl>
#include <QtEndian>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sqlite3.h>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace tavrik {

namespace {

constexpr char DatabaseMagic[] = "SQLite format 3"; // and a NUL: the first 16 bytes of every database
constexpr int CacheKiB = 16 * 1024;                 // pages kept in memory per connection
// The write-ahead log is copied into the file once it holds this many pages (2 MiB), and cut back
// to JournalLimit bytes after: however long a run writes, the log stays a few MB.
constexpr int CheckpointPages = 256;
constexpr int JournalLimit = 4 << 20;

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

// What the header of an existing database file says, read from its first 100 bytes: no SQLite
// connection is opened, so nothing is written to the file or made beside it.
struct Header
{
    qint64 applicationId = 0;
    qint64 userVersion = 0;
    quint32 schemaChanges = 0; // 0 until the first table is made
};

std::optional<Header> readHeader(const QString& path)
{
    QFile file(path);
    char head[100];
    if (!file.open(QIODevice::ReadOnly) || file.read(head, sizeof head) != qint64(sizeof head))
        return std::nullopt;
    return Header{qint32(qFromBigEndian<quint32>(head + 68)), qint32(qFromBigEndian<quint32>(head + 60)),
                  qFromBigEndian<quint32>(head + 40)};
}

// path as an absolute file name: a relative one is taken from the current folder, and one that
// begins with ':' is a file there too, never one of Qt's resources.
QString absoluteName(const QString& path)
{
    if (!path.startsWith(QLatin1Char(':')) && QFileInfo(path).isAbsolute())
        return path;
    return QDir::currentPath() + QLatin1Char('/') + path;
}

// Makes a new, empty archive at path unless a file is there: it is built whole in a file of its
// own beside path and then linked in under its name, so that a run that finds a file there finds
// a whole archive. Another run making one at the same moment wins or loses the link; either way
// an archive is there on true.
bool makeArchive(const QString& path, QString& problem)
{
    const QString building = QStringLiteral("%1.new-%2-%3")
                                 .arg(path)
                                 .arg(QCoreApplication::applicationPid())
                                 .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
    sqlite3* db = nullptr;
    bool made = sqlite3_open_v2(systemPath(building).constData(), &db,
                                SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr) == SQLITE_OK;
    for (const char* sql : {"PRAGMA page_size = 8192", "BEGIN", SchemaV1, "COMMIT", "PRAGMA journal_mode = WAL"})
        made = made && sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
    if (!made)
        problem = sqliteText(db);
    sqlite3_close(db);
    if (made) {
#ifdef Q_OS_UNIX
        // link() never replaces a file: a run that comes second keeps the first one's archive.
        if (::link(systemPath(building).constData(), systemPath(path).constData()) != 0 && errno != EEXIST) {
            problem = QString::fromLocal8Bit(std::strerror(errno));
            made = false;
        }
#else
        if (!QFile::rename(building, path) && !QFileInfo::exists(path)) {
            problem = QStringLiteral("it cannot be named");
            made = false;
        }
#endif
    }
    QFile::remove(building);
    return made;
}

} // namespace

bool Archive::looksLikeDatabase(const QString& path)
{
    QFile file(path);
    char head[16];
    return file.open(QIODevice::ReadOnly) && file.read(head, 16) == 16 &&
           std::equal(head, head + 16, DatabaseMagic, DatabaseMagic + 16);
}

bool Archive::isArchiveFile(const QString& path, const QString& archivePath)
{
    if (sameFile(path, archivePath))
        return true;
    // SQLite names its files after the archive's own path, through a symbolic link to its target.
    const QFileInfo archive(archivePath);
    QStringList names{archive.absoluteFilePath()};
    if (const QString target = archive.canonicalFilePath(); !target.isEmpty() && target != names.front())
        names << target;
    for (const QString& name : names)
        for (const char* suffix : {"-wal", "-shm", "-journal"})
            if (sameFile(path, name + QLatin1String(suffix)))
                return true;
    return false;
}

std::optional<QString> Archive::refusal(const QString& path, const QString& shown, bool& fresh)
{
    const QFileInfo info(path);
    fresh = false;
    if (info.isDir())
        return QStringLiteral("%1 is a folder, not a mission archive").arg(shown);
    if (!info.isFile())
        return QStringLiteral("%1 is not a regular file, not a mission archive").arg(shown);
    // An empty file holds nothing to lose: it may become an archive.
    if (info.size() == 0) {
        fresh = true;
        return std::nullopt;
    }
    if (!looksLikeDatabase(path))
        return QStringLiteral("%1 is not a mission archive; it is left as it is").arg(shown);
    const std::optional<Header> header = readHeader(path);
    if (!header)
        return QStringLiteral("%1 cannot be read as a mission archive: its header is cut short").arg(shown);
    // A database without a table is a new archive whose first commit never came.
    fresh = header->schemaChanges == 0 && header->applicationId == 0 && header->userVersion == 0;
    if (!fresh && header->applicationId != ApplicationId)
        return QStringLiteral("%1 is not a mission archive; it is left as it is").arg(shown);
    if (!fresh && header->userVersion != SchemaVersion)
        return QStringLiteral("%1 is a mission archive of version %2, which this program does not know "
                              "(it knows version %3); it is left as it is")
            .arg(shown)
            .arg(header->userVersion)
            .arg(SchemaVersion);
    return std::nullopt;
}

std::unique_ptr<Archive> Archive::open(const QString& path, QString& error)
{
    const QString shown = displayPath(path);
    // SQLite is given the absolute path: no name is read as a URI or as ":memory:".
    const QString absolute = absoluteName(path);
    const QFileInfo info(absolute);
    if (!info.exists() && !info.isSymLink()) {
        if (!QFileInfo(info.absolutePath()).isDir()) {
            error = QStringLiteral("%1 cannot be made: its folder does not exist").arg(shown);
            return nullptr;
        }
        QString problem;
        if (!makeArchive(absolute, problem)) {
            error = QStringLiteral("%1 cannot be made: %2").arg(shown, problem);
            return nullptr;
        }
    }
    // Everything is checked through reading alone before the file is opened for writing.
    bool fresh = false;
    if (const std::optional<QString> refused = refusal(absolute, shown, fresh)) {
        error = *refused;
        return nullptr;
    }
    std::unique_ptr<Archive> archive(new Archive);
    archive->m_path = path;
    if (!archive->connect(absolute, SQLITE_OPEN_READWRITE) || !archive->checkSchema(fresh)) {
        // A folder this run may not write keeps SQLite from reading a log beside the archive; an
        // export reads the archive all the same.
        const int code = archive->m_lastCode;
        if (archive->m_damaged || (code != SQLITE_READONLY && code != SQLITE_CANTOPEN) ||
            !archive->openReadOnly(absolute)) {
            error = archive->m_refused ? archive->m_error
                                       : QStringLiteral("%1 cannot be opened: %2").arg(shown, archive->m_error);
            return nullptr;
        }
        return archive;
    }
    // The journal mode is kept in the file; it is set once the file is known to be an archive.
    const QByteArray limit = "PRAGMA journal_size_limit = " + QByteArray::number(JournalLimit);
    const QByteArray checkpoint = "PRAGMA wal_autocheckpoint = " + QByteArray::number(CheckpointPages);
    if (!archive->exec("PRAGMA journal_mode = WAL") || !archive->exec("PRAGMA synchronous = NORMAL") ||
        !archive->exec(checkpoint.constData()) || !archive->exec(limit.constData()) || !archive->prepareWrites()) {
        error = QStringLiteral("%1 cannot be opened: %2").arg(shown, archive->m_error);
        return nullptr;
    }
    return archive;
}

bool Archive::connect(const QString& target, int flags)
{
    sqlite3_close_v2(m_db);
    m_db = nullptr;
    // One thread uses a connection: SQLite's own locks between threads are not needed.
    const int rc = sqlite3_open_v2(target.startsWith(QLatin1String("file:")) ? target.toUtf8().constData()
                                                                             : systemPath(target).constData(),
                                   &m_db, flags | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK)
        return fail(QString());
    sqlite3_busy_timeout(m_db, BusyTimeoutMs);
    const QByteArray cache = "PRAGMA cache_size = -" + QByteArray::number(CacheKiB);
    // The page size counts only before the first table; larger pages keep beacons closer together
    // and the file smaller.
    return exec("PRAGMA page_size = 8192") && exec(cache.constData());
}

bool Archive::checkSchema(bool fresh)
{
    // Read first: an archive is checked without the write lock, so that an export never waits for
    // a writer. A file still without tables is made an archive under the write lock, where two
    // programs making it at once find out which came first.
    for (const bool immediate : {false, true}) {
        if (fresh && !immediate)
            continue;
        if (!exec(immediate ? "BEGIN IMMEDIATE" : "BEGIN"))
            return false;
        m_inTransaction = true;
        const auto version = queryInteger(m_db, "PRAGMA user_version");
        const auto id = queryInteger(m_db, "PRAGMA application_id");
        const auto tables = queryInteger(m_db, "SELECT count(*) FROM sqlite_schema");
        if (!version || !id || !tables) {
            fail(QString());
            rollback();
            return false;
        }
        if (*tables == 0 && *version == 0 && *id == 0) {
            if (!immediate) {
                rollback();
                continue;
            }
            // Made under the write lock: of two programs making it at once, the second finds it made.
            if (!exec(SchemaV1)) {
                rollback();
                return false;
            }
        } else if (*id != ApplicationId || *version != SchemaVersion) {
            // Changed between the check and now: still nothing has been written.
            rollback();
            m_refused = true;
            m_error = QStringLiteral("%1 is not a mission archive of version %2; it is left as it is")
                          .arg(displayPath(m_path))
                          .arg(SchemaVersion);
            return false;
        }
        return commit();
    }
    return false;
}

bool Archive::openReadOnly(const QString& absolute)
{
    if (connect(absolute, SQLITE_OPEN_READONLY) && checkSchema(false))
        return true;
    if (m_refused || m_damaged)
        return false;
    // Without a log beside it, every beacon is in the file itself: it is read as a file nobody
    // changes. A log holds changes that SQLite reads only through a shared-memory file beside it.
    const QString log = absolute + QStringLiteral("-wal");
    if (QFileInfo::exists(log)) {
        m_error = QStringLiteral("%1 cannot be read: %2 beside it holds changes that SQLite reads only through "
                                 "%3, which cannot be made in its folder. Let the program that has the archive "
                                 "open end, or copy the archive with its %4 to a folder this user may write")
                      .arg(displayPath(m_path), QFileInfo(log).fileName(),
                           QFileInfo(absolute).fileName() + QStringLiteral("-shm"), QStringLiteral("-wal"));
        m_refused = true;
        return false;
    }
    const QString uri = QString::fromLatin1(QUrl::fromLocalFile(absolute).toEncoded()) + QStringLiteral("?immutable=1");
    return connect(uri, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI) && checkSchema(false);
}

Archive::~Archive()
{
    if (m_inTransaction)
        commit();
    // The statements are finalized after this, as members: the connection closes with the last.
    sqlite3_close_v2(m_db);
}

void Archive::rollback()
{
    // A failed statement may have ended the transaction already (a full disk does); the error
    // that says why stays.
    if (m_db && !sqlite3_get_autocommit(m_db))
        sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
    m_inTransaction = false;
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
    return tryBegin(-1) == Begun::Yes;
}

Archive::Begun Archive::tryBegin(int waitMs)
{
    // IMMEDIATE takes the write lock now, waiting for another writer up to waitMs (the busy
    // timeout for -1), rather than failing at the first write.
    if (m_inTransaction)
        return Begun::Yes;
    if (m_damaged)
        return Begun::Failed;
    sqlite3_busy_timeout(m_db, waitMs < 0 ? BusyTimeoutMs : waitMs);
    const int rc = sqlite3_exec(m_db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    sqlite3_busy_timeout(m_db, BusyTimeoutMs);
    if (rc == SQLITE_OK) {
        m_inTransaction = true;
        return Begun::Yes;
    }
    fail(QString());
    return rc == SQLITE_BUSY && waitMs >= 0 ? Begun::Busy : Begun::Failed;
}

bool Archive::commit()
{
    if (!m_inTransaction)
        return true;
    if (m_damaged)
        return rollback(), false;
    if (sqlite3_exec(m_db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK) {
        m_inTransaction = false;
        return true;
    }
    fail(QString());
    rollback();
    return false;
}

} // namespace tavrik
