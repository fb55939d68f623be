// A live pass far faster than any radio link: a KISS server in a second process sends gr-satellites
// style frames (a timestamp frame, then the beacon) at RATE beacons/s for SECONDS seconds to the
// window, connected through File › "Connect to KISS Server…" as an operator would be.
//
//   live_bench [SECONDS [RATE]]        (default 60 s at 1000 beacons/s; runs offscreen)
//
// Reports: beacons sent and decoded (none may be missing), the longest stall of the window's event
// loop (a 5 ms timer's largest lateness), the longest time from a beacon's arrival to the window
// showing it, and the window process's CPU time as a share of one core.
//
//   live_bench --archive ARCHIVE [SECONDS [RATE [passes]]]
//
// The same pass into a mission archive open in the window (bench/window_archive.sh --live makes
// one): every beacon is new, after the archive's last, so each is stored and charted on the time
// axis with all the archive's others; with "passes", the Passes tab is shown and kept up to date
// meanwhile. Goal: no event loop stall over 100 ms.
//
//   live_bench --flood [SECONDS]       (default 20 s)
//
// A loopback flood instead: the server sends, as fast as the window takes them, 1 MB batches of
// beacon frames and of garbage in turn (noise with FENDs in it, then a run longer than any frame).
// Reports how long the window takes to answer input meanwhile: a thread stands for the user and
// posts an event every 10 ms, and the time until the window handles it is measured, as is a 10 ms
// timer's lateness. Goal: both under 100 ms.
#include "SampleGenerator.h"
#include "cli/CommandLine.h"
#include "net/KissTcpSource.h"
#include "ui/LiveCommands.h"
#include "ui/MainWindow.h"
#include "ui/TabContainer.h"
#include "ui/WindowLook.h"
#include "ui/WindowProgram.h"
#include "ui/WindowSession.h"

#include <QAction>
#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

