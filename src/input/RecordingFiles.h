#pragma once

#include "FileSafety.h"
#include "LoadResult.h"

#include <QByteArray>
#include <QFile>
#include <QStringList>

#include <optional>

namespace tavrik {

enum class RecordingFormat { Kiss, GrSatellitesText, SatnogsExport };

// A blank within a line of a text recording.
constexpr bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

// A recording larger than this is refused before it is read: 15000 beacons take about 3.3 MB as
// KISS and 10 MB as a text log, so a file this large is no recording of ours.
inline constexpr qint64 MaxRecordingSize = qint64(1) << 30;

// The failure "<path> cannot be read", followed by ": " and reason when one is given.
LoadResult readFailure(const QString& path, const QString& reason = QString());

// Opens the recording at path for reading. Only a regular file is opened; anything else is
// refused before it is opened, so a FIFO cannot block and a device cannot stream without end.
// Returns the failure ("<path> cannot be read: permission denied", "<path> is not a regular file",
// "<path> is too large to be a recording") or nothing.
std::optional<LoadResult> openRecording(const QString& path, QFile& file);

// The size of the pieces a recording is read in.
inline constexpr qint64 RecordingPieceSize = 1 << 16;

// Reads file from where it stands to its end in pieces of pieceSize bytes, handing each piece to
// take(QByteArrayView), which returns false to stop there. Returns false when the file failed
// while being read.
template <typename Take> bool readPieces(QFile& file, qint64 pieceSize, Take take)
{
    QByteArray piece(pieceSize, Qt::Uninitialized);
    for (;;) {
        const qint64 n = file.read(piece.data(), pieceSize);
        if (n < 0)
            return false;
        if (n == 0 || !take(QByteArrayView(piece.constData(), n)))
            return true;
    }
}

// Reads the recording at path in pieces of pieceSize bytes into the stream that makeStream(fileSize)
// gives (a reader with feed(piece) and finish(), or a reference to one), so a recording of any size
// never sits in memory whole. A file that fails while being read keeps the beacons read before and
// reports the failure.
template <typename MakeStream>
LoadResult streamRecording(const QString& path, const ReadOptions& options, MakeStream makeStream,
                           qint64 pieceSize = RecordingPieceSize)
{
    QFile file;
    if (std::optional<LoadResult> failure = openRecording(path, file))
        return *failure;
    decltype(auto) stream = makeStream(file.size());
    const bool read = readPieces(file, pieceSize, [&](QByteArrayView piece) {
        stream.feed(piece);
        if (options.progress)
            options.progress(file.pos());
        return true;
    });
    if (read)
        return stream.finish();
    const LoadResult partial = stream.finish();
    LoadResult failure = readFailure(path, failureReason(file));
    failure.beacons = partial.beacons;
    failure.dropped = partial.dropped;
    failure.notBeacons = partial.notBeacons;
    return failure;
}

// .kss is KISS and .txt a text log (letters in any case); nothing for any other name.
std::optional<RecordingFormat> recordingFormatByName(const QString& path);

// Paths in ascending order of the full path, letters compared without regard to case.
QStringList sortedRecordingPaths(QStringList paths);

// text without the UTF-8 byte order mark that some editors and spreadsheet programs put at the
// start of a file: it is no part of the first line of a log or an export.
inline QByteArrayView withoutByteOrderMark(QByteArrayView text)
{
    return text.startsWith("\xEF\xBB\xBF") ? text.sliced(3) : text;
}

} // namespace tavrik
