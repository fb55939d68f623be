/*
 * Owns SQLite prepared statements, finalizing them on destruction, and offers helpers for error
 * text and single-integer queries.
 */
#include "SqlStatement.h"

#include <sqlite3.h>
#include <utility>

namespace tavrik {

SqlStatement::~SqlStatement()
{
    sqlite3_finalize(m_statement);
}

SqlStatement::SqlStatement(SqlStatement&& other) noexcept : m_statement(std::exchange(other.m_statement, nullptr)) {}

SqlStatement& SqlStatement::operator=(SqlStatement&& other) noexcept
{
    // Swapping hands the old statement to other, whose destructor then finalizes it.
    std::swap(m_statement, other.m_statement);
    return *this;
}

int SqlStatement::prepare(sqlite3* db, const char* sql, bool persistent)
{
    sqlite3_finalize(m_statement);
    m_statement = nullptr;
    // A length of -1 makes SQLite read sql up to its terminating NUL.
    return sqlite3_prepare_v3(db, sql, -1, persistent ? SQLITE_PREPARE_PERSISTENT : 0, &m_statement, nullptr);
}

QString sqliteText(sqlite3* db)
{
    return db ? QString::fromUtf8(sqlite3_errmsg(db)) : QStringLiteral("out of memory");
}

std::optional<qint64> queryInteger(sqlite3* db, const char* sql)
{
    SqlStatement statement;
    // Reads the first column of the first row; the statement is finalized when the function
    // returns.
    if (statement.prepare(db, sql) == SQLITE_OK && sqlite3_step(statement) == SQLITE_ROW)
        return sqlite3_column_int64(statement, 0);
    return std::nullopt;
}

} // namespace tavrik
