/*
 * Tests of the KISS reader. Byte strings made of FEND-delimited frames go to readKiss, or piece by
 * piece to a KissStream, and the tests check what lands in a ReaderState: the stored beacon
 * records, the hex dump text, the frame time text and the raw frame buffer. Two helpers build the
 * input: one makes raw bytes from a list of ints, and one makes a timestamp frame whose second
 * byte is 0x09. The cases cover frame length, undoing escapes, FENDs shared between frames,
 * timestamp frames in text and millisecond form, the store's capacity, and feeding in pieces,
 * which must give the same result as feeding the whole input.
 */
#include "input/KissReader.h"

#include "../QtPrinters.h"
#include "../TestBeacons.h"
#include "SampleGenerator.h"
#include "input/ReaderState.h"

#include <gtest/gtest.h>

using namespace tavrik;
using namespace tavrik::test;

namespace {

// Each int is narrowed to char, so values from 128 to 255 end up as the bytes 0x80 to 0xFF.
QByteArray bytes(std::initializer_list<int> list)
{
    QByteArray out;
    for (int b : list)
        out.append(static_cast<char>(b));
    return out;
}

// The frame is FEND, 0x09, the text, then FEND. The explicit length 2 keeps the two leading bytes
// together whatever the text is.
QByteArray timestampFrame(const char* text)
{
    return QByteArray("\xC0\x09", 2) + text + '\xC0';
}

} // namespace

// The beacon's 216 bytes follow the frame's leading 0x00 byte, so the frame has 217 bytes. Value
// 94 is byte 215 unchanged (0x7E), and value 2 comes from bytes 11 and 12 (0x00, 0x5A).
TEST(KissReader, A217ByteFrameIsOneBeaconWithOneHexLine)
{
    ReaderState session;
    const auto b = beacon({{0, 0xAB}, {11, 0x00}, {12, 0x5A}, {215, 0x7E}});
    const LoadResult result = readKiss(kissFrame(b), session, {});
    EXPECT_EQ(result.beacons, 1);
    ASSERT_EQ(session.store.count(), 1);
    EXPECT_EQ(session.store.record(1).values[2], 22.5);
    EXPECT_EQ(session.store.record(1).values[94], 0x7E);
    const QByteArray& hex = session.hexDumpText;
    // Each of the 217 bytes is written as two hex digits and a space, and the line ends in CR LF:
    // 217 * 3 + 2 = 653 characters, starting with the frame's leading 00.
    EXPECT_EQ(hex.size(), 217 * 3 + 2);
    EXPECT_TRUE(hex.startsWith("00 AB 00 "));
    EXPECT_TRUE(hex.endsWith("7E \r\n"));
}

TEST(KissReader, EscapesAreUndoneInOnePass)
{
    // Payload DB DD DC becomes DB DC; DB DB DC becomes DB C0; a FESC before anything else stays.
    const struct
    {
        QByteArray escaped;
        QByteArray data;
    } cases[] = {
        {bytes({0xDB, 0xDD, 0xDC}), bytes({0xDB, 0xDC})},
        {bytes({0xDB, 0xDB, 0xDC}), bytes({0xDB, 0xC0})},
        {bytes({0xDB, 0x41}), bytes({0xDB, 0x41})},
        {bytes({0x41, 0xDB}), bytes({0x41, 0xDB})},
    };
    // At every offset from 0 to 17 in the frame: the start, and within and across 8- and 16-byte words.
    for (const auto& c : cases) {
        // Moving the escape from offset 0 to 17 puts it at the frame start and on both sides of 8-
        // and 16-byte boundaries.
        for (int at = 0; at <= 17; ++at) {
            ReaderState session;
            // The frame is FEND, a 0x00 byte, `at` filler bytes, then the escaped bytes.
            QByteArray frame = QByteArray("\xC0\x00", 2) + QByteArray(at, '\x11') + c.escaped;
            // The filler pads the unescaped payload to 216 bytes. With at = 3 and two data bytes,
            // 211 filler bytes follow, and the frame's 0x00 byte makes 217.
            frame += QByteArray(216 - at - c.data.size(), '\x11') + '\xC0';
            readKiss(frame, session, {});
            ASSERT_EQ(session.store.count(), 1) << c.escaped.toHex().constData() << " at " << at;
            // Buffer positions count from the frame's opening FEND, so with at = 3 the first
            // undone byte sits at position 5.
            for (qsizetype i = 0; i < c.data.size(); ++i)
                EXPECT_EQ(session.frameBuffer.at(2 + at + i), quint8(c.data[i])) << c.escaped.toHex().constData();
        }
    }
}

