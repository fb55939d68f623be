// The table beside those of version 1 that keeps what the operator did with the window's alarm
// rows: older programs open an archive with or without it as before.
#include "Archive.h"

#include <sqlite3.h>

namespace tavrik {

namespace {

const char* const MakeTable = "CREATE TABLE IF NOT EXISTS alarm_states(key TEXT PRIMARY KEY, "
                              "acknowledged INTEGER NOT NULL, shelved_until INTEGER NOT NULL)";

} // namespace

std::optional<std::vector<Archive::AlarmStateRow>> Archive::alarmStates()
{
    std::vector<AlarmStateRow> rows;
    if (queryInteger(m_db, "SELECT count(*) FROM sqlite_schema WHERE name = 'alarm_states'").value_or(0) == 0)
        return rows;
    SqlStatement statement;
    if (!prepare(statement, "SELECT key, acknowledged, shelved_until FROM alarm_states"))
        return std::nullopt;
    int rc;
    while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
        const auto* key = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
        rows.push_back({QString::fromUtf8(key, sqlite3_column_bytes(statement, 0)),
                        sqlite3_column_int64(statement, 1) != 0, sqlite3_column_int64(statement, 2)});
    }
    if (rc != SQLITE_DONE) {
        fail(QString());
        return std::nullopt;
    }
    return rows;
}

bool Archive::setAlarmState(const AlarmStateRow& row)
{
    SqlStatement statement;
    if (!begin() || !exec(MakeTable) ||
        !prepare(statement, "INSERT OR REPLACE INTO alarm_states(key, acknowledged, shelved_until) VALUES(?1, ?2, ?3)"))
        return false;
    const QByteArray key = row.key.toUtf8();
    sqlite3_bind_text(statement, 1, key.constData(), int(key.size()), SQLITE_STATIC);
    sqlite3_bind_int64(statement, 2, row.acknowledged ? 1 : 0);
    sqlite3_bind_int64(statement, 3, row.shelvedUntil);
    const int rc = sqlite3_step(statement);
    statement = SqlStatement(); // a statement still stepping would keep the transaction from committing
    return (rc == SQLITE_DONE || fail(QString())) && commit();
}

} // namespace tavrik
