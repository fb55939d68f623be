// The tables beside those of version 1: the queue of requests waiting for a telemetry server and
// where each fetch of a satellite's frames from a server last ended. Older programs open an archive
// with or without them as before.
#include "Archive.h"

#include <sqlite3.h>

namespace tavrik {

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
    SqlStatement statement;
    if (!begin() || !prepare(statement, "INSERT INTO sids_queue(body) VALUES(?1)"))
        return false;
    sqlite3_bind_text(statement, 1, body.data(), int(body.size()), SQLITE_STATIC);
    const int rc = sqlite3_step(statement);
    statement = SqlStatement(); // a statement still stepping would keep the transaction from committing
    return (rc == SQLITE_DONE || fail(QString())) && commit();
}

std::optional<Archive::QueuedRequest> Archive::firstQueuedRequest(bool& ok)
{
    SqlStatement statement;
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
    return request;
}

bool Archive::unqueueRequest(qint64 id)
{
    SqlStatement statement;
    if (!begin() || !prepare(statement, "DELETE FROM sids_queue WHERE id = ?1"))
        return false;
    sqlite3_bind_int64(statement, 1, id);
    const int rc = sqlite3_step(statement);
    statement = SqlStatement(); // a statement still stepping would keep the transaction from committing
    return (rc == SQLITE_DONE || fail(QString())) && commit();
}

qint64 Archive::queuedRequestCount()
{
    return queryInteger(m_db, "SELECT count(*) FROM sids_queue").value_or(-1);
}

bool Archive::holdRequestQueue(const QString& owner, qint64 nowMs, qint64 staleMs, bool& held)
{
    held = false;
    SqlStatement statement;
    if (!begin() || !prepare(statement, "INSERT INTO sids_owner(id, owner, renewed) VALUES(1, ?1, ?2) "
                                        "ON CONFLICT(id) DO UPDATE SET owner = ?1, renewed = ?2 "
                                        "WHERE owner = ?1 OR renewed < ?2 - ?3"))
        return false;
    const QByteArray name = owner.toUtf8();
    sqlite3_bind_text(statement, 1, name.constData(), int(name.size()), SQLITE_STATIC);
    sqlite3_bind_int64(statement, 2, nowMs);
    sqlite3_bind_int64(statement, 3, staleMs);
    const int rc = sqlite3_step(statement);
    statement = SqlStatement(); // a statement still stepping would keep the transaction from committing
    held = rc == SQLITE_DONE && sqlite3_changes(m_db) == 1;
    return (rc == SQLITE_DONE || fail(QString())) && commit();
}

bool Archive::releaseRequestQueue(const QString& owner)
{
    SqlStatement statement;
    if (!begin() || !prepare(statement, "DELETE FROM sids_owner WHERE owner = ?1"))
        return false;
    const QByteArray name = owner.toUtf8();
    sqlite3_bind_text(statement, 1, name.constData(), int(name.size()), SQLITE_STATIC);
    const int rc = sqlite3_step(statement);
    statement = SqlStatement();
    return (rc == SQLITE_DONE || fail(QString())) && commit();
}

bool Archive::markRequestSent(qint64 id, bool sent)
{
    SqlStatement statement;
    if (!begin() || !prepare(statement, "UPDATE sids_queue SET sent = ?2 WHERE id = ?1"))
        return false;
    sqlite3_bind_int64(statement, 1, id);
    sqlite3_bind_int(statement, 2, sent ? 1 : 0);
    const int rc = sqlite3_step(statement);
    statement = SqlStatement();
    return (rc == SQLITE_DONE || fail(QString())) && commit();
}

qint64 Archive::dropSentRequests()
{
    if (!begin() || !exec("DELETE FROM sids_queue WHERE sent != 0"))
        return -1;
    const qint64 dropped = sqlite3_changes(m_db);
    return commit() ? dropped : -1;
}

std::optional<qint64> Archive::completedFetch(const QString& key)
{
    // A table beside those of version 1, like sids_queue.
    SqlStatement statement;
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
    return completed;
}

bool Archive::setCompletedFetch(const QString& key, qint64 time)
{
    SqlStatement statement;
    if (!begin() || !prepare(statement, "INSERT OR REPLACE INTO fetches(key, completed) VALUES(?1, ?2)"))
        return false;
    const QByteArray name = key.toUtf8();
    sqlite3_bind_text(statement, 1, name.constData(), int(name.size()), SQLITE_STATIC);
    sqlite3_bind_int64(statement, 2, time);
    const int rc = sqlite3_step(statement);
    statement = SqlStatement(); // a statement still stepping would keep the transaction from committing
    return (rc == SQLITE_DONE || fail(QString())) && commit();
}

} // namespace tavrik
