#include "LoadCommands.h"

#include "MainWindow.h"
#include "decode/Session.h"
#include "input/GrSatellitesReader.h"
#include "input/KissReader.h"
#include "input/TextLogFile.h"

#include <QApplication>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QRadioButton>

namespace tavrik {

namespace {

// Field charted after every KISS file, and field selected after every text file.
constexpr int KissChartField = 21;
constexpr int TextSelectField = 5;

std::optional<QStringList> askForFiles(QWidget* parent, LoadCommand command)
{
    const QString filter = command == LoadCommand::Kiss ? QStringLiteral("KISS Files (*.kss);;All Files (*)")
                                                        : QStringLiteral("Text Files (*.txt);;All Files (*)");
    const QStringList paths = QFileDialog::getOpenFileNames(parent, QString(), QString(), filter);
    if (paths.isEmpty())
        return std::nullopt;
    return paths;
}

// The pointer shows an hourglass while a reader runs.
class BusyCursor
{
public:
    BusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyCursor() { QApplication::restoreOverrideCursor(); }
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;
};

} // namespace

LoadCommands::LoadCommands(MainWindow& window, Session& session)
    : QObject(&window), m_window(window), m_session(session),
      m_fileDialog([&window](LoadCommand command) { return askForFiles(&window, command); }),
      m_messageBox([&window](const QString& text) {
          QMessageBox box(QMessageBox::NoIcon, window.windowTitle(), text, QMessageBox::Ok, &window);
          box.exec();
      })
{
    connect(window.openKissAction(), &QAction::triggered, this, &LoadCommands::openKissFile);
    connect(window.openTextAction(), &QAction::triggered, this, &LoadCommands::openTextFile);
    window.setAcceptDrops(true);
    window.installEventFilter(this);
}

void LoadCommands::startLoad()
{
    m_window.applyFieldTable();
    m_window.clearValueBoxes();
    m_session.store.reset();
}

void LoadCommands::runCommand(LoadCommand command)
{
    startLoad();
    QStringList files;
    if (const std::optional<QStringList> chosen = m_fileDialog(command)) {
        if (m_selection.choose(command, *chosen) == FileSelection::Outcome::TooManyFiles) {
            m_messageBox(QStringLiteral("Es wurden zu viele Dateien ausgewählt!"));
            return;
        }
        files = m_selection.files();
    } else {
        // A cancel loads the list this command chose last again.
        files = m_selection.filesAfterCancel(command);
    }
    for (const QString& path : files)
        if (!loadFile(command, path))
            return;
}

void LoadCommands::loadFiles(const QStringList& paths)
{
    startLoad();
    QStringList fullPaths;
    for (const QString& path : paths)
        fullPaths << QFileInfo(path).absoluteFilePath();
    for (const QString& path : sortedRecordingPaths(fullPaths))
        if (!loadFile(std::nullopt, path))
            return;
}

bool LoadCommands::loadFile(std::optional<LoadCommand> chosenCommand, const QString& path)
{
    m_currentPath = path;
    m_window.statusLine()->setText(path);
    m_window.statusLine()->repaint();

    QByteArray data;
    if (const std::optional<LoadResult> failure = readRecording(path, data)) {
        m_window.statusLine()->setText(failure->error);
        return false;
    }
    // Files named on the command line or dropped are told apart by name and content.
    const RecordingFormat format = m_forcedFormat.value_or(recordingFormat(path, data));
    const LoadCommand command =
        chosenCommand.value_or(format == RecordingFormat::Kiss ? LoadCommand::Kiss : LoadCommand::Text);
    const ReadOptions options{m_window.addTimestamp(), QFileInfo(path).fileName(), true};
    LoadResult result;
    if (command == LoadCommand::Kiss) {
        {
            BusyCursor busy;
            result = readKiss(data, m_session, options);
        }
        // The box gets the whole text once per file.
        m_window.setHexDumpText(m_session.hexDumpText);
        m_window.setRecordCount(m_session.store.count());
        m_window.updateRecordCounter();
        m_window.showRecord(1);
        m_window.drawFieldChart(KissChartField);
    } else {
        // A log with LF line ends only is rewritten with CR LF; one that is no text log, or
        // cannot be written, is still read as it is.
        normalizeLineEnds(path, data);
        m_session.hexDumpText = QString::fromLatin1(data);
        m_window.setHexDumpText(m_session.hexDumpText);
        {
            BusyCursor busy;
            result = readGrSatellites(data, m_session, options);
        }
        m_window.selectField(TextSelectField);
        m_window.optionButton(TextSelectField)->setChecked(true);
        m_window.setRecordCount(m_session.store.count());
        m_window.showSliderRecord();
    }
    report(path, result.dropped);
    return true;
}

void LoadCommands::report(const QString& path, int dropped)
{
    if (dropped > 0)
        m_window.statusLine()->setText(
            QStringLiteral("%1: %2 beacons beyond the capacity of %3 records were not loaded")
                .arg(path)
                .arg(dropped)
                .arg(BeaconStore::Capacity));
}

bool LoadCommands::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == &m_window && (event->type() == QEvent::DragEnter || event->type() == QEvent::Drop)) {
        auto* drop = static_cast<QDropEvent*>(event);
        QStringList paths;
        for (const QUrl& url : drop->mimeData()->urls())
            if (url.isLocalFile())
                paths << url.toLocalFile();
        if (paths.isEmpty())
            return false;
        drop->acceptProposedAction();
        if (event->type() == QEvent::Drop)
            loadFiles(paths);
        return true;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace tavrik
