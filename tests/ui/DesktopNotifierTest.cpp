#include "ui/DesktopNotifier.h"

#include "../QtPrinters.h"
#include "../net/PeerSocket.h"
#include "SampleGenerator.h"
#include "cli/CommandLine.h"
#include "ui/AlarmCommands.h"
#include "ui/AlarmList.h"
#include "ui/LiveCommands.h"
#include "ui/MainWindow.h"
#include "ui/WindowProgram.h"

#include <QDBusConnection>
#include <QDBusError>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTableWidget>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <limits>
#include <vector>

using namespace tavrik;
using tavrik::testing::waitFor;

namespace {

constexpr char NotificationService[] = "org.freedesktop.Notifications";

// A message bus of the test's own: a dbus-daemon on a loopback TCP port, open to anonymous
// clients, so it works the same whoever runs the test and whatever the machine's own buses are.
class PrivateBus
{
public:
    PrivateBus()
    {
        const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
        if (daemon.isEmpty()) {
            m_error = QStringLiteral("dbus-daemon was not found (Debian package dbus-daemon)");
            return;
        }
        const QString config = m_dir.filePath(QStringLiteral("bus.conf"));
        QFile file(config);
        if (!file.open(QIODevice::WriteOnly) || file.write(Config) != qint64(sizeof Config - 1)) {
            m_error = QStringLiteral("cannot write ") + config;
            return;
        }
        file.close();
        // A connection that fails is dropped unclosed, which libdbus would otherwise take for a
        // reason to abort the whole test program instead of failing the test.
        qputenv("DBUS_FATAL_WARNINGS", "0");
        // The daemon prints its address, a line, once it listens: only then can clients connect.
        m_daemon.start(daemon, {QStringLiteral("--config-file=") + config, QStringLiteral("--nofork"),
                                QStringLiteral("--print-address=1")});
        QByteArray printed;
        while (!printed.endsWith('\n') && m_daemon.waitForReadyRead(tavrik::testing::WaitMs))
            printed += m_daemon.readAllStandardOutput();
        m_address = QString::fromUtf8(printed.trimmed());
        if (m_address.isEmpty())
            m_error = QStringLiteral("dbus-daemon printed no address: ") +
                      QString::fromLocal8Bit(m_daemon.readAllStandardError()) + m_daemon.errorString();
    }

    ~PrivateBus()
    {
        for (const QString& name : m_connections)
            QDBusConnection::disconnectFromBus(name);
        if (m_daemon.state() != QProcess::NotRunning) {
            m_daemon.kill();
            m_daemon.waitForFinished();
        }
    }

    // Why the bus is not there; empty when it is.
    const QString& error() const { return m_error; }

    // A connection to the bus under name, closed with the bus.
    QDBusConnection connect(const QString& name)
    {
        m_connections << name;
        return QDBusConnection::connectToBus(m_address, name);
    }

private:
    // A bus denies what its policy does not allow: without the receive rule even the answer to a
    // client's Hello is dropped, and connecting waits for the call's whole timeout, then fails.
    static constexpr char Config[] = "<busconfig>\n"
                                     "  <type>session</type>\n"
                                     "  <listen>tcp:host=127.0.0.1,bind=127.0.0.1,port=0</listen>\n"
                                     "  <auth>ANONYMOUS</auth>\n"
                                     "  <allow_anonymous/>\n"
                                     "  <policy context=\"default\">\n"
                                     "    <allow send_destination=\"*\"/>\n"
                                     "    <allow receive_sender=\"*\"/>\n"
                                     "    <allow own=\"*\"/>\n"
                                     "  </policy>\n"
                                     "</busconfig>\n";

    QTemporaryDir m_dir;
    QProcess m_daemon;
    QString m_address;
    QString m_error;
    QStringList m_connections;
};

struct Notification
{
    QString appName;
    QString summary;
    QString body;
    int expireTimeout = 0;
};

// A notification service in the test: keeps what it is sent to show.
class NotificationStandIn : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

public:
    std::vector<Notification> received;

public slots:
    uint Notify(const QString& appName, uint replacesId, const QString& appIcon, const QString& summary,
                const QString& body, const QStringList& actions, const QVariantMap& hints, int expireTimeout)
    {
        Q_UNUSED(replacesId);
        Q_UNUSED(appIcon);
        Q_UNUSED(actions);
        Q_UNUSED(hints);
        received.push_back({appName, summary, body, expireTimeout});
        return static_cast<uint>(received.size());
    }
};

class DesktopNotifierTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(bus.error().isEmpty()) << bus.error().toStdString(); }

    // Puts the stand-in service on the bus under the freedesktop name.
    void startService()
    {
        QDBusConnection connection = bus.connect(QStringLiteral("notification-service"));
        ASSERT_TRUE(connection.isConnected()) << connection.lastError().message().toStdString();
        ASSERT_TRUE(connection.registerObject(QStringLiteral("/org/freedesktop/Notifications"), &service,
                                              QDBusConnection::ExportAllSlots));
        ASSERT_TRUE(connection.registerService(QString::fromLatin1(NotificationService)));
    }

    // A connection for the program, under the name it is given.
    QString programConnection()
    {
        const QString name = QStringLiteral("program");
        EXPECT_TRUE(bus.connect(name).isConnected());
        return name;
    }

    // What notifier has sent the service so far: a message of the test's own sent after them
    // arrives after them.
    std::vector<Notification> takeReceived(DesktopNotifier& notifier)
    {
        const QString last = QStringLiteral("end of the test's notifications");
        EXPECT_TRUE(notifier.notify(last, QString()));
        EXPECT_TRUE(waitFor([&] { return !service.received.empty() && service.received.back().summary == last; }));
        std::vector<Notification> sent = std::move(service.received);
        service.received.clear();
        if (!sent.empty())
            sent.pop_back();
        return sent;
    }

    PrivateBus bus;
    NotificationStandIn service;
};

} // namespace

