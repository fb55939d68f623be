#include "../TestBeacons.h"
#include "../TestFiles.h"
#include "cli/CommandLine.h"
#include "output/InfluxExport.h"
#include "run/HeadlessRun.h"

#include <QBuffer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>

#include <gtest/gtest.h>

using namespace tavrik;
using tavrik::test::readFile;
using tavrik::test::writeFile;

namespace {

// Runs the command line in this process; returns its messages.
QString run(const QStringList& arguments)
{
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    QString err;
    QTextStream errStream(&err);
    const CommandLine line = parseCommandLine(QStringList{"tavrik-decoder"} + arguments);
    EXPECT_EQ(line.mode, CommandLine::Mode::Headless) << line.message.toStdString();
    EXPECT_EQ(runHeadless(line, out, errStream), 0) << err.toStdString();
    return err;
}

// What Python's csv module finds comparing the table with the JSON Lines export.
QString pythonComparison(const QString& table, const QString& json, bool archive)
{
    QProcess python;
    QStringList arguments{QStringLiteral(TAVRIK_SOURCE "/tests/output/table_matches_json.py"), table, json};
    if (archive)
        arguments << QStringLiteral("archive");
    python.start(QStringLiteral("python3"), arguments);
    EXPECT_TRUE(python.waitForFinished(60000));
    return QString::fromUtf8(python.readAllStandardOutput() + python.readAllStandardError()).trimmed();
}

// A pass, and a beacon whose latitude is not a number: the JSON export writes null, the table an
// empty cell.
QByteArray recording()
{
    std::vector<samples::PassBeacon> pass = samples::makePass(40);
    samples::PassBeacon odd = pass.back();
    for (auto [offset, value] : {std::pair{132, 0x7F}, {133, 0xC0}, {134, 0}, {135, 0}})
        odd.bytes[size_t(offset)] = quint8(value);
    odd.receptionSeconds += 30;
    pass.push_back(odd);
    return samples::kissRecording(pass);
}

TEST(TableExportTest, ReadByPythonsCsvModuleEveryCellEqualsTheJsonExport)
{
    QTemporaryDir dir;
    const QString kss = writeFile(dir, "pass.kss", recording());
    const QString table = dir.filePath("pass.table.csv"), json = dir.filePath("pass.jsonl");
    run({"--locale", "de_DE", "--table", table, "--json", json, kss});

    const QByteArray text = readFile(table);
    QByteArray heading = "time";
    for (const QByteArray& key : influxFieldKeys())
        heading += ',' + key;
    EXPECT_TRUE(text.startsWith(heading + "\r\n")) << text.left(200).toStdString();
    EXPECT_TRUE(text.contains(",,")) << "the latitude that is not a number is an empty cell";
    EXPECT_EQ(pythonComparison(table, json, false), "41 rows match");
}

// From an archive: the station of the first reception, quoted where it holds a comma or a quote,
// and the number of receptions.
TEST(TableExportTest, FromAnArchiveNamesTheStationQuotedAndCountsTheReceptions)
{
    QTemporaryDir dir;
    const QString kss = writeFile(dir, "pass.kss", recording());
    const QString archive = dir.filePath("mission.sqlite");
    run({"--archive", archive, "--station", "Hill \"2\", north", kss});
    const QString again = writeFile(dir, "again.kss", samples::kissRecording(samples::makePass(3)));
    run({"--archive", archive, "--station", "QX0ZZ", again});
    const QString table = dir.filePath("mission.table.csv"), json = dir.filePath("mission.jsonl");
    run({"--archive", archive, "--table", table, "--json", json});

    const QByteArray text = readFile(table);
    EXPECT_TRUE(text.startsWith("time,station,receptions,")) << text.left(80).toStdString();
    EXPECT_TRUE(text.contains(",\"Hill \"\"2\"\", north\",2,")) << "a beacon heard twice, RFC 4180 quoting";
    EXPECT_EQ(pythonComparison(table, json, true), "41 rows match");
}

} // namespace
