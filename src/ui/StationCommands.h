#pragma once

#include "settings/Config.h"

#include <QObject>
#include <QString>

#include <map>
#include <vector>

class QCPAbstractItem;

namespace tavrik {

class ArchiveCommands;
class MainWindow;
class StationsTab;

// The "Stations" tab of an open archive: each station's beacons, those only it heard, passes, clock
// offset against the other stations and forms, read from the archive whenever the window reads it
// (opened, or read again). The tab is there only while an archive is open. Choosing a station draws
// on the chart's time axis a line at every beacon only it heard; the line under the panels names a
// reception from a station whose clock is flagged with its offset.
class StationCommands : public QObject
{
    Q_OBJECT
public:
    StationCommands(MainWindow& window, ArchiveCommands& archive);
    ~StationCommands() override;

    // PASS_GAP_MINUTES and CLOCK_TOLERANCE_S; the next read uses them.
    void setConfig(const Config& config) { m_config = config; }
    StationsTab& tab() const { return *m_tab; }
    int tabIndex() const { return m_tabIndex; }
    // Reads the stations of the open archive into the tab; hides the tab when none is open.
    void readStations();
    // Marks on the chart the beacons only station heard.
    void markOnlyHere(int station);
    // The times of the beacons the chart marks.
    const std::vector<double>& markedTimes() const { return m_markedTimes; }
    // " (clock +120.0 s)" for a flagged station, else empty.
    QString stationNote(int station) const;

private:
    void clearMarks();

    MainWindow& m_window;
    ArchiveCommands& m_archive;
    Config m_config;
    StationsTab* m_tab = nullptr;
    int m_tabIndex = -1;
    std::map<int, double> m_flagged; // station id: clock offset
    std::vector<double> m_markedTimes;
    std::vector<QCPAbstractItem*> m_marks;
};

} // namespace tavrik
