#include "KissReader.h"

#include "RecordingFiles.h"
#include "decode/Session.h"

#include <algorithm>

namespace tavrik {

namespace {

constexpr quint8 Fend = 0xC0;
constexpr quint8 Fesc = 0xDB;
constexpr quint8 Tfend = 0xDC;
constexpr quint8 Tfesc = 0xDD;
constexpr quint8 TimestampType = 9;
constexpr qsizetype BeaconFrameLength = 217; // type byte + 216-byte beacon
constexpr int KissBase = 2;                  // beacon byte k at buffer position k + 2

// "XX " for every byte value, so a hex line is a run of three-character copies.
struct HexTable
{
    char16_t text[256][3];
    constexpr HexTable() : text()
    {
        constexpr char digits[] = "0123456789ABCDEF";
        for (int b = 0; b < 256; ++b) {
            text[b][0] = static_cast<char16_t>(digits[b >> 4]);
            text[b][1] = static_cast<char16_t>(digits[b & 15]);
            text[b][2] = u' ';
        }
    }
};
constexpr HexTable hexTable;

void appendHexLine(QString& out, const quint8* frame, qsizetype length, const QString* prefix)
{
    if (prefix) {
        out += *prefix;
        out += QLatin1String(" | ");
    }
    const qsizetype start = out.size();
    out.resize(start + length * 3 + 2);
    char16_t* p = reinterpret_cast<char16_t*>(out.data()) + start;
    for (qsizetype i = 1; i <= length; ++i) {
        const char16_t* hex = hexTable.text[frame[i]];
        p[0] = hex[0];
        p[1] = hex[1];
        p[2] = hex[2];
        p += 3;
    }
    p[0] = u'\r';
    p[1] = u'\n';
}

void takeTimestamp(Session& session, qsizetype length)
{
    const quint8* frame = session.frameBuffer.data();
    if (length == 9) {
        // A count of milliseconds since 1970, big-endian, in positions 2 to 9.
        quint64 ms = 0;
        for (int i = 2; i <= 9; ++i)
            ms = (ms << 8) | frame[i];
        const QString text = utcMillisecondsText(ms);
        if (!text.isEmpty())
            session.frameTimeText = text;
        return;
    }
    // 19 characters in positions 2 to 20; a shorter frame leaves earlier bytes there.
    session.frameTimeText = QString::fromLatin1(reinterpret_cast<const char*>(frame + 2), 19);
}

} // namespace

LoadResult readKiss(QByteArrayView data, Session& session, const ReadOptions& options)
{
    LoadResult result;
    const auto* bytes = reinterpret_cast<const quint8*>(data.data());
    const qsizetype n = data.size();
    quint8* frame = session.frameBuffer.data();

    // Bytes before the first FEND belong to no frame.
    qsizetype i = data.indexOf(static_cast<char>(Fend));
    if (i < 0)
        return result;
    ++i;
    if (options.hexDump) {
        // Every beacon takes at least 217 bytes of the file: room for that many hex lines, up to
        // the store's free slots, saves copying a text of many megabytes as it grows.
        const qsizetype beacons = std::min<qsizetype>(n / BeaconFrameLength, session.store.freeSlots());
        const qsizetype prefix = options.addTimestamp ? session.frameTimeText.size() + 3 + 19 : 0;
        session.hexDumpText.reserve(session.hexDumpText.size() + beacons * (BeaconFrameLength * 3 + 2 + prefix));
    }
    while (i < n) {
        qsizetype length = 0;
        while (i < n && bytes[i] != Fend) {
            quint8 b = bytes[i++];
            // FESC TFEND and FESC TFESC stand for C0 and DB; a FESC before anything else stays.
            if (b == Fesc && i < n && (bytes[i] == Tfend || bytes[i] == Tfesc))
                b = bytes[i++] == Tfend ? Fend : Fesc;
            if (++length <= FrameBuffer::Size)
                frame[length] = b;
        }
        ++i; // past the closing FEND (or the end of the data)
        if (length == 0)
            continue;

        if (frame[1] == TimestampType) {
            takeTimestamp(session, length);
        } else if (length == BeaconFrameLength) {
            BeaconRecord* record = session.store.append();
            if (!record) {
                ++result.dropped;
                continue;
            }
            if (options.hexDump)
                appendHexLine(session.hexDumpText, frame, length,
                              options.addTimestamp ? &session.frameTimeText : nullptr);
            decodeBeacon(session.frameBuffer, KissBase, session.format, *record);
            record->fileName = options.fileName;
            session.store.decoded(*record);
            ++result.beacons;
        }
    }
    return result;
}

LoadResult loadKissFile(const QString& path, Session& session, const ReadOptions& options)
{
    QByteArray data;
    if (auto failure = readRecording(path, data))
        return *failure;
    return readKiss(data, session, options);
}

} // namespace tavrik
