#pragma once

#include "LoadResult.h"

#include <QByteArrayView>
#include <QtGlobal>

namespace tavrik {

struct Session;

// Reads a KISS recording that arrives in pieces of any size; a frame or an escape may span two
// pieces. The rules are those of readKiss below.
class KissStream
{
public:
    // totalBytes, when known, lets the hex dump text make room once.
    KissStream(Session& session, const ReadOptions& options, qint64 totalBytes = 0);
    void feed(QByteArrayView piece);
    // The end of the recording also ends its last frame.
    LoadResult finish();

private:
    void storeRun(const quint8* bytes, qsizetype count);
    void store(quint8 b);
    void endFrame();

    Session& m_session;
    const ReadOptions m_options;
    quint8* m_frame;
    LoadResult m_result;
    qsizetype m_length = 0;
    bool m_started = false;
    bool m_escape = false;
};

// Reads a KISS recording: frames between FEND (0xC0) bytes, FESC TFEND and FESC TFESC undone.
// Every frame is copied into the frame buffer from position 1 (the type byte). A frame of type 9 is
// a reception time: 8 payload bytes are a big-endian count of milliseconds since 1970 (UTC),
// anything else is 19 characters of text. Any other frame of exactly 217 bytes is a beacon: it
// gets a hex line in the session's hex dump and is decoded with its byte k at position k + 2.
// Never stops on bad bytes; beacons beyond the store's capacity are counted as dropped.
LoadResult readKiss(QByteArrayView data, Session& session, const ReadOptions& options);

// readKiss on a whole file; a file that cannot be read changes nothing.
LoadResult loadKissFile(const QString& path, Session& session, const ReadOptions& options);

} // namespace tavrik
