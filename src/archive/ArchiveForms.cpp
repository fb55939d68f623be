// The forms receptions came in, in the table reception_forms beside those of version 1: a row for
// each reception of a frame that was not the 216 bytes alone (with a CRC, behind a length byte or an
// AX.25 header, on another KISS port). Older programs open an archive with or without it as before,
// and an archive whose frames all came alone never has it.
#include "Archive.h"

#include <sqlite3.h>

namespace tavrik {

namespace {

constexpr qint64 KeysPerSecond = qint64(1) << 32; // beacon ids of one beacon time, as Archive.cpp

} // namespace

bool Archive::addForm(qint64 id, qint64 time, int station, const char* form)
{
    if (!m_insertForm &&
        (!exec("CREATE TABLE IF NOT EXISTS reception_forms(beacon INTEGER NOT NULL, time INTEGER NOT NULL, "
               "station INTEGER NOT NULL, form TEXT NOT NULL, PRIMARY KEY(beacon, time, station)) WITHOUT ROWID") ||
         !prepare(m_insertForm,
                  "INSERT OR IGNORE INTO reception_forms(beacon, time, station, form) VALUES(?1, ?2, ?3, ?4)", true)))
        return false;
    sqlite3_bind_int64(m_insertForm, 1, id);
    sqlite3_bind_int64(m_insertForm, 2, time);
    sqlite3_bind_int(m_insertForm, 3, station);
    sqlite3_bind_text(m_insertForm, 4, form, -1, SQLITE_STATIC);
    const int rc = sqlite3_step(m_insertForm);
    sqlite3_reset(m_insertForm);
    return rc == SQLITE_DONE || fail(QString());
}

std::optional<std::map<int, std::map<QString, qint64>>> Archive::receptionForms(qint64 fromTime, qint64 toTime)
{
    std::map<int, std::map<QString, qint64>> counts;
    const std::optional<qint64> tables =
        queryInteger(m_db, "SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = 'reception_forms'");
    if (!tables)
        return fail(QString()), std::nullopt;
    if (*tables == 0)
        return counts;
    SqlStatement statement;
    if (!prepare(statement, "SELECT station, form, count(*) FROM reception_forms WHERE beacon BETWEEN ?1 AND ?2 "
                            "GROUP BY station, form"))
        return std::nullopt;
    sqlite3_bind_int64(statement, 1, fromTime * KeysPerSecond);
    // The last key of toTime: the largest second's last key is the largest 64-bit value.
    sqlite3_bind_int64(statement, 2, toTime * KeysPerSecond + (KeysPerSecond - 1));
    int rc;
    while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
        const auto* form = reinterpret_cast<const char*>(sqlite3_column_text(statement, 1));
        counts[sqlite3_column_int(statement, 0)][QString::fromUtf8(form)] = sqlite3_column_int64(statement, 2);
    }
    if (rc != SQLITE_DONE)
        return fail(QString()), std::nullopt;
    return counts;
}

} // namespace tavrik
