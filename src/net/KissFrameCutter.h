#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QtGlobal>

namespace tavrik {

// Cuts the bytes of a KISS connection, split however TCP split them, into whole frames.
//
// take() returns the frames that the bytes completed, each as FEND, its bytes exactly as received
// (escapes kept), FEND. A frame that is not a timestamp frame (type 9) and does not follow one gets
// a timestamp frame in front: type 9 with receivedMs as a big-endian 64-bit count of milliseconds
// since 1970 (UTC), KISS-escaped. So servers that send no timestamps (packet-radio TNC servers) give
// the same recording as those that do. Bytes before the first FEND belong to no frame; empty frames
// (FEND FEND) are skipped.
//
// A frame longer than MaxFrameBytes between its FENDs (escapes counted as sent) is dropped whole:
// its bytes are counted, not kept, up to its closing FEND. So a server that sends text or noise
// with a lone FEND in it costs no more memory than one long frame.
class KissFrameCutter
{
public:
    // A beacon frame has 217 bytes, 434 if every byte were escaped; a timestamp frame fewer.
    static constexpr qsizetype MaxFrameBytes = 64 * 1024;

    QByteArray take(QByteArrayView bytes, qint64 receivedMs);
    // Forgets the frame begun but not ended, as when a connection drops. The counts stay.
    void reset();
    // Bytes of the frame begun but not ended; never more than MaxFrameBytes.
    qsizetype pendingSize() const { return m_frame.size(); }
    // Frames dropped for their length since construction, and their bytes, the bytes of one still
    // arriving included.
    qint64 droppedFrames() const { return m_droppedFrames; }
    qint64 droppedBytes() const { return m_droppedBytes; }

private:
    void addToFrame(QByteArrayView part);
    void endFrame(QByteArray& out, qint64 receivedMs);

    QByteArray m_frame; // the unfinished frame's bytes after its opening FEND
    qint64 m_droppedFrames = 0;
    qint64 m_droppedBytes = 0;
    bool m_inFrame = false;
    bool m_dropping = false; // the frame begun is too long and being dropped
    bool m_afterTimestamp = false;
};

// The type-9 frame of a reception time: FEND 09, the 8 bytes of ms big-endian KISS-escaped, FEND.
QByteArray kissTimestampFrame(qint64 ms);

} // namespace tavrik
