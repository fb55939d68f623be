#pragma once

#include "output/Destination.h"
#include "settings/Config.h"

#include <QObject>
#include <QString>

#include <functional>

namespace tavrik {

class Archive;
class MainWindow;
struct LineExport;
struct WindowSession;

// The commands that write files from what is loaded: "Write CSV File" and "Write TLM File" beside
// the recording, the screenshot button with its converter, File › "Export CSV…" and "Export JSON
// Lines…", and the chart's "Save Chart as PNG…" and "… as SVG…". The exports and chart pictures
// go to a file the user picks, starting in the folder of the last recording. While a mission archive
// is open, the CSV and JSON Lines files hold every beacon of the archive, as the command line's
// --archive writes them. Each command reports in the status line.
class OutputCommands : public QObject
{
    Q_OBJECT
public:
    // Shows the message box "nconvert.exe not found".
    using ConverterMissing = std::function<void()>;
    // Asks for a file to write, suggesting suggestedPath; empty when the dialog was cancelled.
    using SaveDialog =
        std::function<QString(const QString& title, const QString& suggestedPath, const QString& filter)>;
    // The mission archive the window shows, or null.
    using OpenArchive = std::function<Archive*()>;

    OutputCommands(MainWindow& window, WindowSession& session);

    // Applies conf.ini: the screenshot folder and whether the button "S" is shown.
    void applyConfig(const Config& config);
    void setConverterMissing(ConverterMissing handler) { m_converterMissing = std::move(handler); }
    void setSaveDialog(SaveDialog dialog) { m_saveDialog = std::move(dialog); }
    void setOpenArchive(OpenArchive archive) { m_openArchive = std::move(archive); }

    void writeCsvFile();
    void writeTlmFile();
    void saveScreenshot();
    // File › "Export CSV…", "Export JSON Lines…" and the other line exports with a menu entry:
    // asks for the file, then writes the export of kind there.
    void exportBeacons(const LineExport& kind);
    void saveChartPng();
    void saveChartSvg();

private:
    // The status line text, replacing what it held.
    void status(const QString& text);
    Archive* openArchive() const { return m_openArchive ? m_openArchive() : nullptr; }
    // The files never written: those loaded, the recording and the open archive.
    ReadFiles readFiles() const;
    // Writes bytes in place of what path held and says so, or why not, in the status line.
    void save(const QString& path, const QByteArray& bytes);
    // Writes the export of the beacons the window shows to path, as save() does: the store's
    // records, or every beacon of the open archive, streamed from it.
    void saveBeacons(const QString& path, const LineExport& kind);
    // Asks for a file named after the last recording with suffix (never one of readFiles()); empty
    // when the dialog is cancelled or nothing is loaded.
    QString askPath(const QString& title, const QString& suffix, const QString& filter);
    // Asks as askPath() does and writes what bytes() gives to the file.
    void saveAs(const QString& title, const QString& suffix, const QString& filter,
                const std::function<QByteArray()>& bytes);

    MainWindow& m_window;
    WindowSession& m_session;
    ConverterMissing m_converterMissing;
    SaveDialog m_saveDialog;
    OpenArchive m_openArchive;
};

} // namespace tavrik
