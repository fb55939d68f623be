#pragma once

#include "ViewState.h"
#include "chart/BeaconRows.h"
#include "settings/Limits.h"

#include <QHash>
#include <QMainWindow>
#include <QPointer>
#include <QVector>

#include <array>
#include <map>
#include <memory>

class QAction;
class QCheckBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QRadioButton;
class QScrollArea;
class QScrollBar;

namespace tavrik {

class AboutDialog;
class CaptionFrame;
class FieldChart;
class FieldPanels;
class HexDumpView;
class TabContainer;
struct WindowSession;

// The main window: the menu, the tab container with the six field panels and the hex dump,
// the chart under the tabs and the bottom row with the screenshot button, status line, record
// counter and record slider, on a client area of 750 x 768 pixels at start. Smaller, the panels
// scroll; larger, the chart takes the room (ClientArea). It shows the session's
// store: one record at a time in the field rows, one field over all records in the chart.
class MainWindow : public QMainWindow
{
    Q_OBJECT
public:
    static constexpr int ClientWidth = 750;
    static constexpr int ClientHeight = 768;
    // The slider's maximum until the first load sets the record count.
    static constexpr int InitialSliderMaximum = 32767;
    // The field charted when nothing else was: after a KISS file, on an archive opened with no field
    // charted, or when the chart is drawn again before any field was charted. Boost Conv Volt #1.
    static constexpr int FirstChartField = 21;

    explicit MainWindow(WindowSession& session, QWidget* parent = nullptr);
    ~MainWindow() override;

    // Menu commands: File › "Open KISS File", "Open Text File (gr-satellites)", "Exit" (closes the
    // window); "Write CSV File" and "Write TLM File" in the hidden, disabled "TLM File" menu; and
    // "Info" on the menu bar (opens the About window).
    QAction* openKissAction() const { return m_openKiss; }
    QAction* openTextAction() const { return m_openText; }
    QAction* openSatnogsAction() const { return m_openSatnogs; }
    QAction* openArchiveAction() const { return m_openArchive; } // "Open Archive…"
    QAction* exitAction() const { return m_exit; }
    QAction* connectKissAction() const { return m_connectKiss; }       // "Connect to KISS Server…"
    QAction* disconnectKissAction() const { return m_disconnectKiss; } // "Disconnect"
    QAction* writeCsvAction() const { return m_writeCsv; }
    QAction* writeTlmAction() const { return m_writeTlm; }
    // File › "Export CSV…" and "Export JSON Lines…": all loaded records to a file the user picks.
    // One entry per line export that has a menu text (see lineExports()), in the list's order.
    QAction* exportAction(QStringView option) const { return m_exportActions.value(option.toString()); }
    QAction* exportCsvAction() const { return exportAction(u"csv"); }
    QAction* exportJsonAction() const { return exportAction(u"json"); }
    QAction* infoAction() const { return m_info; }
    // Ctrl+Space, also in the chart's menu: compares the field whose option button has the
    // keyboard focus (Ctrl with the arrow keys moves it without selecting), as a Ctrl+click does.
    QAction* compareFocusAction() const { return m_compareFocus; }
    QMenu* tlmMenu() const { return m_tlmMenu; }

    // Controls other parts of the program read and write.
    QLineEdit* statusLine() const { return m_statusLine; }          // bottom row, what a command did
    QLineEdit* recordCounter() const { return m_recordCounter; }    // bottom row, "#12 / 57"
    QScrollBar* recordSlider() const { return m_slider; }           // bottom row, the record shown
    QCheckBox* barCheck() const { return m_barCheck; }              // "B" on the chart frame: bars
    QCheckBox* addTimestampCheck() const { return m_addTimestamp; } // Hexdump tab: time before each line
    bool addTimestamp() const;
    QPushButton* screenshotButton() const { return m_screenshot; } // bottom row, left
    HexDumpView* hexDumpBox() const { return m_hexDump; }          // the Hexdump tab's text
    QLabel* timeLabel() const { return m_timeLabel; }              // the shown record's time text
    CaptionFrame* chartFrame() const { return m_chartFrame; }      // the frame around the chart
    FieldChart* chart() const { return m_chart; }
    TabContainer* tabs() const { return m_tabs; }
    QLabel* beaconLabel() const { return m_beaconLabel; } // "Beacon A" above the time
    // The scrolling area around the tab container.
    QScrollArea* panelArea() const { return m_panelArea; }
    QWidget* clientArea() const { return centralWidget(); }
    // The About window while it exists, else nullptr.
    AboutDialog* aboutWindow() const;

    // Field rows by field index 0..94: option button, value box, unit label (nullptr for field 59).
    QRadioButton* optionButton(int fieldIndex) const;
    QLineEdit* valueBox(int fieldIndex) const;
    QLabel* unitLabel(int fieldIndex) const;

    // Writes every field's caption and unit into its row.
    void applyFieldTable();
    // Empties the 95 value boxes.
    void clearValueBoxes();

