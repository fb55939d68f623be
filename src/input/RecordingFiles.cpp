/*
 * Opens and sorts recording files for the readers and builds their failures. openRecording refuses
 * anything that is not a regular file before opening it, then refuses a file over MaxRecordingSize
 * after opening it. Each failure is a LoadResult with ok false and an error text that starts with
 * the path as displayPath gives it. The format a name tells and the order of a load are decided
 * here too.
 */
#include "RecordingFiles.h"

#include "FileSafety.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace tavrik {

namespace {

LoadResult failure(const QString& error)
{
    LoadResult result;
    result.ok = false;
    result.error = error;
    return result;
}

LoadResult tooLarge(const QString& path)
{
    return failure(displayPath(path) + QStringLiteral(" is too large to be a recording"));
}

} // namespace

LoadResult readFailure(const QString& path, const QString& reason)
{
    // An empty reason leaves the text at "<path> cannot be read", with no colon.
    return failure(displayPath(path) + QStringLiteral(" cannot be read") +
                   (reason.isEmpty() ? QString() : QStringLiteral(": ") + reason));
}

std::optional<LoadResult> openRecording(const QString& path, QFile& file)
{
    // Checked before open() so that a FIFO or device is never opened.
    if (const std::optional<QString> problem = regularFileProblem(path))
        return failure(*problem);
    file.setFileName(path);
    if (!file.open(QIODevice::ReadOnly))
        return readFailure(path, failureReason(file));
    // The size is that of the opened file, so it cannot change between check and read.
    if (file.size() > MaxRecordingSize)
        return tooLarge(path);
    return std::nullopt;
}

std::optional<RecordingFormat> recordingFormatByName(const QString& path)
{
    // QFileInfo::suffix is the text after the last dot: "a.b.KSS" gives "KSS", which matches
    // below.
    const QString suffix = QFileInfo(path).suffix();
    if (suffix.compare(QLatin1String("kss"), Qt::CaseInsensitive) == 0)
        return RecordingFormat::Kiss;
    if (suffix.compare(QLatin1String("txt"), Qt::CaseInsensitive) == 0)
        return RecordingFormat::GrSatellitesText;
    return std::nullopt;
}

QStringList sortedRecordingPaths(QStringList paths)
{
    // A stable sort keeps paths that differ only in case, such as "A.txt" and "a.txt", in the
    // order given.
    std::stable_sort(paths.begin(), paths.end(), [](const QString& a, const QString& b) {
        return QString::compare(a, b, Qt::CaseInsensitive) < 0;
    });
    return paths;
}

} // namespace tavrik