namespace {

// The server side: waits for one client on a free port (printed on standard output), then sends
// rate beacons a second in 5 ms batches for seconds seconds, and exits once all is sent. With a
// startTime, every beacon is a new one, a second after the one before from startTime; else the
// same 1000 beacons go round.
int serve(int seconds, int rate, qint32 startTime)
{
    QTcpServer server;
    if (!server.listen(QHostAddress(QHostAddress::LocalHost), 0))
        return 1;
    std::printf("%u\n", server.serverPort());
    std::fflush(stdout);
    if (!server.waitForNewConnection(30000))
        return 1;
    QTcpSocket* client = server.nextPendingConnection();
    const qint64 total = qint64(seconds) * rate;
    const auto pass = startTime > 0 ? tavrik::samples::makePass(static_cast<int>(total), startTime, 1)
                                    : tavrik::samples::makePass(1000);
    QElapsedTimer clock;
    clock.start();
    qint64 sent = 0;
    while (sent < total) {
        // Send every beacon due by now, with the time it is sent in its timestamp frame.
        const qint64 due = std::min(total, clock.elapsed() * rate / 1000 + 1);
        QByteArray frames;
        std::vector<tavrik::samples::PassBeacon> batch;
        for (; sent < due; ++sent) {
            auto beacon = pass[static_cast<size_t>(sent % qint64(pass.size()))];
            beacon.receptionSeconds = QDateTime::currentSecsSinceEpoch();
            batch.push_back(beacon);
        }
        if (!batch.empty())
            client->write(tavrik::samples::kissRecording(batch, tavrik::samples::TimestampForm::Milliseconds));
        client->waitForBytesWritten(5);
        QThread::msleep(5);
    }
    client->flush();
    while (client->bytesToWrite() > 0 && client->waitForBytesWritten(1000)) {
    }
    client->disconnectFromHost();
    if (client->state() != QAbstractSocket::UnconnectedState)
        client->waitForDisconnected(5000);
    return 0;
}

// The flood's server: waits for one client on a free port (printed on standard output), then sends
// batches of beacons and of garbage in turn for seconds seconds, each written before the next.
int serveFlood(int seconds)
{
    QTcpServer server;
    if (!server.listen(QHostAddress(QHostAddress::LocalHost), 0))
        return 1;
    std::printf("%u\n", server.serverPort());
    std::fflush(stdout);
    if (!server.waitForNewConnection(30000))
        return 1;
    QTcpSocket* client = server.nextPendingConnection();
    QByteArray beacons;
    const auto pass = tavrik::samples::makePass(1000);
    while (beacons.size() < 1000000)
        beacons += tavrik::samples::kissRecording(pass, tavrik::samples::TimestampForm::Milliseconds);
    QByteArray garbage;
    for (int i = 0; garbage.size() < 800000; ++i)
        garbage += QByteArray(1, char(0xC0)) + QByteArray(97 + i % 300, char(0x21 + i % 90));
    garbage += QByteArray(1, char(0xC0)) + QByteArray(200000, 'x') + QByteArray(1, char(0xC0));
    QElapsedTimer clock;
    clock.start();
    for (int batch = 0; clock.elapsed() < seconds * 1000; ++batch) {
        client->write(batch % 2 == 0 ? beacons : garbage);
        while (client->bytesToWrite() > 0 && client->state() == QAbstractSocket::ConnectedState)
            client->waitForBytesWritten(1000);
    }
    client->disconnectFromHost();
    if (client->state() != QAbstractSocket::UnconnectedState)
        client->waitForDisconnected(5000);
    return 0;
}

// "longest N ms, 99.9 % within N ms, 99 % within N ms, N over 50 ms" of the values (ms).
std::string distribution(std::vector<qint64> values)
{
    if (values.empty())
        return "none";
    std::sort(values.begin(), values.end());
    auto within = [&values](double share) { return values[static_cast<size_t>(share * double(values.size() - 1))]; };
    const auto over = std::count_if(values.begin(), values.end(), [](qint64 v) { return v > 50; });
    char text[160];
    std::snprintf(text, sizeof text,
                  "longest %lld ms, 99.9 %% within %lld ms, 99 %% within %lld ms, %lld of %zu over 50 ms",
                  static_cast<long long>(values.back()), static_cast<long long>(within(0.999)),
                  static_cast<long long>(within(0.99)), static_cast<long long>(over), values.size());
    return text;
}

// An event posted from another thread, as input from the window system arrives, stamped when posted.
class StampEvent : public QEvent
{
public:
    static inline const QEvent::Type Kind = static_cast<QEvent::Type>(QEvent::registerEventType());
    explicit StampEvent(qint64 postedNs) : QEvent(Kind), postedNs(postedNs) {}
    const qint64 postedNs;
};

// Records how long posted StampEvents waited to be handled, in ms.
class InputProbe : public QObject
{
public:
    explicit InputProbe(const QElapsedTimer& clock) : m_clock(clock) {}
    std::vector<qint64> waits;

protected:
    bool event(QEvent* event) override
    {
        if (event->type() != StampEvent::Kind)
            return QObject::event(event);
        waits.push_back((m_clock.nsecsElapsed() - static_cast<StampEvent*>(event)->postedNs) / 1000000);
        return true;
    }

private:
    const QElapsedTimer& m_clock;
};

int flood(QApplication& app, int seconds)
{
    QProcess server;
    server.start(QCoreApplication::applicationFilePath(), {"--flood-serve", QString::number(seconds)});
    if (!server.waitForReadyRead(10000))
        return 1;
    const quint16 port = static_cast<quint16>(server.readLine().trimmed().toUInt());

    tavrik::WindowSession session;
    tavrik::MainWindow window(session);
    window.show();
    auto* live = new tavrik::LiveCommands(window, session);
    live->setConnectPrompt([port](const tavrik::ConnectRequest&) {
        return std::optional<tavrik::ConnectRequest>({"127.0.0.1", port, QString()});
    });
    live->setSettingsFile(QDir::temp().filePath("tavrik-live-bench.ini"));

    QElapsedTimer clock;
    clock.start();
    InputProbe probe(clock);
    std::atomic<bool> posting{true};
    std::unique_ptr<QThread> user(QThread::create([&] {
        while (posting.load()) {
            QThread::msleep(10);
            QCoreApplication::postEvent(&probe, new StampEvent(clock.nsecsElapsed()));
        }
    }));
    user->start();
    std::vector<qint64> lateness;
    qint64 lastTick = 0;
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const qint64 now = clock.elapsed();
        lateness.push_back(std::max<qint64>(0, now - lastTick - 10));
        lastTick = now;
    });
    int refreshes = 0;
    QObject::connect(live, &tavrik::LiveCommands::caughtUp, [&] { ++refreshes; });
    QObject::connect(&server, &QProcess::finished, [&] { QTimer::singleShot(500, &app, &QCoreApplication::quit); });
    lastTick = clock.elapsed();
    tick.start(10);
    window.connectKissAction()->trigger();
    app.exec();
    posting.store(false);
    user->wait();

    const double elapsed = clock.elapsed() / 1000.0;
    const qint64 received = live->source().receivedBytes();
    std::printf("flood: %.0f MB in %.1f s (%.0f MB/s), %d beacons, %d window refreshes\n", received / 1e6, elapsed,
                received / 1e6 / elapsed, live->source().beacons(), refreshes);
    std::printf("%s\n", qPrintable(window.statusLine()->text()));
    std::printf("input (an event posted every 10 ms from another thread) waited: %s\n",
                distribution(probe.waits).c_str());
    std::printf("10 ms timer late by: %s\n", distribution(lateness).c_str());
    const qint64 worst = std::max(probe.waits.empty() ? 0 : *std::max_element(probe.waits.begin(), probe.waits.end()),
                                  lateness.empty() ? 0 : *std::max_element(lateness.begin(), lateness.end()));
    return worst < 100 ? 0 : 1;
}