// The second frame begins after the first frame's closing FEND and is closed by its own FEND. One
// frame is a byte short of 217 and the other a byte over.
TEST(KissReader, OnlyFramesOfExactly217BytesAreBeacons)
{
    ReaderState session;
    QByteArray data = QByteArray("\xC0\x00", 2) + QByteArray(215, '\x01') + '\xC0'; // 216 bytes
    data += QByteArray("\x00", 1) + QByteArray(217, '\x01') + '\xC0';               // 218 bytes
    readKiss(data, session, {});
    EXPECT_EQ(session.store.count(), 0);
    // A rejected frame writes no hex line either.
    EXPECT_TRUE(session.hexDumpText.isEmpty());
}

TEST(KissReader, FramesMayShareAFendAndEmptyFramesAddNothing)
{
    ReaderState session;
    const QByteArray one = kissFrame(beacon({{8, 1}}));
    const QByteArray two = kissFrame(beacon({{8, 2}}));
    // "junk C0 f1 C0 C0 C0 f2" with the last frame closed by the end of the file.
    const QByteArray data = "junk" + one + '\xC0' + two.sliced(1, two.size() - 2);
    // The bytes before the first FEND are passed over. Record 1 must come from the frame with byte
    // 8 set to 1.
    readKiss(data, session, {});
    ASSERT_EQ(session.store.count(), 2);
    // Value 0 follows the byte set at position 8, so it tells which frame became which record.
    EXPECT_EQ(session.store.record(1).values[0], 1);
    EXPECT_EQ(session.store.record(2).values[0], 2);
}

TEST(KissReader, AFileWithoutFendYieldsNothing)
{
    ReaderState session;
    // 500 bytes is more than a beacon frame, but without a FEND no frame is found at all.
    readKiss(QByteArray(500, '\x00'), session, {});
    EXPECT_EQ(session.store.count(), 0);
}

TEST(KissReader, TimestampFramesPrefixTheHexLineWhenAsked)
{
    ReaderState session;
    const QByteArray frame = kissFrame(beacon({}));
    // Before any timestamp frame the time is empty.
    readKiss(frame, session, ReadOptions{true, {}});
    readKiss(timestampFrame("2017-12-17 04:40:02") + frame, session, ReadOptions{true, {}});
    // With the prefix off the line is bare, but the session still keeps the time from the earlier
    // read.
    readKiss(frame, session, ReadOptions{false, {}});
    const QStringList lines = QString::fromLatin1(session.hexDumpText).split("\r\n");
    // Three lines end in CR LF, so splitting leaves an empty fourth piece.
    ASSERT_EQ(lines.size(), 4);
    EXPECT_TRUE(lines[0].startsWith(" | 00 00 "));
    EXPECT_TRUE(lines[1].startsWith("2017-12-17 04:40:02 | 00 00 "));
    EXPECT_TRUE(lines[2].startsWith("00 00 "));
    EXPECT_EQ(session.frameTimeText, "2017-12-17 04:40:02");
}

TEST(KissReader, ShortTimestampFramesReadEarlierBytesAndLongOnesKeepNineteenCharacters)
{
    ReaderState session;
    // Only the first 19 characters are kept, which is just the date and time.
    readKiss(timestampFrame("2017-12-17 04:40:02 and more"), session, {});
    EXPECT_EQ(session.frameTimeText, "2017-12-17 04:40:02");
    // "2018" overwrites positions 2-5 only; the rest still holds the earlier frame's bytes.
    readKiss(timestampFrame("2018"), session, {});
    EXPECT_EQ(session.frameTimeText, "2018-12-17 04:40:02");
}

TEST(KissReader, TimestampTextKeepsPrintableAsciiOnly)
{
    // A line break, ESC, DEL, NUL and bytes of 8-bit code pages would reach the hex dump and the
    // terminal; each reads as '?' and the text keeps its 19 columns.
    const struct
    {
        QByteArray frameText;
        const char* timeText;
    } cases[] = {
        {"2017-12-17 04:40:02", "2017-12-17 04:40:02"},
        {"2017-12-17\r\n04:40:02", "2017-12-17??04:40:0"},
        {"\x1b[2J\x1b]0;x\x07 04:40:02", "?[2J?]0;x? 04:40:02"},
        {"2017-12-17\x7f\xe9\xff\x80" + QByteArray(1, '\0') + "0:02", "2017-12-17?????0:02"},
    };
    for (const auto& c : cases) {
        ReaderState session;
        // The timestamp frame comes before a beacon frame, so the cleaned time also prefixes that
        // beacon's hex line.
        readKiss(QByteArray("\xC0\x09", 2) + c.frameText + '\xC0' + kissFrame(beacon({})), session,
                 ReadOptions{true, {}, true});
        EXPECT_EQ(session.frameTimeText, c.timeText) << c.frameText.toHex().constData();
        EXPECT_TRUE(session.hexDumpText.startsWith(QByteArray(c.timeText) + " | 00 00 "))
            << session.hexDumpText.first(30).toHex().constData();
    }
}

