#include "RecordingFiles.h"

#include "SatnogsReader.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace tavrik {

LoadResult readFailure(const QString& path)
{
    LoadResult result;
    result.ok = false;
    result.error = path + QStringLiteral(" cannot be read");
    return result;
}

std::optional<LoadResult> readRecording(const QString& path, QByteArray& data)
{
    auto failure = [&path](const QString& what) {
        LoadResult result;
        result.ok = false;
        result.error = path + what;
        return result;
    };
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return failure(QStringLiteral(" cannot be read"));
    if (file.size() > MaxRecordingSize)
        return failure(QStringLiteral(" is too large to be a recording"));
    data = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return failure(QStringLiteral(" cannot be read"));
    return std::nullopt;
}

std::optional<RecordingFormat> recordingFormatByName(const QString& path)
{
    const QString suffix = QFileInfo(path).suffix();
    if (suffix.compare(QLatin1String("kss"), Qt::CaseInsensitive) == 0)
        return RecordingFormat::Kiss;
    if (suffix.compare(QLatin1String("txt"), Qt::CaseInsensitive) == 0)
        return RecordingFormat::GrSatellitesText;
    return std::nullopt;
}

RecordingFormat recordingFormat(const QString& path, QByteArrayView data)
{
    const std::optional<RecordingFormat> byName = recordingFormatByName(path);
    if (byName == RecordingFormat::Kiss)
        return *byName;
    if (looksLikeSatnogsExport(data))
        return RecordingFormat::SatnogsExport;
    if (byName)
        return *byName;
    return data.contains('\xC0') ? RecordingFormat::Kiss : RecordingFormat::GrSatellitesText;
}

QStringList sortedRecordingPaths(QStringList paths)
{
    std::stable_sort(paths.begin(), paths.end(), [](const QString& a, const QString& b) {
        return QString::compare(a, b, Qt::CaseInsensitive) < 0;
    });
    return paths;
}

} // namespace tavrik
