#include "KissReader.h"

#include "HexLine.h"
#include "KissBytes.h"
#include "RecordingFiles.h"
#include "decode/UtcTime.h"
#include "mission/FrameForms.h"

#include <algorithm>
#include <cstring>

namespace tavrik {

namespace {

using kiss::Fend;
using kiss::Fesc;
using kiss::Tfend;
using kiss::Tfesc;
using kiss::TimestampType;
constexpr qsizetype BeaconFrameLength = 217; // type byte + 216-byte beacon

void takeTimestamp(ReaderState& session, qsizetype length)
{
    const quint8* frame = session.frameBuffer.data();
    if (length == 9) {
        // A count of milliseconds since 1970, big-endian, in positions 2 to 9.
        quint64 ms = 0;
        for (int i = 2; i <= 9; ++i)
            ms = (ms << 8) | frame[i];
        const QString text = utcMillisecondsText(ms);
        if (!text.isEmpty()) {
            session.frameTimeText = text;
            session.reception.utcMs = qint64(ms);
        }
        return;
    }
    // 19 characters in positions 2 to 20; a shorter frame leaves earlier bytes there. The text goes
    // into hex dump lines, onto terminals among them, so whatever is not printable ASCII (a line
    // break, ESC, a byte of another code page) becomes '?', and the text keeps its 19 columns.
    char text[19];
    for (int i = 0; i < 19; ++i) {
        const quint8 b = frame[2 + i];
        text[i] = b >= 0x20 && b < 0x7F ? static_cast<char>(b) : '?';
    }
    session.setFrameTime(text, 19);
    const std::optional<qint64> seconds = utcTimeSeconds(QLatin1StringView(text, 19));
    session.reception.utcMs = seconds ? *seconds * 1000 : Reception::NoTime;
}

// The beacon in a frame of length bytes (type byte first): a frame of 217 bytes is one whatever its
// type byte, as it always was (a data frame of a port other than 0 counted as that form); a frame of
// another length when it holds the beacon in exactly one form.
std::optional<BeaconInFrame> beaconInFrame(const quint8* frame, qsizetype length)
{
    if (length == BeaconFrameLength) {
        const quint8 type = frame[0];
        const bool otherPort = type != 0 && (type & 0x0F) == 0;
        return BeaconInFrame{otherPort ? FrameForm::KissPort : FrameForm::Beacon, 1};
    }
    if (length > FrameBuffer::Size)
        return std::nullopt;
    return findBeaconInFrame(QByteArrayView(frame, length), true);
}

} // namespace

KissStream::KissStream(ReaderState& session, RecordSink& sink, const ReadOptions& options, qint64 totalBytes)
    : m_session(session), m_sink(sink), m_options(options), m_frame(session.frameBuffer.data())
{
    session.reception.source = options.fileName;
    // Every beacon takes at least 217 bytes of the recording.
    if (options.hexDump && totalBytes > 0) {
        const qsizetype prefix = options.addTimestamp ? session.frameTimeText.size() + 3 + 19 : 0;
        sink.expectBeacons(totalBytes / BeaconFrameLength, BeaconFrameLength * 3 + 2 + prefix);
    }
}

void KissStream::feed(QByteArrayView piece)
{
    const auto* bytes = reinterpret_cast<const quint8*>(piece.data());
    const qsizetype n = piece.size();
    qsizetype i = 0;
    if (!m_started) {
        // Bytes before the first FEND belong to no frame.
        const qsizetype first = piece.indexOf(static_cast<char>(Fend));
        if (first < 0)
            return;
        m_started = true;
        i = first + 1;
    }
    // The next FEND at or after i, or n: found once per frame with memchr, which looks at many
    // bytes at a time, while the escapes before it are looked for in the frame alone.
    qsizetype fend = -1;
    while (i < n) {
        if (m_escape) {
            // FESC TFEND and FESC TFESC stand for C0 and DB; a FESC before anything else stays
            // and the byte after it is read afresh.
            m_escape = false;
            const quint8 b = bytes[i];
            if (b == Tfend || b == Tfesc) {
                store(b == Tfend ? Fend : Fesc);
                ++i;
            } else {
                store(Fesc);
            }
            continue;
        }
        // A run of ordinary bytes is copied at once.
        if (fend < i) {
            const void* found = std::memchr(bytes + i, Fend, static_cast<size_t>(n - i));
            fend = found ? static_cast<const quint8*>(found) - bytes : n;
        }
        const void* escape = std::memchr(bytes + i, Fesc, static_cast<size_t>(fend - i));
        const qsizetype end = escape ? static_cast<const quint8*>(escape) - bytes : fend;
        storeRun(bytes + i, end - i);
        if (end == n)
            break;
        if (bytes[end] == Fend)
            endFrame();
        else
            m_escape = true;
        i = end + 1;
    }
}

LoadResult KissStream::finish()
{
    if (m_escape)
        store(Fesc);
    m_escape = false;
    endFrame();
    return m_result;
}

void KissStream::storeRun(const quint8* bytes, qsizetype count)
{
    // Bytes beyond position 512 are dropped but still count towards the frame's length.
    if (m_length < FrameBuffer::Size)
        std::memcpy(m_frame + m_length + 1, bytes,
                    static_cast<size_t>(std::min<qsizetype>(count, FrameBuffer::Size - m_length)));
    m_length += count;
}

void KissStream::store(quint8 b)
{
    if (++m_length <= FrameBuffer::Size)
        m_frame[m_length] = b;
}

void KissStream::endFrame()
{
    const qsizetype length = m_length;
    m_length = 0;
    if (length == 0)
        return;
    if (m_frame[1] == TimestampType) {
        takeTimestamp(m_session, length);
        return;
    }
    // Frame byte i stands at buffer position i + 1: beacon byte k at position offset + 1 + k.
    const std::optional<BeaconInFrame> found = beaconInFrame(m_frame + 1, length);
    if (!found)
        return;
    m_session.reception.form = found->form;
    if (m_options.hexDump)
        writeHexLine(m_hexLine, m_frame + 1, length, m_options.addTimestamp ? &m_session.frameTimeText : nullptr);
    if (m_arrivalMs != Reception::NoTime)
        m_session.reception.utcMs = m_arrivalMs;
    handOverBeacon(m_sink, m_session.frameBuffer, int(found->offset) + 1, m_session.format, m_session.reception,
                   m_options.hexDump ? QByteArrayView(m_hexLine) : QByteArrayView(), m_result);
}

LoadResult readKiss(QByteArrayView data, ReaderState& session, RecordSink& sink, const ReadOptions& options)
{
    KissStream stream(session, sink, options, data.size());
    stream.feed(data);
    return stream.finish();
}

LoadResult loadKissFile(const QString& path, ReaderState& session, RecordSink& sink, const ReadOptions& options)
{
    return streamRecording(path, options,
                           [&](qint64 fileSize) { return KissStream(session, sink, options, fileSize); });
}

} // namespace tavrik
