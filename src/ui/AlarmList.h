#pragma once

#include "mission/AlarmEngine.h"

#include <QHash>
#include <QWidget>

#include <functional>
#include <vector>

class QComboBox;
class QPushButton;
class QLabel;
class QTableWidget;

namespace tavrik {

// What the operator did with an episode or an event: acknowledged it, and shelved it until a time
// (seconds since 1970, UTC; 0: not shelved).
struct AlarmState
{
    bool acknowledged = false;
    qint64 shelvedUntil = 0;
    bool operator==(const AlarmState&) const = default;
};

// One row of the list: an alarm episode or an event, and what was done with it.
struct AlarmEntry
{
    bool isEpisode = true;
    AlarmEpisode episode; // isEpisode
    MissionEvent event;   // otherwise
    AlarmState state;

    qint64 time() const { return isEpisode ? episode.start : event.time; }
    int fieldIndex() const { return isEpisode ? episode.fieldIndex : event.fieldIndex; }
    bool isOpen() const { return isEpisode && !episode.end; }
    // What names it across runs: "alarm 24 1515060090", "reboot 1 1515060300", "silence -1 …".
    QString key() const;
};

// The "Alarms" list: the alarm episodes and events of what is open, newest first, one row each:
// the start (an event's time, UTC), the field, the worst value (an event's counts or hours), the
// end ("now" while open), the severity (an event's kind), the beacons out and the state. Rows not
// acknowledged are bold and counted on the tab. "Show" picks all rows, the open episodes only or
// the rows not acknowledged, and a field; "Acknowledge" takes the selected rows, "Acknowledge All"
// every one, "Shelve" puts the selected rows aside for the time chosen beside it: they are not
// counted and raise no notification until then. The table shows the newest 10,000 rows that the
// filters let through, and says so beside them when there are more.
class AlarmList : public QWidget
{
    Q_OBJECT

public:
    enum class Show { All, OpenOnly, Unacknowledged };
    enum Column { Start, Field, Worst, End, Severity, Beacons, State, ColumnCount };

    explicit AlarmList(QWidget* parent = nullptr);

    // Forgets every row (the states stay, by key, for rows that come back).
    void clear();
    // Adds an episode or an event, or, for an episode already there (same field and start),
    // updates it. Returns its entry's index. The table shows it after refresh().
    int addEpisode(const AlarmEpisode& episode);
    int addEvent(const MissionEvent& event);
    // Shows the entries as they are now, with the filter, and counts those not acknowledged.
    void refresh();
    const std::vector<AlarmEntry>& entries() const { return m_entries; }

    // Rows shown, and the entry of a shown row (-1 for none).
    int count() const;
    int entryAt(int row) const;

    // What the operator did, by key: set from a store at start, and told on every change.
    void setStates(const QHash<QString, AlarmState>& states);
    AlarmState stateOf(const AlarmEntry& entry) const { return m_states.value(entry.key()); }
    // Whether the entry is shelved at now (seconds since 1970).
    bool isShelved(const AlarmEntry& entry, qint64 now) const;
    int unacknowledged() const { return m_unacknowledged; }
    bool isAcknowledged(int row) const;

    void setShow(Show show, int fieldIndex = -1);
    void acknowledgeSelected();
    void acknowledgeAll();
    // Shelves the selected rows for hours from now.
    void shelveSelected(qint64 now, double hours);

    QTableWidget& table() const { return *m_table; }
    QComboBox& showBox() const { return *m_show; }
    QComboBox& fieldBox() const { return *m_field; }
    QComboBox& shelveBox() const { return *m_shelveFor; }
    QPushButton& acknowledgeButton() const { return *m_acknowledge; }
    QPushButton& acknowledgeAllButton() const { return *m_acknowledgeAll; }
    QPushButton& shelveButton() const { return *m_shelve; }

    // Notification texts: "Batt Voltage is red: 6.2 V", "Boot Count: reboot (1233 to 1234)",
    // "No beacon for 48.5 hours".
    static QString episodeText(const AlarmEpisode& episode);
    static QString eventText(const MissionEvent& event);
    // Has a screen reader read text out wherever the focus is (a new alarm).
    void announce(const QString& text);

signals:
    void unacknowledgedChanged(int count);
    // A state changed, by key.
    void stateChanged(const QString& key, const tavrik::AlarmState& state);
    // A row was chosen: its entry.
    void entryChosen(int entry);

private:
    void changeState(const std::vector<int>& entries, const std::function<void(AlarmState&)>& change);
    std::vector<int> selectedEntries() const;
    // The filters above the table, the buttons below it.
    void layOut();
    void fillTable();
    void fillRow(int row, const AlarmEntry& entry);
    bool isShown(const AlarmEntry& entry) const;
    void countUnacknowledged();
    void updateButtons();

    QTableWidget* m_table = nullptr;
    QComboBox* m_show = nullptr;
    QComboBox* m_field = nullptr;
    QComboBox* m_shelveFor = nullptr;
    QLabel* m_more = nullptr; // says how many rows the table leaves out
    QPushButton* m_acknowledge = nullptr;
    QPushButton* m_acknowledgeAll = nullptr;
    QPushButton* m_shelve = nullptr;
    std::vector<AlarmEntry> m_entries;
    QHash<QString, int> m_episodeIndex;  // entry of an episode by key
    QHash<QString, AlarmState> m_states; // by key
    std::vector<int> m_rowEntries;       // the entry of each shown row
    int m_unacknowledged = 0;
};

} // namespace tavrik
