#pragma once

#include "LoadResult.h"
#include "ReaderState.h"
#include "RecordSink.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QtGlobal>

namespace tavrik {

// Reads a KISS recording that arrives in pieces of any size; a frame or an escape may span two
// pieces. The rules are those of readKiss below.
class KissStream
{
public:
    // Beacons go to sink; the frame buffer and the reception are the session's, the reception's
    // source options' file name. totalBytes,
    // when known, tells the sink how many beacons may come.
    KissStream(ReaderState& session, RecordSink& sink, const ReadOptions& options, qint64 totalBytes = 0);
    // Beacons go into the session's store.
    KissStream(ReaderState& session, const ReadOptions& options) : KissStream(session, session.storeSink, options) {}
    void feed(QByteArrayView piece);
    // The beacons of the pieces fed from now on arrived at arrivalMs (milliseconds since 1970, UTC),
    // whatever time their timestamp frames tell: a live connection's reception time is the moment
    // its bytes came. Reception::NoTime: the timestamp frames tell it, as in a recording.
    void setArrivalTime(qint64 arrivalMs) { m_arrivalMs = arrivalMs; }
    // The end of the recording also ends its last frame.
    LoadResult finish();

private:
    void storeRun(const quint8* bytes, qsizetype count);
    void store(quint8 b);
    void endFrame();

    ReaderState& m_session;
    RecordSink& m_sink;
    const ReadOptions m_options;
    QByteArray m_hexLine; // the last beacon's hex line, reused
    quint8* m_frame;
    LoadResult m_result;
    qsizetype m_length = 0;
    qint64 m_arrivalMs = Reception::NoTime;
    bool m_started = false;
    bool m_escape = false;
};

// Reads a KISS recording: frames between FEND (0xC0) bytes, FESC TFEND and FESC TFESC undone.
// Every frame is copied into the frame buffer from position 1 (the type byte). A frame of type 9 is
// a reception time: 8 payload bytes are a big-endian count of milliseconds since 1970 (UTC),
// anything else is 19 characters of text, in which every byte that is not printable ASCII reads
// as '?'; the time it names becomes the session's reception time (none when the text names no real
// date and time). Any other frame of exactly 217 bytes is a beacon: it gets a hex line in the session's
// hex dump and is decoded with its byte k at position k + 2. Never stops on bad bytes; beacons the
// sink does not take are counted as dropped.
LoadResult readKiss(QByteArrayView data, ReaderState& session, RecordSink& sink, const ReadOptions& options);
// readKiss into the session's store.
inline LoadResult readKiss(QByteArrayView data, ReaderState& session, const ReadOptions& options)
{
    return readKiss(data, session, session.storeSink, options);
}

// readKiss on a file, read in pieces. A file that cannot be opened changes nothing; one that fails
// while being read keeps the beacons read before.
LoadResult loadKissFile(const QString& path, ReaderState& session, RecordSink& sink, const ReadOptions& options);

} // namespace tavrik
