/*
 * Loads a list of recordings into one session as one batch. Paths become absolute and are read in
 * sorted order. Each file goes to the KISS or GrSatellites reader, and the beacon and dropped
 * counts are added up.
 */
#include "BatchLoad.h"

#include "GrSatellitesReader.h"
#include "KissReader.h"
#include "decode/Session.h"

#include <QFileInfo>

namespace tavrik {

BatchResult loadRecordings(const QStringList& paths, Session& session, const BatchOptions& options)
{
    QStringList fullPaths;
    for (const QString& path : paths)
        fullPaths << QFileInfo(path).absoluteFilePath();

    BatchResult batch;
    // The store is reset once, before the loop, so every file adds to the same store.
    session.store.reset();
    for (const QString& path : sortedRecordingPaths(fullPaths)) {
        const ReadOptions read{options.addTimestamp, QFileInfo(path).fileName(), options.hexDump};
        // A forced format wins over the file name. When neither names a format, the content
        // decides after the file is read.
        const std::optional<RecordingFormat> format = options.format ? options.format : recordingFormatByName(path);
        LoadResult result;
        if (format == RecordingFormat::Kiss) {
            result = loadKissFile(path, session, read);
        } else {
            QByteArray data;
            if (auto failure = readRecording(path, data))
                result = *failure;
            else if (format.value_or(recordingFormat(path, data)) == RecordingFormat::Kiss)
                result = readKiss(data, session, read);
            else
                result = readGrSatellites(data, session, read);
        }
        // A failed file adds its error text but does not stop the loop, and its counts are still
        // added.
        if (!result.ok)
            batch.errors << result.error;
        batch.beacons += result.beacons;
        batch.dropped += result.dropped;
    }
    return batch;
}

} // namespace tavrik
