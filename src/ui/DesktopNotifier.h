#pragma once

#include <QObject>
#include <QString>

#include <memory>

class QSystemTrayIcon;

namespace tavrik {

// Shows short messages on the desktop, outside the window: through the freedesktop notification
// service (org.freedesktop.Notifications on the session bus) where there is one, else as a
// message of an icon in the system tray where the desktop has a tray, else not at all. Nothing
// waits for the service: a message is sent and the window goes on.
class DesktopNotifier : public QObject
{
    Q_OBJECT

public:
    explicit DesktopNotifier(QObject* parent = nullptr);
    ~DesktopNotifier() override;

    // The D-Bus connection to reach the service on, by the name it was opened with
    // (QDBusConnection::connectToBus); by default the session bus.
    void setBusConnection(const QString& name) { m_busName = name; }

    // Shows title and text. False when no way to show them was found.
    bool notify(const QString& title, const QString& text);

private:
    bool notifyOnBus(const QString& title, const QString& text);

    QString m_busName;
    std::unique_ptr<QSystemTrayIcon> m_tray;
};

} // namespace tavrik
