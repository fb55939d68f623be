// A live reception reads the clock once for each read of its connection, where the frames are cut:
// the archive, SiDS and the window's rows all get that one moment for the beacons of the read.
#include "run/LiveReception.h"

#include "../QtPrinters.h"
#include "PeerSocket.h"
#include "SampleGenerator.h"
#include "StandInHttp.h"
#include "archive/Archive.h"
#include "input/ReaderState.h"
#include "net/KissTcpSource.h"
#include "net/SidsForwarder.h"
#include "run/RunOutputs.h"

#include <QDateTime>
#include <QTemporaryDir>
#include <QUrlQuery>

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <map>
#include <vector>

using namespace tavrik;
using namespace tavrik::testing;
namespace samples = tavrik::samples;

namespace {

// 2022-02-10 10:56:02.800 UTC, far from the time the test runs at.
constexpr qint64 StartMs = 1644490562800;

// Keeps the reception of every beacon the window would show.
class ShownSink : public RecordSink
{
public:
    bool takeBeacon(const FrameBuffer&, int, const LocaleFormat&, const Reception& reception, QByteArrayView) override
    {
        receptions.push_back(reception);
        return true;
    }
    std::vector<Reception> receptions;
};

QByteArray frameHex(const samples::PassBeacon& beacon)
{
    return QByteArray(reinterpret_cast<const char*>(beacon.bytes.data()), 216).toHex().toUpper();
}

} // namespace

TEST(LiveReceptionTest, TheClockIsReadOnceAndEveryOutputGetsThatMoment)
{
    const auto pass = samples::makePass(3);
    QTemporaryDir dir;
    StandInHttp sids;
    for (size_t i = 0; i < pass.size(); ++i)
        sids.answer({201, "Created"});
    SidsSettings settings;
    settings.url = QUrl(sids.url() + QStringLiteral("/api/telemetry/"));
    settings.noradId = "99999";
    settings.callsign = "QX0ZZ";
    settings.latitude = 45.678;
    settings.longitude = 12.345;
    OutputChoices choices;
    choices.archiveFile = dir.filePath("mission.db");
    choices.sids = settings;
    RunOutputs outputs(choices);
    QString problem;
    ASSERT_TRUE(outputs.openArchive(problem)) << problem.toStdString();
    ASSERT_TRUE(outputs.startSids([](const QString&) {}, problem)) << problem.toStdString();

    ReaderState session;
    ShownSink shown;
    LiveReception reception(session, &shown);
    ASSERT_TRUE(reception.setOutputs(&outputs, "QX0ZZ", "server", problem)) << problem.toStdString();
    // Every reading of the clock gives a moment a second later than the one before.
    std::vector<qint64> clockRead;
    reception.source().setClock([&] {
        clockRead.push_back(StartMs + qint64(clockRead.size()) * 1000);
        return clockRead.back();
    });
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress(QHostAddress::LocalHost), 0));
    reception.start("127.0.0.1", server.serverPort(), ReadOptions{false, "server", false});
    ASSERT_TRUE(waitFor([&] { return server.hasPendingConnections(); }));
    std::unique_ptr<QTcpSocket> peer(server.nextPendingConnection());
    // One beacon at a time, so that each comes in reads of its own.
    for (size_t i = 0; i < pass.size(); ++i) {
        peer->write(samples::kissBeaconFrame(pass[i].bytes));
        peer->flush();
        ASSERT_TRUE(waitFor([&] { return shown.receptions.size() == i + 1; }));
    }
    ASSERT_TRUE(waitFor([&] { return sids.requests().size() == pass.size(); }));
    ASSERT_TRUE(reception.stop(problem)) << problem.toStdString();

    // The window's rows: one moment the clock gave for each beacon, a later one for a later beacon.
    std::map<QByteArray, qint64> shownMs;
    for (size_t i = 0; i < pass.size(); ++i) {
        const qint64 ms = shown.receptions[i].utcMs;
        EXPECT_NE(std::find(clockRead.begin(), clockRead.end(), ms), clockRead.end()) << i;
        if (i > 0) {
            EXPECT_GT(ms, shown.receptions[i - 1].utcMs);
        }
        shownMs[frameHex(pass[i])] = ms;
    }
    // SiDS got the same moments, to the millisecond.
    for (const StandInHttp::Request& request : sids.requests()) {
        const QUrlQuery form(QString::fromUtf8(request.body));
        const QByteArray frame = form.queryItemValue("frame").toLatin1();
        ASSERT_EQ(shownMs.count(frame), 1u);
        EXPECT_EQ(form.queryItemValue("timestamp", QUrl::FullyDecoded),
                  QDateTime::fromMSecsSinceEpoch(shownMs[frame], Qt::UTC)
                      .toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzzZ")));
    }
    // The archive stored them, to the second.
    int stored = 0;
    Archive& archive = *outputs.archive();
    ASSERT_TRUE(archive.forEachBeacon(std::numeric_limits<qint64>::min(), std::numeric_limits<qint64>::max(),
                                      [&](const quint8* bytes, std::span<const Archive::Reception> receptions) {
                                          const QByteArray frame =
                                              QByteArray(reinterpret_cast<const char*>(bytes), 216).toHex().toUpper();
                                          EXPECT_EQ(receptions.size(), 1u);
                                          EXPECT_EQ(receptions[0].time, shownMs.at(frame) / 1000);
                                          EXPECT_EQ(archive.stationName(receptions[0].station), "QX0ZZ");
                                          ++stored;
                                          return true;
                                      }))
        << archive.error().toStdString();
    EXPECT_EQ(stored, int(pass.size()));
}
