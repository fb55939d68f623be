// Feeds arbitrary bytes through the command line's whole file-loading path: the bytes become a file
// (named .kss, .txt or .log by the first byte), which runHeadless loads and exports as JSON Lines to
// a buffer and as CSV to a file beside it; then the text-log rewrite runs on it. Checks that the
// run succeeds (or fails only for want of a beacon), that no temporary file stays, and that the
// file is either untouched or exactly its bytes with LF turned into CR LF.
#include "cli/CommandLine.h"
#include "input/TextLogFile.h"
#include "run/HeadlessRun.h"

#include <QBuffer>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static QTemporaryDir dir;
    static const char* const suffixes[] = {".kss", ".txt", ".log"};
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const QString path = dir.filePath(QStringLiteral("in") + QLatin1String(suffixes[size > 0 ? data[0] % 3 : 0]));
    const QString csvPath = dir.filePath(QStringLiteral("out.csv"));
    for (const QString& name : QDir(dir.path()).entryList(QDir::Files | QDir::Hidden))
        QFile::remove(dir.filePath(name));
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            std::abort();
        file.setFileTime(QDateTime::currentDateTimeUtc().addSecs(-60), QFileDevice::FileModificationTime);
    }

    const tavrik::CommandLine line =
        tavrik::parseCommandLine({"tavrik-decoder", "--locale", "C", "--json", "-", "--csv", csvPath, path});
    if (line.mode != tavrik::CommandLine::Mode::Headless)
        std::abort();
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    QString errText;
    QTextStream err(&errText);
    const int exitCode = tavrik::runHeadless(line, out, err);
    // A file that gives no beacon fails, and says so; the CSV file is then not written.
    const bool noBeacons = errText.contains(QStringLiteral("no beacons in "));
    if (noBeacons ? exitCode != 1 || !out.data().isEmpty() : exitCode != 0 || !errText.isEmpty())
        std::abort();
    const QByteArray csv = [&] {
        QFile file(csvPath);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }();
    // One CSV line per JSON line, and the heading.
    if (!noBeacons && csv.count("\r\n") != out.data().count('\n') + 1)
        std::abort();
    if (QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size() != (noBeacons ? 1 : 2))
        std::abort();

    const tavrik::LineEnds ends = tavrik::normalizeLineEnds(path);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        std::abort();
    const QByteArray onDisk = file.readAll();
    QByteArray crLf = bytes;
    crLf.replace("\n", "\r\n");
    if (onDisk != (ends == tavrik::LineEnds::Rewritten ? crLf : bytes))
        std::abort();
    return 0;
}
