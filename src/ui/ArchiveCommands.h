#pragma once

#include "archive/Archive.h"
#include "archive/ArchiveBeacons.h"
#include "archive/Passes.h"
#include "chart/BeaconRows.h"
#include "chart/RowAxis.h"
#include "input/RecordSink.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QLabel;

namespace tavrik {

class LiveCommands;
class LoadCommands;
class MainWindow;
class PassesTab;
struct WindowSession;

// A mission archive in the window, and the passes of whatever the window shows. File › "Open
// Archive…" (or an archive named on the command line or dropped) reads every beacon of the archive
// into memory: the slider runs over all of them in beacon-time order, the chart draws them against
// time, and a line under the panels names who heard the shown beacon and when first. While it is
// open, a live connection stores its beacons in it and they join the window as they come. A load of
// files closes it. Page Up and Page Down on the slider go to the previous and next pass; the
// "Passes" tab lists them, and a pass chosen there is zoomed into on the chart.
class ArchiveCommands : public QObject
{
    Q_OBJECT
public:
    // Asks for an archive file, starting in folder; empty when cancelled.
    using FileDialog = std::function<QString(const QString& folder)>;
    using SaveDialog = std::function<QString(const QString& suggestedPath)>;
    ArchiveCommands(MainWindow& window, WindowSession& session, LoadCommands& loads, LiveCommands& live);
    ~ArchiveCommands() override;

    void setFileDialog(FileDialog dialog) { m_fileDialog = std::move(dialog); }
    void setSaveDialog(SaveDialog dialog) { m_saveDialog = std::move(dialog); }
    // The gap between beacons that ends a pass (conf.ini's PASS_GAP_MINUTES).
    void setPassGapMinutes(int minutes);
    // Where "Open Archive…" opens before an archive or a file was opened in this run.
    void setStartFolder(const QString& folder) { m_startFolder = folder; }

    // "Open Archive…".
    void openArchive();
    // Opens the archive at path and shows it; false, with the reason in the status line, when it
    // cannot be read. A file that is no archive is left as it was.
    bool open(const QString& path);
    // Closes the archive; the window shows the store again.
    void close();
    bool isOpen() const { return m_archive != nullptr; }
    Archive* archive() const { return m_archive.get(); }
    const ArchiveBeacons& beacons() const { return m_beacons; }

    // The passes of the rows the window shows.
    const std::vector<Pass>& passes();
    // Zooms the chart into pass index and moves the slider to its first beacon.
    void showPass(int index);
    // Refreshes the "Passes" tab.
    void updatePassList();
    PassesTab* passesTab() const { return m_passesTab; }
    // "heard by QX0ZZ, Station_22 · first 04:40:03 UTC" for an archive's row; empty otherwise.
    QString heardByText(int row) const;
    QLabel* heardByLabel() const { return m_heardBy; }
    // What heardByText adds after a station's name (a flagged clock), by the station's id.
    void setStationNote(std::function<QString(int station)> note) { m_stationNote = std::move(note); }
    // Writes the pass list as CSV to path; false, with the reason in the status line, on failure.
    bool exportPasses(const QString& path);

private:
    // Live beacons the archive stored into the window's copy of it.
    class LiveSink : public RecordSink
    {
    public:
        explicit LiveSink(ArchiveCommands& owner) : m_owner(owner) {}
        bool takeBeacon(const FrameBuffer& buffer, int base, const LocaleFormat& format, const Reception& reception,
                        QByteArrayView hexLine) override;

    private:
        ArchiveCommands& m_owner;
    };

    void showArchive();
    void liveStarted(const QString& server, const QString& station);
    void recordShown();
    // Marks the pass of row in the list and, with moveChart, keeps a chart that shows a pass on it.
    void followPass(int row, bool moveChart);
    void markPass(int index);
    // The chart's view of pass index, with room on both sides.
    RowRange passView(int index) const;
    void showHexDump(int row);

    MainWindow& m_window;
    WindowSession& m_session;
    LiveCommands& m_live;
    FileDialog m_fileDialog;
    SaveDialog m_saveDialog;
    std::unique_ptr<Archive> m_archive;
    ArchiveBeacons m_beacons;
    LiveSink m_liveSink{*this};
    int m_liveStation = -1;
    QLabel* m_heardBy = nullptr;
    std::function<QString(int station)> m_stationNote;
    PassesTab* m_passesTab = nullptr;
    int m_passesTabIndex = -1;
    double m_gapSeconds = DefaultPassGapMinutes * 60.0;
    // The pass showPass zoomed into and the view it set, while the chart still shows it; else -1.
    QString m_startFolder;
    int m_zoomedPass = -1;
    RowRange m_zoomedView;

    // The rows' passes, split from their times; while live beacons come into the archive, both
    // grow at the end.
    std::vector<Pass> m_passes;
    RowColumn m_timeColumn;
    double m_passesGapSeconds = 0;
    // The rows the Hexdump tab shows, with the revision they were read under.
    struct HexRows
    {
        int first = 0;
        int last = -1;
        quint64 revision = 0;
        bool timestamps = false;
        bool operator==(const HexRows&) const = default;
    } m_hexRows;
    // The values of the pass list's field, and the gap and number of the passes it lists.
    RowColumn m_listColumn;
    double m_listedGapSeconds = 0;
    size_t m_listedPasses = 0;
};

} // namespace tavrik
