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
class KissFrameCutter
{
public:
    QByteArray take(QByteArrayView bytes, qint64 receivedMs);
    // Forgets the frame begun but not ended, as when a connection drops.
    void reset();
    // Bytes of the frame begun but not ended.
    qsizetype pendingSize() const { return m_frame.size(); }

private:
    void endFrame(QByteArray& out, qint64 receivedMs);

    QByteArray m_frame; // the unfinished frame's bytes after its opening FEND
    bool m_inFrame = false;
    bool m_afterTimestamp = false;
};

// The type-9 frame of a reception time: FEND 09, the 8 bytes of ms big-endian KISS-escaped, FEND.
QByteArray kissTimestampFrame(qint64 ms);

} // namespace tavrik