TEST_F(DesktopNotifierTest, ANotificationReachesTheServiceOnTheBus)
{
    ASSERT_NO_FATAL_FAILURE(startService());
    DesktopNotifier notifier;
    notifier.setBusConnection(programConnection());
    ASSERT_TRUE(notifier.notify(QStringLiteral("TAVRIK-1: out of limits"), QStringLiteral("Batt Voltage 8.9 V")));
    const std::vector<Notification> sent = takeReceived(notifier);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].summary, "TAVRIK-1: out of limits");
    EXPECT_EQ(sent[0].body, "Batt Voltage 8.9 V");
    EXPECT_EQ(sent[0].appName, QCoreApplication::applicationName());
    EXPECT_GT(sent[0].expireTimeout, 0);
}

// With no notification service, and no system tray on the offscreen platform, nothing shows the
// message: notify says so at once instead of waiting for an answer.
TEST_F(DesktopNotifierTest, NoServiceOnTheBusShowsNothing)
{
    DesktopNotifier notifier;
    notifier.setBusConnection(programConnection());
    EXPECT_FALSE(notifier.notify(QStringLiteral("title"), QStringLiteral("text")));
    // A connection name never opened is no bus at all.
    notifier.setBusConnection(QStringLiteral("never-opened"));
    EXPECT_FALSE(notifier.notify(QStringLiteral("title"), QStringLiteral("text")));
}

// While live, a value that leaves its limits is told on the desktop once, in the words of its row
// in the Alarms tab; more values at once than a few are told in one notification.
TEST_F(DesktopNotifierTest, LiveAlarmsAreNotified)
{
    ASSERT_NO_FATAL_FAILURE(startService());
    QTemporaryDir dir;
    const CommandLine line = parseCommandLine({"tavrik-decoder"});
    WindowProgram program(line, dir.path());
    program.start();
    AlarmCommands& alarms = program.alarmCommands();
    alarms.notifier().setBusConnection(programConnection());

    const double inf = std::numeric_limits<double>::infinity();
    // Every value there is lies above this yellow limit.
    const FieldLimits alwaysAbove{-inf, -inf, -1e300, inf};
    constexpr int Voltage = 24;
    Limits voltageOnly;
    voltageOnly.set(Voltage, alwaysAbove);
    Limits everyField;
    for (int field = 0; field < FieldCount; ++field)
        everyField.set(field, alwaysAbove);

    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress(QHostAddress::LocalHost), 0));
    const auto pass = samples::makePass(3);
    QByteArray frames;
    for (const samples::PassBeacon& beacon : pass)
        frames += samples::kissBeaconFrame(beacon.bytes);
    int received = 0;
    // Sends the pass on a new connection under limits; the alarms it raised are listed on return.
    auto receivePass = [&](const Limits& limits) {
        program.window().setLimits(limits);
        ASSERT_TRUE(program.liveCommands().start({"127.0.0.1", server.serverPort(), QString()}));
        ASSERT_TRUE(waitFor([&] { return server.hasPendingConnections(); }));
        std::unique_ptr<QTcpSocket> peer(server.nextPendingConnection());
        peer->write(frames);
        received += 3;
        ASSERT_TRUE(waitFor([&] { return program.liveCommands().sink().received() == received; }));
        program.liveCommands().refresh();
        program.liveCommands().disconnectFromServer();
    };

    // Three beacons out of limits: one episode from the first of them on, notified once, and one
    // notification for each event the pass's counters tell.
    ASSERT_NO_FATAL_FAILURE(receivePass(voltageOnly));
    const size_t found = alarms.list().entries().size();
    alarms.list().setShow(AlarmList::Show::All, Voltage);
    ASSERT_EQ(alarms.list().count(), 1);
    std::vector<Notification> sent = takeReceived(alarms.notifier());
    ASSERT_EQ(sent.size(), found);
    ASSERT_LE(sent.size(), 3u);
    EXPECT_EQ(sent[0].summary, "TAVRIK-1: out of limits");
    EXPECT_TRUE(sent[0].body.startsWith("Batt Voltage is yellow: ")) << sent[0].body.toStdString();

    // Many at once are told in one notification.
    ASSERT_NO_FATAL_FAILURE(receivePass(everyField));
    const size_t raised = alarms.list().entries().size() - found;
    ASSERT_GT(raised, 3u);
    sent = takeReceived(alarms.notifier());
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].summary, "TAVRIK-1: out of limits");
    // The voltage's episode opens again on the new connection and is listed once: one more than the
    // rows it added.
    EXPECT_EQ(sent[0].body, QStringLiteral("%1 new alarms and events; see the Alarms tab.").arg(raised + 1));
}

#include "DesktopNotifierTest.moc"
