#include "net/KissTcpSource.h"

#include "../QtPrinters.h"
#include "../TestBeacons.h"
#include "PeerSocket.h"
#include "input/KissReader.h"
#include "input/ReaderState.h"
#include "net/KissFrameCutter.h"
#include "output/Destination.h"
#include "output/JsonExport.h"

#include <QBuffer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace tavrik;
using namespace tavrik::testing;

namespace {

// A pass whose beacons hold FEND and FESC bytes, so their frames carry escapes.
std::vector<samples::PassBeacon> escapedPass(int count)
{
    auto pass = samples::makePass(count);
    for (auto& beacon : pass) {
        beacon.bytes[20] = 0xC0;
        beacon.bytes[21] = 0xDB;
        beacon.bytes[215] = 0xC0;
    }
    return pass;
}

// What a packet-radio TNC server sends: beacon frames only, type byte 0 (port 0).
QByteArray tncStream(const std::vector<samples::PassBeacon>& pass)
{
    QByteArray out;
    for (const auto& beacon : pass)
        out += samples::kissBeaconFrame(beacon.bytes);
    return out;
}

QByteArray storeJson(const ReaderState& session)
{
    return jsonLinesText(session.store);
}

// The JSON lines of a KISS recording read at once, with records named fileName.
QByteArray decodedJson(const QByteArray& recording, const QString& fileName = QString())
{
    ReaderState session;
    ReadOptions options;
    options.fileName = fileName;
    readKiss(recording, session, options);
    return storeJson(session);
}

} // namespace

TEST(KissFrameCutterTest, GivesWholeFramesHoweverTheBytesAreSplit)
{
    const QByteArray timed = samples::kissRecording(escapedPass(3), samples::TimestampForm::Milliseconds);
    for (qsizetype cut : {qsizetype(1), qsizetype(2), qsizetype(7), qsizetype(217), timed.size()}) {
        KissFrameCutter cutter;
        QByteArray out;
        for (qsizetype i = 0; i < timed.size(); i += cut)
            out += cutter.take(QByteArrayView(timed).sliced(i, std::min(cut, timed.size() - i)), 0);
        // Frames that come with their timestamps pass unchanged.
        EXPECT_EQ(out, timed) << "pieces of " << cut;
        EXPECT_EQ(cutter.pendingSize(), 0);
    }
}

TEST(KissFrameCutterTest, PutsTheReceptionTimeBeforeFramesWithoutOne)
{
    // 0x00000160C0DBDB00 ms: the time's bytes need escapes too.
    const qint64 ms = 0x0000'0160'C0DB'DB00;
    const QByteArray stamp = kissTimestampFrame(ms);
    EXPECT_EQ(stamp, QByteArray::fromHex("c0 09 00 00 01 60 dbdc dbdd dbdd 00 c0"));

    KissFrameCutter cutter;
    // Noise before the first FEND and empty frames are left out; a port-1 frame counts as a frame.
    const QByteArray out = cutter.take(QByteArray::fromHex("4142 c0 c0 00 db dc 01 c0 c0 10 02 c0 c0 00 03"), ms);
    EXPECT_EQ(out, stamp + QByteArray::fromHex("c0 00 db dc 01 c0") + stamp + QByteArray::fromHex("c0 10 02 c0"));
    EXPECT_EQ(cutter.pendingSize(), 2);
    // A dropped connection forgets the frame begun.
    cutter.reset();
    EXPECT_EQ(cutter.take(QByteArray::fromHex("04 c0 c0 00 05 c0"), 1),
              kissTimestampFrame(1) + QByteArray::fromHex("c0 00 05 c0"));
}

TEST(KissFrameCutterTest, DropsFramesLongerThanTheCapAndCountsThem)
{
    constexpr qsizetype Max = KissFrameCutter::MaxFrameBytes;
    const QByteArray fend(1, char(0xC0));
    const QByteArray beacon = QByteArray::fromHex("c0 00") + QByteArray(216, '\x11') + fend;
    const QByteArray stamp = kissTimestampFrame(7);
    const struct
    {
        const char* name;
        QByteArray bytes;
        QByteArray frames;   // what take() gives for the bytes
        qint64 droppedBytes; // of a single dropped frame, or 0 for none
    } cases[] = {
        {"a frame of the largest length passes", fend + QByteArray(Max, '\x01') + fend + beacon,
         stamp + fend + QByteArray(Max, '\x01') + fend + stamp + beacon, 0},
        // The dropped frame had the timestamp; the beacon after it gets one of its own.
        {"one byte more is dropped to its FEND", stamp + QByteArray(Max + 1, '\x01') + fend + beacon,
         stamp + stamp + beacon, Max + 1},
        {"text after a lone FEND, then a beacon", fend + QByteArray(1 << 20, 'a') + beacon, stamp + beacon, 1 << 20},
        {"text after a lone FEND that never ends", fend + QByteArray(1 << 20, 'a'), QByteArray(), 1 << 20},
    };
    for (const auto& c : cases) {
        // In pieces of 4 KiB, as a socket gives them, and in one piece.
        for (qsizetype piece : {qsizetype(4096), c.bytes.size()}) {
            KissFrameCutter cutter;
            QByteArray out;
            qsizetype largestPending = 0;
            for (qsizetype i = 0; i < c.bytes.size(); i += piece) {
                out += cutter.take(QByteArrayView(c.bytes).sliced(i, std::min(piece, c.bytes.size() - i)), 7);
                largestPending = std::max(largestPending, cutter.pendingSize());
            }
            EXPECT_EQ(out, c.frames) << c.name << ", pieces of " << piece;
            EXPECT_LE(largestPending, Max) << c.name;
            EXPECT_EQ(cutter.droppedFrames(), c.droppedBytes > 0 ? 1 : 0) << c.name;
            EXPECT_EQ(cutter.droppedBytes(), c.droppedBytes) << c.name;
        }
    }
}

