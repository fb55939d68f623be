#pragma once

#include "DesktopNotifier.h"
#include "decode/BeaconStore.h"
#include "settings/LimitAlarms.h"

#include <QObject>

#include <vector>

namespace tavrik {

class AlarmList;
class LiveCommands;
class MainWindow;

// Limits that alarm while live: every beacon that arrives is checked against the window's limits;
// a value that leaves them goes to the "Alarms" tab and raises a desktop notification, once until
// it is back inside (see LimitWatch). A new connection starts afresh.
class AlarmCommands : public QObject
{
    Q_OBJECT

public:
    AlarmCommands(MainWindow& window, LiveCommands& live);

    AlarmList& list() const { return *m_list; }
    DesktopNotifier& notifier() { return m_notifier; }
    int tabIndex() const { return m_tabIndex; }

private:
    // Shows what the beacons since the last call raised.
    void showRaised();
    void updateTabCaption(int unacknowledged);

    MainWindow& m_window;
    AlarmList* m_list = nullptr;
    int m_tabIndex = -1;
    LimitWatch m_watch;
    BeaconRecord m_record; // the beacon being checked
    std::vector<LimitAlarm> m_raised;
    DesktopNotifier m_notifier;
};

} // namespace tavrik
