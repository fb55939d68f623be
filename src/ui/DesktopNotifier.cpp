/*
 * Shows a desktop message through the freedesktop notification service when built with D-Bus
 * support and the service is registered, and otherwise as a tray icon message. notify always tries
 * the bus first and falls back to the tray.
 */
#include "DesktopNotifier.h"

#include <QApplication>
#include <QSystemTrayIcon>
#include <QVariantMap>

#ifdef TAVRIK_WITH_DBUS
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#endif

namespace tavrik {

namespace {

constexpr char Service[] = "org.freedesktop.Notifications";
constexpr char Path[] = "/org/freedesktop/Notifications";
// Ten seconds, used both as the bus message's expiry timeout and as the tray message's duration.
constexpr int ShownMs = 10000;

} // namespace

DesktopNotifier::DesktopNotifier(QObject* parent) : QObject(parent) {}

DesktopNotifier::~DesktopNotifier() = default;

bool DesktopNotifier::notifyOnBus(const QString& title, const QString& text)
{
#ifdef TAVRIK_WITH_DBUS
    // An empty name means the session bus; otherwise the connection opened earlier under that
    // name.
    QDBusConnection bus = m_busName.isEmpty() ? QDBusConnection::sessionBus() : QDBusConnection(m_busName);
    // Returning false here lets notify fall back to the tray.
    if (!bus.isConnected() || !bus.interface() || !bus.interface()->isServiceRegistered(QString::fromLatin1(Service)))
        return false;
    QDBusMessage message = QDBusMessage::createMethodCall(QString::fromLatin1(Service), QString::fromLatin1(Path),
                                                          QString::fromLatin1(Service), QStringLiteral("Notify"));
    // The application, no notification to replace, no icon, summary, body, no actions, no hints.
    message << QApplication::applicationName() << 0u << QString() << title << text << QStringList() << QVariantMap()
            << ShownMs;
    // The answer, the notification's id, is of no use here: sending without waiting for it.
    message.setAutoStartService(false);
    // True only means the message was queued, not that it was shown.
    return bus.send(message);
#else
    Q_UNUSED(title);
    Q_UNUSED(text);
    return false;
#endif
}

bool DesktopNotifier::notify(const QString& title, const QString& text)
{
    if (notifyOnBus(title, text))
        return true;
    if (!QSystemTrayIcon::isSystemTrayAvailable() || !QSystemTrayIcon::supportsMessages())
        return false;
    // Created on the first fallback and kept, so later messages reuse one icon.
    if (!m_tray) {
        m_tray = std::make_unique<QSystemTrayIcon>(QApplication::windowIcon());
        m_tray->show();
    }
    m_tray->showMessage(title, text, QSystemTrayIcon::Warning, ShownMs);
    return true;
}

} // namespace tavrik
