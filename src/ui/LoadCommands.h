#pragma once

#include "input/FileSelection.h"
#include "input/LoadRecordings.h"

#include <QElapsedTimer>
#include <QObject>
#include <QStringList>

#include <functional>
#include <optional>

class QProgressBar;

namespace tavrik {

class MainWindow;
struct WindowSession;

// The load commands of the File menu, and the loads of files named on the command line or
// dropped onto the window. Each empties the store and the value boxes, loads the recordings with
// loadRecordings and brings the window up to date after each file.
class LoadCommands : public QObject
{
    Q_OBJECT
public:
    // Asks the user for recordings, starting in folder; nothing when the dialog was cancelled.
    using FileDialog = std::function<std::optional<QStringList>(LoadCommand command, const QString& folder)>;
    // Shows a message box with text.
    using MessageBox = std::function<void(const QString& text)>;

    LoadCommands(MainWindow& window, WindowSession& session);

    // Replace the file dialog and the message box (tests give fixed answers).
    void setFileDialog(FileDialog dialog) { m_fileDialog = std::move(dialog); }
    void setMessageBox(MessageBox messageBox) { m_messageBox = std::move(messageBox); }
    // Opens a mission archive named among the files of a command-line or dropped load, in place
    // of loading them; false when it could not be opened.
    using ArchiveOpener = std::function<bool(const QString& path)>;
    void setArchiveOpener(ArchiveOpener opener) { m_archiveOpener = std::move(opener); }
    // Reads every file of later command-line or dropped loads in one format.
    void setForcedFormat(std::optional<RecordingFormat> format) { m_forcedFormat = format; }
    // True while the window shows a view a file load must not clear unasked (an archive, a live
    // reception): the menu commands then ask for files first, and a cancel changes nothing.
    using KeepsView = std::function<bool()>;
    void setKeepsView(KeepsView keepsView) { m_keepsView = std::move(keepsView); }
    // Where the file dialog opens before anything was loaded in this run.
    void setStartFolder(const QString& folder) { m_startFolder = folder; }

    // File › "Open KISS File", "Open Text File (gr-satellites)" and "Open SatNOGS DB Export…": every
    // chosen file is read in the command's format.
    void openKissFile() { runCommand(LoadCommand::Kiss); }
    void openTextFile() { runCommand(LoadCommand::Text); }
    void openSatnogsExport() { runCommand(LoadCommand::Satnogs); }
    // Loads paths as one load command, each file read as its name and content say. A mission
    // archive among them (recognised by its content) is opened instead, and nothing is loaded.
    void loadFiles(const QStringList& paths);

signals:
    // A load begins: the window shows the store again, on the record axis.
    void loadStarted();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void runCommand(LoadCommand command);
    void startLoad();
    void load(const QStringList& paths, std::optional<RecordingFormat> format);
    void fileStarted(const QString& path);
    void fileDone(const FileOutcome& outcome);
    // Keeps the window painted during a long load and shows how far it got.
    void showProgress(qint64 bytesRead, qint64 fileSize);

    MainWindow& m_window;
    WindowSession& m_session;
    FileDialog m_fileDialog;
    MessageBox m_messageBox;
    std::optional<RecordingFormat> m_forcedFormat;
    ArchiveOpener m_archiveOpener;
    KeepsView m_keepsView;
    QString m_startFolder;

    // The load under way.
    QElapsedTimer m_loadTime;
    qint64 m_lastPaint = 0;
    int m_fileNumber = 0;
    int m_fileCount = 0;
    QProgressBar* m_progressBar = nullptr;
};

} // namespace tavrik
