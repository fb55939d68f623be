/*
 * Cuts a KISS byte stream into frames across calls to take(). m_inFrame remembers whether the
 * bytes so far belong to a frame. addToFrame() gathers a frame's bytes, or counts and discards
 * them once it passes MaxFrameBytes. endFrame() emits each non-empty frame, putting a generated
 * timestamp frame before it unless a timestamp frame came just before.
 */
#include "KissFrameCutter.h"

#include "input/KissBytes.h"

namespace tavrik {

namespace {

constexpr char Fend = char(kiss::Fend);
constexpr char Fesc = char(kiss::Fesc);
constexpr char TimestampType = char(kiss::TimestampType);

} // namespace

QByteArray kissTimestampFrame(qint64 ms)
{
    QByteArray out;
    out.reserve(20);
    out += Fend;
    out += TimestampType;
    // The shift runs from the top byte down, giving big-endian order; a negative ms goes out as
    // its two's-complement bits.
    for (int shift = 56; shift >= 0; shift -= 8) {
        const char b = static_cast<char>((static_cast<quint64>(ms) >> shift) & 0xFF);
        // FEND and FESC inside a frame are sent as FESC TFEND and FESC TFESC.
        if (b == Fend || b == Fesc) {
            out += Fesc;
            out += char(b == Fend ? kiss::Tfend : kiss::Tfesc);
        } else {
            out += b;
        }
    }
    out += Fend;
    return out;
}

QByteArray KissFrameCutter::take(QByteArrayView bytes, qint64 receivedMs)
{
    QByteArray out;
    qsizetype i = 0;
    const qsizetype n = bytes.size();
    while (i < n) {
        const qsizetype fend = bytes.indexOf(Fend, i);
        // Outside a frame, bytes up to the next FEND are skipped, and that FEND opens a frame.
        if (!m_inFrame) {
            if (fend < 0)
                break;
            m_inFrame = true;
            i = fend + 1;
            continue;
        }
        // Without a closing FEND the bytes wait in m_frame for the next take().
        if (fend < 0) {
            addToFrame(bytes.sliced(i));
            break;
        }
        addToFrame(bytes.sliced(i, fend - i));
        // The closing FEND of a dropped frame ends the dropping and emits nothing.
        if (m_dropping)
            m_dropping = false;
        else
            endFrame(out, receivedMs);
        // The closing FEND also opens the next frame.
        i = fend + 1;
    }
    return out;
}

void KissFrameCutter::reset()
{
    m_frame.clear();
    m_inFrame = false;
    m_dropping = false;
    m_afterTimestamp = false;
}

void KissFrameCutter::addToFrame(QByteArrayView part)
{
    // The length is checked against the whole frame so far, so a frame split over many reads is
    // judged by its full length.
    if (!m_dropping && m_frame.size() + part.size() > MaxFrameBytes) {
        m_dropping = true;
        ++m_droppedFrames;
        m_droppedBytes += m_frame.size();
        m_frame.clear();
        // A timestamp frame before it was this frame's; the next frame gets one of its own.
        m_afterTimestamp = false;
    }
    if (m_dropping)
        m_droppedBytes += part.size();
    else
        m_frame += part;
}

void KissFrameCutter::endFrame(QByteArray& out, qint64 receivedMs)
{
    // FEND FEND gives an empty frame, which is skipped and leaves m_afterTimestamp unchanged.
    if (m_frame.isEmpty())
        return;
    const bool timestamp = m_frame.front() == TimestampType;
    if (!timestamp && !m_afterTimestamp)
        out += kissTimestampFrame(receivedMs);
    out += Fend;
    out += m_frame;
    out += Fend;
    // After a timestamp frame the next frame needs no generated one; any other frame makes the
    // next one need it.
    m_afterTimestamp = timestamp;
    m_frame.clear();
}

} // namespace tavrik