// Runs a live pass of seconds at rate beacons/s into window through live, and prints the figures.
// startTime: as serve() takes it.
int measureLive(QApplication& app, tavrik::MainWindow& window, tavrik::LiveCommands& live, int seconds, int rate,
                qint32 startTime)
{
    QProcess server;
    server.start(QCoreApplication::applicationFilePath(),
                 {"--serve", QString::number(seconds), QString::number(rate), QString::number(startTime)});
    if (!server.waitForReadyRead(10000))
        return 1;
    const quint16 port = static_cast<quint16>(server.readLine().trimmed().toUInt());
    live.setConnectPrompt([port](const tavrik::ConnectRequest&) {
        return std::optional<tavrik::ConnectRequest>({"127.0.0.1", port, QString()});
    });
    live.setSettingsFile(QDir::temp().filePath("tavrik-live-bench.ini"));
    const int rowsBefore = window.rows().count();

    // Event loop stalls: how late a 5 ms timer fires.
    QElapsedTimer loopClock;
    qint64 lastTick = 0;
    std::vector<qint64> stalls, latencies;
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    std::string longStalls; // when each stall over 50 ms ended, ms from the start
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const qint64 now = loopClock.elapsed();
        stalls.push_back(std::max<qint64>(0, now - lastTick - 5));
        if (stalls.back() > 50)
            longStalls += QStringLiteral(" %1 ms at %2 ms;").arg(stalls.back()).arg(now).toStdString();
        lastTick = now;
    });
    // Arrival to screen: from the first beacon not yet shown to the window catching up.
    QElapsedTimer arrival;
    QObject::connect(&live.source(), &tavrik::KissTcpSource::beaconsArrived, [&] {
        if (!arrival.isValid())
            arrival.start();
    });
    QObject::connect(&live, &tavrik::LiveCommands::caughtUp, [&] {
        if (arrival.isValid())
            latencies.push_back(arrival.elapsed());
        arrival.invalidate();
    });
    QObject::connect(&server, &QProcess::finished, [&] { QTimer::singleShot(500, &app, &QCoreApplication::quit); });

    const std::clock_t cpuStart = std::clock();
    QElapsedTimer wall;
    wall.start();
    loopClock.start();
    tick.start(5);
    window.connectKissAction()->trigger();
    app.exec();
    tick.stop();
    const double cpu = double(std::clock() - cpuStart) / CLOCKS_PER_SEC;
    const double elapsed = wall.elapsed() / 1000.0;

    const qint64 sent = qint64(seconds) * rate;
    const int decoded = live.source().beacons();
    std::printf("beacons sent %lld, decoded %d (%s)\n", static_cast<long long>(sent), decoded,
                decoded == sent ? "none missing" : "MISSING");
    if (startTime > 0)
        std::printf("rows %d before, %d after (%s)\n", rowsBefore, window.rows().count(),
                    window.rows().count() - rowsBefore == sent ? "every beacon shown" : "ROWS MISSING");
    std::printf("event loop stall: %s\n", distribution(stalls).c_str());
    if (!longStalls.empty())
        std::printf("stalls over 50 ms:%s\n", longStalls.c_str());
    std::printf("arrival to screen: %s\n", distribution(latencies).c_str());
    std::printf("window process CPU %.1f s in %.1f s: %.0f %% of one core\n", cpu, elapsed, 100.0 * cpu / elapsed);
    // Where a refresh's time goes, on the rows as the run left them.
    QElapsedTimer step;
    step.start();
    for (int i = 0; i < 10; ++i)
        window.drawFieldChart(window.selectedField() > 0 ? window.selectedField() : window.view().chartedField);
    std::printf("one chart redraw of %d records %.1f ms\n", window.rows().count(), step.nsecsElapsed() / 1e7);
    step.restart();
    for (int i = 0; i < 10; ++i)
        live.refresh();
    std::printf("one refresh without new beacons %.1f ms\n", step.nsecsElapsed() / 1e7);
    const bool allShown = startTime <= 0 || window.rows().count() - rowsBefore == sent;
    const qint64 worst = stalls.empty() ? 0 : *std::max_element(stalls.begin(), stalls.end());
    return decoded == sent && allShown && (startTime <= 0 || worst <= 100) ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc >= 4 && QByteArray(argv[1]) == "--serve")
        return serve(std::atoi(argv[2]), std::atoi(argv[3]), argc > 4 ? std::atoi(argv[4]) : 0);
    if (argc >= 3 && QByteArray(argv[1]) == "--flood-serve")
        return serveFlood(std::atoi(argv[2]));
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    tavrik::applyApplicationLook(app);
    if (argc >= 2 && QByteArray(argv[1]) == "--flood")
        return flood(app, argc > 2 ? std::atoi(argv[2]) : 20);
    if (argc >= 3 && QByteArray(argv[1]) == "--archive") {
        const int seconds = argc > 3 ? std::atoi(argv[3]) : 60;
        const int rate = argc > 4 ? std::atoi(argv[4]) : 1000;
        QTemporaryDir configFolder;
        const tavrik::CommandLine line =
            tavrik::parseCommandLine({QStringLiteral("tavrik-decoder"), QString::fromLocal8Bit(argv[2])});
        tavrik::WindowProgram program(line, configFolder.path());
        program.start();
        QElapsedTimer opening;
        opening.start();
        while (program.window().rows().count() == 0 && opening.elapsed() < 120000)
            QApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
        const int rows = program.window().rows().count();
        if (rows == 0)
            return 1;
        // New beacons start a minute after the archive's last.
        const qint32 startTime = program.window().rows().beaconTime(rows) + 60;
        if (argc > 5 && QByteArray(argv[5]) == "passes") {
            QTabWidget* tabs = program.window().tabs();
            for (int i = 0; i < tabs->count(); ++i)
                if (tabs->tabText(i) == QStringLiteral("Passes"))
                    tabs->setCurrentIndex(i);
        }
        // The window is painted as it stands before the pass begins.
        program.window().repaint();
        QApplication::processEvents();
        std::printf("archive of %d beacons open%s\n", rows,
                    program.window().tabs()->tabText(program.window().tabs()->currentIndex()) == "Passes"
                        ? ", the Passes tab shown"
                        : "");
        return measureLive(app, program.window(), program.liveCommands(), seconds, rate, startTime);
    }
    const int seconds = argc > 1 ? std::atoi(argv[1]) : 60;
    const int rate = argc > 2 ? std::atoi(argv[2]) : 1000;
    tavrik::WindowSession session;
    tavrik::MainWindow window(session);
    window.show();
    auto* live = new tavrik::LiveCommands(window, session);
    return measureLive(app, window, *live, seconds, rate, 0);
}
