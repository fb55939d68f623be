#pragma once

#include <QString>

#include <optional>

struct sqlite3;
struct sqlite3_stmt;

namespace tavrik {

// A prepared statement of one SQLite connection, finalized when it goes: no statement of the
// archive is finalized by hand.
class SqlStatement
{
public:
    SqlStatement() = default;
    ~SqlStatement();
    SqlStatement(SqlStatement&& other) noexcept;
    SqlStatement& operator=(SqlStatement&& other) noexcept;
    SqlStatement(const SqlStatement&) = delete;
    SqlStatement& operator=(const SqlStatement&) = delete;

    // Prepares sql on db in place of what was held; persistent for a statement kept for the
    // connection's life. SQLite's result code: SQLITE_OK (0) when it was prepared.
    int prepare(sqlite3* db, const char* sql, bool persistent = false);

    sqlite3_stmt* get() const { return m_statement; }
    operator sqlite3_stmt*() const { return m_statement; }

private:
    sqlite3_stmt* m_statement = nullptr;
};

// SQLite's text for the last failure on db ("out of memory" when there is no connection).
QString sqliteText(sqlite3* db);

// The one integer a statement gives, or nothing when it fails or gives no row.
std::optional<qint64> queryInteger(sqlite3* db, const char* sql);

} // namespace tavrik
