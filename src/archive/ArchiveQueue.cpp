// The tables beside those of version 1: the queue of requests waiting for a telemetry server and
// where each fetch of a satellite's frames from a server last ended. Older programs open an archive
// with or without them as before.
#include "Archive.h"

#include <sqlite3.h>

namespace tavrik {

bool Archive::openRequestQueue()
{
    // Tables beside those of version 1: programs that do not know them open the archive as before.
    // A queue made before requests were marked sent, or before they named their frame, gets the
    // column.
    const auto hasColumn = [this](const char* name) {
        SqlStatement statement;
        if (!prepare(statement, "SELECT count(*) FROM pragma_table_info('sids_queue') WHERE name = ?1"))
            return false;
        sqlite3_bind_text(statement, 1, name, -1, SQLITE_STATIC);
        return sqlite3_step(statement) == SQLITE_ROW && sqlite3_column_int(statement, 0) == 1;
    };
    // All steps run in one transaction and stop at the first failure. The columns must exist
    // before the index on frame is made. sids_owner's CHECK(id = 1) allows a single row, which is
    // the one holder of the queue.
    return begin() &&
           exec("CREATE TABLE IF NOT EXISTS sids_queue(id INTEGER PRIMARY KEY, body TEXT NOT NULL, "
                "sent INTEGER NOT NULL DEFAULT 0, frame BLOB)") &&
           (hasColumn("sent") || exec("ALTER TABLE sids_queue ADD COLUMN sent INTEGER NOT NULL DEFAULT 0")) &&
           (hasColumn("frame") || exec("ALTER TABLE sids_queue ADD COLUMN frame BLOB")) &&
           exec("CREATE INDEX IF NOT EXISTS sids_queue_frame ON sids_queue(frame)") &&
           exec("CREATE TABLE IF NOT EXISTS sids_sent(frame BLOB PRIMARY KEY, at INTEGER NOT NULL)") &&
           exec("CREATE TABLE IF NOT EXISTS sids_owner(id INTEGER PRIMARY KEY CHECK (id = 1), owner TEXT NOT NULL, "
                "renewed INTEGER NOT NULL)") &&
           commit();
}

namespace {

void bindBytes(sqlite3_stmt* statement, int index, QByteArrayView bytes)
{
    // SQLITE_STATIC binds without a copy, so the bytes must stay alive until the statement is
    // stepped.
    sqlite3_bind_blob(statement, index, bytes.data(), int(bytes.size()), SQLITE_STATIC);
}

// Steps a statement that returns no rows and makes it ready for the next values.
bool stepDone(sqlite3_stmt* statement)
{
    const int rc = sqlite3_step(statement);
    // The reset makes the statement ready to be bound and stepped again in the next loop pass; the
    // result comes from the step before it.
    sqlite3_reset(statement);
    return rc == SQLITE_DONE;
}

} // namespace

Archive::Begun Archive::changeRequests(const RequestChanges& changes, qint64 nowMs, int waitMs)
{
    // With waitMs of 0 or more, a write lock that is not had in time gives Busy, not Failed.
    const Begun begun = tryBegin(waitMs);
    if (begun != Begun::Yes)
        return begun;
    // Frames sent longer ago than RecentSentMs are forgotten first: heard again, they are news.
    SqlStatement prune;
    if (!prepare(prune, "DELETE FROM sids_sent WHERE at < ?1"))
        return rollback(), Begun::Failed;
    // A frame remembered at time `at` is dropped once `at` is earlier than nowMs - RecentSentMs.
    sqlite3_bind_int64(prune, 1, nowMs - RecentSentMs);
    const bool pruned = stepDone(prune);
    // The prune statement is finalized before the others are prepared.
    prune = SqlStatement();
    if (!pruned)
        return fail(QString()), rollback(), Begun::Failed;
    SqlStatement queue, remember, unqueue, forget;
    // A frame already queued or recently sent is skipped; the step still returns done, so nothing
    // fails.
    if (!prepare(queue, "INSERT INTO sids_queue(body, frame) SELECT ?1, ?2 WHERE NOT EXISTS "
                        "(SELECT 1 FROM sids_queue WHERE frame = ?2) AND NOT EXISTS "
                        "(SELECT 1 FROM sids_sent WHERE frame = ?2)") ||
        !prepare(remember, "INSERT OR REPLACE INTO sids_sent(frame, at) VALUES(?1, ?2)") ||
        !prepare(unqueue, "INSERT OR REPLACE INTO sids_sent(frame, at) SELECT frame, ?2 FROM sids_queue "
                          "WHERE id = ?1 AND frame IS NOT NULL") ||
        !prepare(forget, "DELETE FROM sids_queue WHERE id = ?1"))
        return rollback(), Begun::Failed;
    // After the first failed step, done stays false and the steps that follow are no longer run.
    bool done = true;
    for (const RequestChanges::Frame& frame : changes.queue) {
        sqlite3_bind_text(queue, 1, frame.body.constData(), int(frame.body.size()), SQLITE_STATIC);
        bindBytes(queue, 2, frame.frame);
        done = done && stepDone(queue);
    }
    for (const QByteArray& frame : changes.sent) {
        bindBytes(remember, 1, frame);
        sqlite3_bind_int64(remember, 2, nowMs);
        done = done && stepDone(remember);
    }
    for (const qint64 id : changes.answered) {
        sqlite3_bind_int64(unqueue, 1, id);
        sqlite3_bind_int64(unqueue, 2, nowMs);
        sqlite3_bind_int64(forget, 1, id);
        // unqueue must step before forget, as it reads the row that forget deletes.
        done = done && stepDone(unqueue) && stepDone(forget);
    }
    // Statements still holding values would keep the transaction from committing.
    queue = SqlStatement();
    remember = SqlStatement();
    unqueue = SqlStatement();
    forget = SqlStatement();
    if (!done) {
        // The error is taken from the connection before the rollback.
        fail(QString());
        rollback();
        return Begun::Failed;
    }
    return commit() ? Begun::Yes : Begun::Failed;
}

std::optional<Archive::QueuedRequest> Archive::firstQueuedRequest(bool& ok)
{
    SqlStatement statement;
    // The request with the lowest id comes first.
    ok = prepare(statement, "SELECT id, body FROM sids_queue ORDER BY id LIMIT 1");
    if (!ok)
        return std::nullopt;
    std::optional<QueuedRequest> request;
    const int rc = sqlite3_step(statement);
    // An empty queue gives nullopt with ok true; a failure gives nullopt with ok false.
    if (rc == SQLITE_ROW)
        request = QueuedRequest{sqlite3_column_int64(statement, 0),
                                QByteArray(reinterpret_cast<const char*>(sqlite3_column_text(statement, 1)),
                                           sqlite3_column_bytes(statement, 1))};
    else if (rc != SQLITE_DONE)
        ok = fail(QString());
    return request;
}

qint64 Archive::queuedRequestCount()
{
    // A failed count gives -1 and does not go through fail.
    return queryInteger(m_db, "SELECT count(*) FROM sids_queue").value_or(-1);
}

bool Archive::holdRequestQueue(const QString& owner, qint64 nowMs, qint64 staleMs, bool& held)
{
    held = false;
    SqlStatement statement;
    // The row is taken when absent, renewed when this owner holds it, or taken over when the
    // holder last renewed before nowMs - staleMs. For renewed 1000, nowMs 5000 and staleMs 3000:
    // 1000 < 2000, so it is taken over.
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
    // No changed row means the WHERE kept another owner's live hold.
    held = rc == SQLITE_DONE && sqlite3_changes(m_db) == 1;
    return (rc == SQLITE_DONE || fail(QString())) && commit();
}

bool Archive::releaseRequestQueue(const QString& owner)
{
    SqlStatement statement;
    // Only this owner's row is deleted, so another's hold stays.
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
    // An id not in the queue changes nothing and still succeeds.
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
    // The count of the DELETE is read before commit runs anything else.
    const qint64 dropped = sqlite3_changes(m_db);
    return commit() ? dropped : -1;
}

std::optional<qint64> Archive::completedFetch(const QString& key)
{
    // A table beside those of version 1, like sids_queue.
    SqlStatement statement;
    // The table is made and committed first, so the read below finds it even on a new archive.
    if (!begin() || !exec("CREATE TABLE IF NOT EXISTS fetches(key TEXT PRIMARY KEY, completed INTEGER NOT NULL)") ||
        !commit() || !prepare(statement, "SELECT completed FROM fetches WHERE key = ?1"))
        return std::nullopt;
    const QByteArray name = key.toUtf8();
    sqlite3_bind_text(statement, 1, name.constData(), int(name.size()), SQLITE_STATIC);
    std::optional<qint64> completed;
    const int rc = sqlite3_step(statement);
    // A key never completed gives UnknownTime; a failed read gives nullopt.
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
    // The fetches table is made by completedFetch, so that call comes before this one.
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
