#pragma once

#include "output/Destination.h"
#include "settings/Config.h"

#include <QObject>
#include <QString>

#include <functional>

namespace tavrik {

class MainWindow;
struct Session;

// The commands that write files from what is loaded: WriteCSVFile and WriteTLMFile beside the
// recording, the screenshot button with its converter, File › "Export CSV…" and "Export JSON
// Lines…", and the chart's "Save Chart as PNG…" and "… as SVG…". The exports and chart pictures
// go to a file the user picks, starting in the folder of the last recording. Each command reports
// in the status line.
class OutputCommands : public QObject
{
    Q_OBJECT
public:
    // Shows the message box "nconvert.exe not found".
    using ConverterMissing = std::function<void()>;
    // Asks for a file to write, suggesting suggestedPath; empty when the dialog was cancelled.
    using SaveDialog =
        std::function<QString(const QString& title, const QString& suggestedPath, const QString& filter)>;

    OutputCommands(MainWindow& window, Session& session);

    // Applies conf.ini: the screenshot folder and whether the button "S" is shown.
    void applyConfig(const Config& config);
    void setConverterMissing(ConverterMissing handler) { m_converterMissing = std::move(handler); }
    void setSaveDialog(SaveDialog dialog) { m_saveDialog = std::move(dialog); }

    void writeCsvFile();
    void writeTlmFile();
    void saveScreenshot();
    void exportCsv();
    void exportJsonLines();
    void saveChartPng();
    void saveChartSvg();

private:
    // The status line text, replacing what it held.
    void status(const QString& text);
    // The files never written: those loaded and the recording.
    ReadFiles readFiles() const;
    // Writes bytes in place of what path held and says so, or why not, in the status line.
    void save(const QString& path, const QByteArray& bytes);
    // Asks for a file named after the last recording with suffix (never one of readFiles()), and
    // writes what bytes() gives to it. Nothing happens when the dialog is cancelled.
    void saveAs(const QString& title, const QString& suffix, const QString& filter,
                const std::function<QByteArray()>& bytes);

    MainWindow& m_window;
    Session& m_session;
    ConverterMissing m_converterMissing;
    SaveDialog m_saveDialog;
};

} // namespace tavrik
