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
    session.store.reset();
    for (const QString& path : sortedRecordingPaths(fullPaths)) {
        QByteArray data;
        if (auto failure = readRecording(path, data)) {
            batch.errors << failure->error;
            continue;
        }
        const ReadOptions read{options.addTimestamp, QFileInfo(path).fileName(), options.hexDump};
        const RecordingFormat format = options.format.value_or(recordingFormat(path, data));
        const LoadResult result = format == RecordingFormat::Kiss ? readKiss(data, session, read)
                                                                  : readGrSatellites(data, session, read);
        batch.beacons += result.beacons;
        batch.dropped += result.dropped;
    }
    return batch;
}

} // namespace tavrik
