#pragma once

// Running the program on an archive in this process, and looking into an archive through a
// connection of the test's own.

#include "archive/Archive.h"
#include "cli/CommandLine.h"
#include "run/HeadlessRun.h"

#include <QBuffer>
#include <QFile>
#include <QTextStream>

#include <gtest/gtest.h>

#include <sqlite3.h>
#include <vector>

namespace tavrik::test {

struct RunResult
{
    int exitCode;
    QByteArray out;
    QString err;
};

inline CommandLine parse(const QStringList& arguments)
{
    return parseCommandLine(QStringList{"tavrik-decoder"} + arguments);
}

// Runs the command line in this process.
inline RunResult run(const QStringList& arguments)
{
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    QString err;
    QTextStream errStream(&err);
    const CommandLine line = parse(arguments);
    EXPECT_EQ(line.mode, CommandLine::Mode::Headless) << line.message.toStdString();
    const int exitCode = runHeadless(line, out, errStream);
    return {exitCode, out.data(), err};
}

// What the archive at path holds, read through a connection of its own.
struct Contents
{
    qint64 beacons = -1;
    qint64 receptions = -1;
    QString integrity;
};

inline Contents contents(const QString& path)
{
    Contents c;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_busy_timeout(db, 10000);
        for (auto [sql, target] : {std::pair{"SELECT count(*) FROM beacons", &c.beacons},
                                   std::pair{"SELECT count(*) FROM receptions", &c.receptions}}) {
            sqlite3_stmt* statement = nullptr;
            if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) == SQLITE_OK &&
                sqlite3_step(statement) == SQLITE_ROW)
                *target = sqlite3_column_int64(statement, 0);
            sqlite3_finalize(statement);
        }
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &statement, nullptr) == SQLITE_OK &&
            sqlite3_step(statement) == SQLITE_ROW)
            c.integrity = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)));
        sqlite3_finalize(statement);
    }
    sqlite3_close(db);
    return c;
}

// Runs SQL on a database file of its own making.
inline void execute(const QString& path, const char* sql)
{
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(path).constData(), &db), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    sqlite3_close(db);
}

// The beacon times the archive holds, in its order.
inline std::vector<qint64> beaconTimes(const QString& path)
{
    QString error;
    const auto archive = Archive::open(path, error);
    EXPECT_TRUE(archive) << error.toStdString();
    std::vector<qint64> times;
    if (archive)
        archive->forEachBeacon(INT32_MIN, INT32_MAX, [&](const quint8* bytes, std::span<const Archive::Reception>) {
            times.push_back(Archive::beaconTime(bytes));
            return true;
        });
    return times;
}

} // namespace tavrik::test
