#pragma once

#include "DesktopNotifier.h"
#include "decode/BeaconStore.h"
#include "mission/AlarmEngine.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace tavrik {

class AlarmList;
class Archive;
struct AlarmState;
class LiveCommands;
class MainWindow;

// The alarm episodes and events of whatever the window shows, in the "Alarms" tab (AlarmList).
// A load or an archive opened is looked over whole, as history: its episodes and events are listed
// and nothing is notified. While live, every beacon that arrives goes on through the same engine
// (after the archive's beacons, or afresh for a connection without an archive), and each new
// episode or event raises one desktop notification, an episode again when it turns red; a row's
// field shelved raises none. Choosing a row shows its beacon and zooms the chart to it.
class AlarmCommands : public QObject, private AlarmListener
{
    Q_OBJECT

public:
    AlarmCommands(MainWindow& window, LiveCommands& live);
    ~AlarmCommands() override;

    AlarmList& list() const { return *m_list; }
    DesktopNotifier& notifier() { return m_notifier; }
    int tabIndex() const { return m_tabIndex; }
    // The texts of every notification sent, oldest first.
    const QStringList& notified() const { return m_notified; }
    // SILENCE_HOURS of conf.ini; the next look over the rows uses it.
    void setSilenceHours(double hours) { m_silenceHours = hours; }
    // The archive open in the window, if any: the rows' states are read from it when its beacons are
    // looked over, and every change is stored in it.
    void setOpenArchive(std::function<Archive*()> archive) { m_archive = std::move(archive); }
    // Looks over every row the window shows, as history.
    void scanRows();
    // Shows entry's beacon and zooms the chart to it.
    void choose(int entry);

private:
    void episodeOpened(const AlarmEpisode& episode) override;
    void episodeTurnedRed(const AlarmEpisode& episode) override;
    void episodeEnded(const AlarmEpisode& episode) override;
    void eventHappened(const MissionEvent& event) override;
    // Whether a row of field is shelved now.
    bool isShelved(int fieldIndex) const;
    void notifyLater(const QString& title, const QString& text, int fieldIndex);
    // Shows what the beacons since the last call found.
    void showFound();
    void updateTabCaption(int unacknowledged);
    void storeState(const QString& key, const AlarmState& state);
    // Hands the chart the marks of the events listed, when there are new ones.
    void markEvents();

    MainWindow& m_window;
    AlarmList* m_list = nullptr;
    int m_tabIndex = -1;
    double m_silenceHours = 24;
    std::function<Archive*()> m_archive;
    std::unique_ptr<AlarmEngine> m_engine;
    bool m_live = false;                              // beacons come in live: what they start is notified
    bool m_found = false;                             // the list changed since it was last shown
    size_t m_markedEvents = 0;                        // the events the chart marks
    BeaconRecord m_record;                            // the beacon being checked
    std::vector<std::pair<QString, QString>> m_notes; // titles and texts not sent yet
    DesktopNotifier m_notifier;
    QStringList m_notified;
};

} // namespace tavrik
