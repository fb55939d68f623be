// What a failed SQLite call of a mission archive tells the operator: a damaged file and a full
// disk say so and what to do; anything else is SQLite's own words.
#include "Archive.h"
#include "SqlStatement.h"
#include "input/FileSafety.h"

#include <QRegularExpression>

#include <cerrno>
#include <sqlite3.h>

namespace tavrik {

namespace {

// path as one word of a POSIX shell, for a command to copy.
QString shellWord(const QString& path)
{
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_./:+=-]+$"));
    if (plain.match(path).hasMatch())
        return path;
    return QLatin1Char('\'') + QString(path).replace(QLatin1String("'"), QLatin1String("'\\''")) + QLatin1Char('\'');
}

} // namespace

bool Archive::fail(const QString& what)
{
    const QString reason = sqliteText(m_db);
    const int code = m_db ? sqlite3_errcode(m_db) : SQLITE_NOMEM;
    m_lastCode = code;
    if (code == SQLITE_CORRUPT || code == SQLITE_NOTADB)
        return damage(reason);
    if (code == SQLITE_FULL || (m_db && sqlite3_system_errno(m_db) == ENOSPC)) {
        m_error = QStringLiteral("the disk is full (%1). The archive is whole and holds what was committed before "
                                 "this; once there is room, importing the same files again adds what is missing")
                      .arg(reason);
        return false;
    }
    m_error = what.isEmpty() ? reason : what + QStringLiteral(": ") + reason;
    return false;
}

bool Archive::damage(const QString& reason)
{
    m_damaged = true;
    rollback();
    const QString name = shellWord(displayPath(m_path));
    m_error = QStringLiteral("the archive is damaged (%1). Nothing more is written to it. Check it with: "
                             "sqlite3 %2 'PRAGMA integrity_check'; what it still holds can be saved with: "
                             "sqlite3 %2 .recover | sqlite3 saved.db")
                  .arg(reason, name);
    return false;
}

} // namespace tavrik