// A KISS server on a free loopback port and a source connected to it, its beacons in the session.
class KissTcpSourceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_server.listen(QHostAddress(QHostAddress::LocalHost), 0));
        m_source.setRetryInterval(100);
    }

    // Starts the source and waits for the server's side of the connection.
    void connectSource()
    {
        m_source.start(QStringLiteral("127.0.0.1"), m_server.serverPort());
        ASSERT_TRUE(waitFor([&] { return m_server.hasPendingConnections(); }));
        m_peer.reset(m_server.nextPendingConnection());
        ASSERT_TRUE(waitFor([&] { return m_source.isConnected(); }));
    }

    // Sends the bytes in pieces of the given sizes (the last size repeats), each piece written and
    // sent on its own, and waits until the source has read them all.
    void send(const QByteArray& bytes, std::initializer_list<qsizetype> sizes)
    {
        const qint64 expected = m_source.receivedBytes() + bytes.size();
        qsizetype i = 0;
        auto size = sizes.begin();
        while (i < bytes.size()) {
            const qsizetype n = std::min(*size, bytes.size() - i);
            m_peer->write(bytes.constData() + i, n);
            m_peer->flush();
            m_peer->waitForBytesWritten(WaitMs);
            i += n;
            if (std::next(size) != sizes.end())
                ++size;
        }
        ASSERT_TRUE(waitFor([&] { return m_source.receivedBytes() >= expected; }));
    }

    QTcpServer m_server;
    ReaderState m_session;
    ReadOptions m_options;
    KissTcpSource m_source{m_session, m_session.storeSink, m_options};
    std::unique_ptr<QTcpSocket> m_peer;
};

TEST_F(KissTcpSourceTest, DecodesFramesHoweverTcpSplitsThem)
{
    connectSource();
    EXPECT_EQ(m_source.stateText(), QStringLiteral("connected to 127.0.0.1:%1").arg(m_server.serverPort()));
    const QByteArray timed = samples::kissRecording(escapedPass(6), samples::TimestampForm::Milliseconds);
    const QByteArray first = timed.first(timed.size() / 2);
    const QByteArray second = timed.sliced(timed.size() / 2);
    const qsizetype escape = first.indexOf(char(0xDB));
    ASSERT_GT(escape, 0);
    // One byte at a time; then a piece ending inside an escape; then all the rest in one read.
    send(first.first(escape + 1), {1});
    send(first.sliced(escape + 1), {1, 300});
    send(second, {second.size()});

    EXPECT_EQ(m_source.beacons(), 6);
    EXPECT_EQ(storeJson(m_session), decodedJson(timed));
    EXPECT_EQ(m_session.hexDumpText.count("\r\n"), 6);
}

TEST_F(KissTcpSourceTest, DropsTheFrameCutOffAndConnectsAgain)
{
    const auto pass = escapedPass(4);
    const QByteArray frames = tncStream(pass);
    const qsizetype frameSize = frames.size() / 4;
    QStringList states;
    QObject::connect(&m_source, &KissTcpSource::stateChanged, [&](const QString& text) { states << text; });
    connectSource();
    // Beacon 1 whole, beacon 2 cut off by the dropped connection.
    send(frames.first(frameSize + 100), {frameSize + 100});
    m_peer->disconnectFromHost();
    ASSERT_TRUE(waitFor([&] { return !m_source.isConnected(); }));
    EXPECT_EQ(m_source.stateText(),
              QStringLiteral("waiting for 127.0.0.1:%1 (closed by the server)").arg(m_server.serverPort()));

    ASSERT_TRUE(waitFor([&] { return m_server.hasPendingConnections(); }));
    m_peer.reset(m_server.nextPendingConnection());
    ASSERT_TRUE(waitFor([&] { return m_source.isConnected(); }));
    // The server goes on mid-stream: bytes before its next FEND belong to no frame.
    send(frames.sliced(frameSize + 150), {50});

    EXPECT_EQ(m_source.beacons(), 3);
    EXPECT_EQ(storeJson(m_session), decodedJson(tncStream({pass[0], pass[2], pass[3]})));
    const QString address = QStringLiteral("127.0.0.1:%1").arg(m_server.serverPort());
    EXPECT_EQ(states, QStringList({"waiting for " + address, "connected to " + address,
                                   "waiting for " + address + " (closed by the server)", "connected to " + address}));
    m_source.stop();
    EXPECT_EQ(m_source.stateText(), "disconnected");
}

