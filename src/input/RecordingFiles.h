#pragma once

#include "LoadResult.h"

#include <QByteArray>
#include <QStringList>

#include <optional>

namespace tavrik {

enum class RecordingFormat { Kiss, GrSatellitesText };

// A recording larger than this is refused rather than read into memory; 15000 beacons take
// about 3.3 MB as KISS and 10 MB as a text log.
inline constexpr qint64 MaxRecordingSize = qint64(1) << 30;

// Reads a whole recording into data. Returns the failure ("<path> cannot be read") or nothing.
std::optional<LoadResult> readRecording(const QString& path, QByteArray& data);

// .kss is KISS and .txt a text log (letters in any case); any other file is KISS when it holds a
// FEND byte and a text log otherwise.
RecordingFormat recordingFormat(const QString& path, QByteArrayView data);

// Paths in ascending order of the full path, letters compared without regard to case.
QStringList sortedRecordingPaths(QStringList paths);

} // namespace tavrik
