#pragma once

#include "input/FileSelection.h"
#include "input/LoadResult.h"
#include "input/RecordingFiles.h"

#include <QObject>
#include <QStringList>

#include <functional>
#include <optional>

namespace tavrik {

class MainWindow;
struct Session;

// The two load commands of the File menu, and the loads of files named on the command line or
// dropped onto the window. Each empties the store and the value boxes, then feeds the recordings
// one after another to their reader and brings the window up to date after each file.
class LoadCommands : public QObject
{
    Q_OBJECT
public:
    // Asks the user for recordings; nothing when the dialog was cancelled.
    using FileDialog = std::function<std::optional<QStringList>(LoadCommand command)>;
    // Shows a message box with text.
    using MessageBox = std::function<void(const QString& text)>;

    LoadCommands(MainWindow& window, Session& session);

    // Replace the file dialog and the message box (tests give fixed answers).
    void setFileDialog(FileDialog dialog) { m_fileDialog = std::move(dialog); }
    void setMessageBox(MessageBox messageBox) { m_messageBox = std::move(messageBox); }
    // Reads every file of later command-line or dropped loads in one format.
    void setForcedFormat(std::optional<RecordingFormat> format) { m_forcedFormat = format; }

    // MnuOpenKissFile and MenuFileOpen.
    void openKissFile() { runCommand(LoadCommand::Kiss); }
    void openTextFile() { runCommand(LoadCommand::Text); }
    // Loads paths as one load command: KISS recordings as the KISS command does, text logs as the
    // text command does, told apart by name and content.
    void loadFiles(const QStringList& paths);

    // The file being or last loaded; empty before the first load.
    const QString& currentPath() const { return m_currentPath; }
    const FileSelection& selection() const { return m_selection; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void runCommand(LoadCommand command);
    void startLoad();
    // Loads one file with the command's reader and view update; without a command, by the file's
    // name and content. False ends the load.
    bool loadFile(std::optional<LoadCommand> command, const QString& path);
    void report(const QString& path, int dropped);

    MainWindow& m_window;
    Session& m_session;
    FileSelection m_selection;
    QString m_currentPath;
    FileDialog m_fileDialog;
    MessageBox m_messageBox;
    std::optional<RecordingFormat> m_forcedFormat;
};

} // namespace tavrik