TEST(KissReader, EightByteTimestampIsMillisecondsSince1970)
{
    ReaderState session;
    const auto pass = samples::makePass(2);
    readKiss(samples::kissRecording(pass, samples::TimestampForm::Milliseconds), session, ReadOptions{true, {}});
    ASSERT_EQ(session.store.count(), 2);
    // The frame time keeps the last timestamp read, the second beacon's 04:40:33. The first hex
    // line carries the first beacon's 04:40:03.
    EXPECT_EQ(session.frameTimeText, "2017-12-17 04:40:33");
    EXPECT_TRUE(session.hexDumpText.startsWith("2017-12-17 04:40:03 | 00 54 56 52 31 "));
}

TEST(KissReader, BeaconsBeyondTheCapacityAreDroppedAndCounted)
{
    ReaderState session;
    const QByteArray frame = kissFrame(beacon({}));
    QByteArray data;
    // Two frames more than the store holds.
    for (int i = 0; i < BeaconStore::Capacity + 2; ++i)
        data += frame;
    const LoadResult result = readKiss(data, session, {});
    // Only the stored beacons count as beacons. The two extra frames are reported as dropped and
    // get no hex line.
    EXPECT_EQ(result.beacons, BeaconStore::Capacity);
    EXPECT_EQ(result.dropped, 2);
    EXPECT_EQ(session.store.count(), BeaconStore::Capacity);
    EXPECT_EQ(session.hexDumpText.count("\r\n"), BeaconStore::Capacity);
}

TEST(KissReader, GeneratedPassDecodesToTheBeaconBytes)
{
    ReaderState session;
    const auto pass = samples::makePass(60);
    const LoadResult result = readKiss(samples::kissRecording(pass), session, ReadOptions{false, "pass.kss"});
    ASSERT_EQ(result.beacons, 60);
    for (int n = 1; n <= 60; ++n) {
        const auto& b = pass[size_t(n - 1)].bytes;
        const BeaconRecord& r = session.store.record(n);
        EXPECT_EQ(r.fileName, "pass.kss");
        // Value 24 is bytes 55 and 56 read as an unsigned big-endian number times 0.001: bytes
        // 0x01 and 0x02 give 258 * 0.001 = 0.258. Value 67 is bytes 152 and 153 read as a signed
        // 16-bit number divided by 256, so 0xFF 0x00 gives -1.
        EXPECT_EQ(r.values[24], (b[55] * 256 + b[56]) * 0.001);
        EXPECT_EQ(r.values[67], qint16(b[152] << 8 | b[153]) / 256.0);
        // The ICAO text is bytes 125 to 127 as six upper-case hex digits.
        EXPECT_EQ(r.icaoText, QString::asprintf("%02X%02X%02X", b[125], b[126], b[127]));
    }
}

TEST(KissReader, PiecesOfAnySizeGiveTheSameRecords)
{
    // Escapes, a junk prefix, a lone FESC before a FEND, and a last frame closed by the end.
    const auto pass = samples::makePass(6);
    const QByteArray data = "junk" + samples::kissRecording(pass, samples::TimestampForm::Milliseconds) +
                            QByteArray("\xC0\x05\xDB\xC0\x00\x01\xDB", 7);
    ReaderState whole;
    readKiss(data, whole, ReadOptions{true, {}, true});
    // Sizes 1, 2, 3 and 7 split escapes, FENDs and the 8-byte timestamps. Sizes 216 and 217 sit at
    // the frame length, and 1000 spans several frames.
    for (qsizetype pieceSize : {1, 2, 3, 7, 216, 217, 1000}) {
        ReaderState pieces;
        KissStream stream(pieces, ReadOptions{true, {}, true});
        // The last piece is cut to the bytes that are left.
        for (qsizetype i = 0; i < data.size(); i += pieceSize)
            stream.feed(QByteArrayView(data).sliced(i, std::min(pieceSize, data.size() - i)));
        // The short frame at the end adds no beacon, so each size gives the six beacons of the
        // pass.
        EXPECT_EQ(stream.finish().beacons, 6) << pieceSize;
        ASSERT_EQ(pieces.store.count(), whole.store.count());
        for (int n = 1; n <= whole.store.count(); ++n)
            EXPECT_EQ(pieces.store.record(n).values, whole.store.record(n).values) << pieceSize;
        EXPECT_EQ(pieces.hexDumpText, whole.hexDumpText) << pieceSize;
        EXPECT_EQ(pieces.frameTimeText, whole.frameTimeText) << pieceSize;
        // The raw frame buffer must match as well, not only the records taken from it.
        EXPECT_EQ(QByteArrayView(reinterpret_cast<const char*>(pieces.frameBuffer.data()), 513),
                  QByteArrayView(reinterpret_cast<const char*>(whole.frameBuffer.data()), 513));
    }
}