TEST_F(KissTcpSourceTest, WaitsForAServerThatIsNotThereAtFirst)
{
    // The port refuses connections until the server listens on it; it is held all along.
    HeldPort port;
    m_server.close();
    QStringList states;
    QObject::connect(&m_source, &KissTcpSource::stateChanged, [&](const QString& text) { states << text; });
    m_source.start(QStringLiteral("127.0.0.1"), port.port());
    const QString address = QStringLiteral("127.0.0.1:%1").arg(port.port());
    ASSERT_TRUE(waitFor([&] { return states.size() == 2; }));

    ASSERT_TRUE(port.listen(m_server));
    ASSERT_TRUE(waitFor([&] { return m_server.hasPendingConnections(); }));
    m_peer.reset(m_server.nextPendingConnection());
    send(tncStream(escapedPass(2)), {1000});
    EXPECT_EQ(m_source.beacons(), 2);
    // Refused attempts are repeated, once every retry interval; the state says why once.
    EXPECT_EQ(states, QStringList({"waiting for " + address, "waiting for " + address + " (connection refused)",
                                   "connected to " + address}));
}

TEST_F(KissTcpSourceTest, TheStateSaysWhyItWaits)
{
    const HeldPort held;
    const quint16 closedPort = held.port();
    const struct
    {
        QString host;
        QString state;
    } cases[] = {
        {"127.0.0.1", QStringLiteral("waiting for 127.0.0.1:%1 (connection refused)").arg(closedPort)},
        // A name with an empty label, which the resolver refuses without asking a name server.
        {"no..such.host", QStringLiteral("waiting for no..such.host:%1 (host not found)").arg(closedPort)},
    };
    for (const auto& c : cases) {
        m_source.start(c.host, closedPort);
        EXPECT_TRUE(waitFor([&] { return m_source.stateText() == c.state; })) << m_source.stateText().toStdString();
        m_source.stop();
    }
}

TEST_F(KissTcpSourceTest, FramesLongerThanTheCapAreDroppedAndReported)
{
    int reports = 0;
    QObject::connect(&m_source, &KissTcpSource::framesDropped, [&] { ++reports; });
    connectSource();
    // A text port with one FEND in its noise, then a beacon: the text is dropped, the beacon kept.
    const qsizetype noise = 300 * 1024;
    send(QByteArray(1, char(0xC0)) + QByteArray(noise, 'a'), {4096});
    send(tncStream(escapedPass(1)), {1000});
    EXPECT_EQ(m_source.beacons(), 1);
    EXPECT_EQ(m_source.droppedFrames(), 1);
    EXPECT_EQ(m_source.droppedBytes(), noise);
    EXPECT_EQ(m_source.droppedText(), QStringLiteral("1 frame over 64 KiB dropped (%1 bytes)").arg(noise));
    // Reported at once, and then not again for a while, however many reads went on dropping.
    EXPECT_EQ(reports, 1);
}

TEST_F(KissTcpSourceTest, RecordingReloadsToTheRecordsSeenLive)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("pass.kss");
    const QByteArray earlier = samples::kissRecording(escapedPass(1), samples::TimestampForm::Text);
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(earlier);
    }
    Destination destination(path, WriteMode::Append);
    ASSERT_TRUE(destination.open());
    m_source.startRecording(destination);
    connectSource();
    // A server with timestamps, then one without: both reload to what was decoded live.
    const QByteArray timed = samples::kissRecording(escapedPass(3), samples::TimestampForm::Milliseconds);
    send(timed, {5, 217, 1});
    send(tncStream(escapedPass(2)), {333});
    // A frame begun is not recorded.
    send(QByteArray::fromHex("c0 00 01 02"), {4});

    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray recording = file.readAll();
    EXPECT_TRUE(recording.startsWith(earlier + timed));
    EXPECT_EQ(recording.count(kissTimestampFrame(0).first(2)), 1 + 3 + 2);
    ReaderState reloaded;
    readKiss(recording.sliced(earlier.size()), reloaded, m_options);
    EXPECT_EQ(storeJson(reloaded), storeJson(m_session));
    EXPECT_EQ(reloaded.hexDumpText, m_session.hexDumpText);
}