    // Sets the record slider's maximum to count (the slider cannot go below 1, so a count under 1
    // leaves it at 1 while the counter shows the count). A value above it moves down, which runs
    // the slider change. A new count is a new load: the chart shows the whole load.
    void setRecordCount(int count);
    // As setRecordCount, for more records of a live reception: a chart on the time axis keeps the
    // range zoomed into (see FieldChart::draw).
    void growRecordCount(int count);
    // The record counter's text: "#", the slider's value, " / ", its maximum (#12 / 57).
    void updateRecordCounter();
    // What a change of the slider does: the counter is updated and the record at the slider shown.
    void showSliderRecord();

    // Shows store slot recordNumber in the value boxes and its time text in the time label. A number
    // outside the store's slots (0..15000), or with an archive outside its rows, changes nothing.
    void showRecord(int recordNumber);

    // The records the window browses and charts: the session's store, or an archive's beacons.
    // Setting them redraws nothing; the caller sets the count and shows a record.
    void setRows(const BeaconRows& rows);
    const BeaconRows& rows() const { return m_rows; }

    // Makes fieldIndex the selected field: its value box yellow and every other white, every other
    // option button cleared (its own is left as it is), and its chart drawn.
    void selectField(int fieldIndex);
    int selectedField() const { return m_view.selectedField; }
    const ViewState& view() const { return m_view; }

    // Shows message in the status line, followed by the limits note of the shown record.
    void setStatus(const QString& message);

    // Charts field fieldIndex over records 1..count, as bars when "B" is ticked, else as a line,
    // and names it in the chart frame's caption; the compared fields are charted with it.
    void drawFieldChart(int fieldIndex);

    // Adds fieldIndex to the chart as a compared field (up to four fields in all), or takes it out
    // again when it is compared already; the selected field itself stays. Selecting a field ends
    // the comparison.
    void compareField(int fieldIndex);
    const QVector<int>& comparedFields() const { return m_view.comparedFields; }
    // compareField for the field in focus; a hint in the status line when that is the charted one.
    void compareFocusField();

    // Draws the chart again over the store as it is now: the field it shows, or FirstChartField
    // before any chart.
    void redrawChart();

    // The limits the value boxes, the chart and the status line judge values by.
    void setLimits(const Limits& limits);
    const Limits& limits() const { return m_limits; }

    // Replaces the text of the Hexdump tab: Latin-1, lines ending in LF or CR LF.
    void setHexDumpText(const QByteArray& text);

    // Opens the About window, or brings the open one to the front.
    void showInfo();

    // Lets the Tab key go through the window in reading order; run again after tabs were added.
    void orderTabStops();

signals:
    // setRecordCount: a load, or an archive opened or read again.
    void recordsReplaced();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void buildMenu();
    void buildTabs(QWidget& client);
    void buildBeaconRow(QWidget& client);
    void buildChart(QWidget& client);
    void buildBottomRow(QWidget& client);
    void connectControls();
    void updateCompareAction();

    WindowSession& m_session;
    BeaconRows m_rows;
    // The charted fields' values by field, kept so that a chart of a growing archive reads only
    // the new beacons.
    std::map<int, RowColumn> m_chartColumns;
    std::unique_ptr<FieldPanels> m_panels;
    int m_recordMaximum = InitialSliderMaximum;
    ViewState m_view;
    Limits m_limits;
    // The tick of "B" on the record axis and on the time axis.
    std::array<bool, 2> m_barsOnAxis{true, false};

    QAction* m_openKiss = nullptr;
    QAction* m_openText = nullptr;
    QAction* m_openSatnogs = nullptr;
    QAction* m_openArchive = nullptr;
    QAction* m_exit = nullptr;
    QAction* m_connectKiss = nullptr;
    QAction* m_disconnectKiss = nullptr;
    QAction* m_writeCsv = nullptr;
    QAction* m_writeTlm = nullptr;
    QHash<QString, QAction*> m_exportActions; // by option
    QAction* m_info = nullptr;
    QAction* m_compareFocus = nullptr;
    QMenu* m_tlmMenu = nullptr;

    QScrollArea* m_panelArea = nullptr;
    TabContainer* m_tabs = nullptr;
    HexDumpView* m_hexDump = nullptr;
    QCheckBox* m_addTimestamp = nullptr;
    QLabel* m_beaconLabel = nullptr;
    QLabel* m_timeLabel = nullptr;
    CaptionFrame* m_chartFrame = nullptr;
    FieldChart* m_chart = nullptr;
    QCheckBox* m_barCheck = nullptr;
    QPushButton* m_screenshot = nullptr;
    QLineEdit* m_statusLine = nullptr;
    QLineEdit* m_recordCounter = nullptr;
    QScrollBar* m_slider = nullptr;
    QPointer<AboutDialog> m_about;
};

} // namespace tavrik
