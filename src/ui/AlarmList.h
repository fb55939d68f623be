#pragma once

#include "settings/LimitAlarms.h"

#include <QWidget>

class QPushButton;
class QTableWidget;

namespace tavrik {

// The "Alarms" list: every limit alarm raised while live, newest first, with the beacon's time
// (UTC), the field, its value, the limit it crossed and the level. A new alarm is shown in bold
// until it is acknowledged: "Acknowledge" takes the selected alarms, "Acknowledge All" every one.
class AlarmList : public QWidget
{
    Q_OBJECT

public:
    explicit AlarmList(QWidget* parent = nullptr);

    void add(const LimitAlarm& alarm);
    int count() const;
    // Alarms not acknowledged yet.
    int unacknowledged() const { return m_unacknowledged; }
    bool isAcknowledged(int row) const;

    void acknowledgeSelected();
    void acknowledgeAll();

    QTableWidget& table() const { return *m_table; }
    QPushButton& acknowledgeButton() const { return *m_acknowledge; }
    QPushButton& acknowledgeAllButton() const { return *m_acknowledgeAll; }

    // The text a desktop notification gives an alarm: "Batt Voltage 8.9 V is above its red limit 8.8 V".
    static QString alarmText(const LimitAlarm& alarm);

signals:
    void unacknowledgedChanged(int count);

private:
    void acknowledge(int row);
    void updateButtons();

    QTableWidget* m_table = nullptr;
    QPushButton* m_acknowledge = nullptr;
    QPushButton* m_acknowledgeAll = nullptr;
    int m_unacknowledged = 0;
};

} // namespace tavrik
