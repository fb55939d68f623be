#include "LoadCommands.h"

#include "FieldChart.h"
#include "MainWindow.h"
#include "WindowSession.h"
#include "archive/Archive.h"
#include "input/SatnogsReader.h"

#include <QApplication>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QProgressBar>
#include <QRadioButton>
#include <QScrollBar>

namespace tavrik {

namespace {

// Field selected after every text file (a KISS file charts MainWindow::FirstChartField).
constexpr int TextSelectField = 5;
// A load that runs longer than this shows its progress; the window is repainted this often.
constexpr qint64 ProgressAfterMs = 300;
constexpr qint64 RepaintEveryMs = 40;

std::optional<QStringList> askForFiles(QWidget* parent, LoadCommand command, const QString& folder)
{
    QString title;
    QString filter;
    switch (command) {
    case LoadCommand::Kiss:
        title = QStringLiteral("Open KISS Recordings");
        filter = QStringLiteral("KISS Files (*.kss);;All Files (*)");
        break;
    case LoadCommand::Text:
        title = QStringLiteral("Open gr-satellites Text Logs");
        filter = QStringLiteral("Text Files (*.txt);;All Files (*)");
        break;
    case LoadCommand::Satnogs:
        title = QStringLiteral("Open SatNOGS DB Exports");
        filter = QStringLiteral("SatNOGS DB Exports (*.log *.csv *.txt);;All Files (*)");
        break;
    }
    const QStringList paths = QFileDialog::getOpenFileNames(parent, title, folder, filter);
    if (paths.isEmpty())
        return std::nullopt;
    return paths;
}

RecordingFormat formatOf(LoadCommand command)
{
    switch (command) {
    case LoadCommand::Kiss: return RecordingFormat::Kiss;
    case LoadCommand::Text: return RecordingFormat::GrSatellitesText;
    case LoadCommand::Satnogs: break;
    }
    return RecordingFormat::SatnogsExport;
}

// The pointer shows an hourglass while a load runs.
class BusyCursor
{
public:
    BusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyCursor() { QApplication::restoreOverrideCursor(); }
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;
};

} // namespace

LoadCommands::LoadCommands(MainWindow& window, WindowSession& session)
    : QObject(&window), m_window(window), m_session(session),
      m_fileDialog(
          [&window](LoadCommand command, const QString& folder) { return askForFiles(&window, command, folder); }),
      m_messageBox([&window](const QString& text) {
          QMessageBox box(QMessageBox::NoIcon, window.windowTitle(), text, QMessageBox::Ok, &window);
          box.exec();
      })
{
    connect(window.openKissAction(), &QAction::triggered, this, &LoadCommands::openKissFile);
    connect(window.openTextAction(), &QAction::triggered, this, &LoadCommands::openTextFile);
    connect(window.openSatnogsAction(), &QAction::triggered, this, &LoadCommands::openSatnogsExport);
    window.setAcceptDrops(true);
    window.installEventFilter(this);
}

void LoadCommands::startLoad()
{
    m_window.setRows(m_session.store);
    m_window.chart()->setAxis(FieldChart::Axis::Record);
    emit loadStarted();
    m_window.applyFieldTable();
    m_window.clearValueBoxes();
    m_session.store.reset();
}

void LoadCommands::runCommand(LoadCommand command)
{
    // A file view is emptied before the dialog, and a cancel loads the command's last list again.
    // An archive or a live view stays until files were chosen: a cancel leaves it as it was.
    const bool keepView = m_keepsView && m_keepsView();
    if (!keepView)
        startLoad();
    // The dialog opens in the folder of the last recording.
    const QString folder =
        m_session.currentPath.isEmpty() ? m_startFolder : QFileInfo(m_session.currentPath).absolutePath();
    FileSelection& selection = m_session.fileSelection;
    const std::optional<QStringList> chosen = m_fileDialog(command, folder);
    if (!chosen && keepView)
        return;
    QStringList files;
    if (chosen) {
        if (selection.choose(command, *chosen) == FileSelection::Outcome::TooManyFiles) {
            m_messageBox(QStringLiteral("Es wurden zu viele Dateien ausgewählt!"));
            return;
        }
        files = selection.files();
    } else {
        files = selection.filesAfterCancel(command);
    }
    if (keepView)
        startLoad();
    load(files, formatOf(command));
}

void LoadCommands::loadFiles(const QStringList& paths)
{
    if (m_archiveOpener)
        for (const QString& path : paths)
            if (Archive::looksLikeDatabase(path)) {
                m_archiveOpener(path);
                return;
            }
    startLoad();
    load(paths, m_forcedFormat);
}

void LoadCommands::load(const QStringList& paths, std::optional<RecordingFormat> format)
{
    LoadOptions options;
    options.format = format;
    options.addTimestamp = m_window.addTimestamp();
    options.stopAtFailure = true;
    options.rewriteLineEnds = true;
    BusyCursor busy;
    m_loadTime.start();
    m_lastPaint = 0;
    m_fileNumber = 0;
    m_fileCount = static_cast<int>(paths.size());
    const LoadSummary summary =
        loadRecordings(paths, m_session, m_session.storeSink, options,
                       {[this](const QString& path) { fileStarted(path); },
                        [this](qint64 bytesRead, qint64 fileSize) { showProgress(bytesRead, fileSize); },
                        [this](const FileOutcome& outcome) { fileDone(outcome); }});
    // The files after a file without beacons have had the status line since: it names the failure
    // again once the load is done.
    if (summary.errors.size() == 1)
        m_window.setStatus(summary.errors.first());
    else if (summary.errors.size() > 1)
        m_window.setStatus(
            QStringLiteral("%1 (and %2 more)").arg(summary.errors.first()).arg(summary.errors.size() - 1));
    if (m_progressBar)
        m_progressBar->hide();
}

void LoadCommands::showProgress(qint64 bytesRead, qint64 fileSize)
{
    const qint64 now = m_loadTime.elapsed();
    if (now < ProgressAfterMs || now - m_lastPaint < RepaintEveryMs)
        return;
    m_lastPaint = now;
    if (!m_progressBar) {
        m_progressBar = new QProgressBar(m_window.clientArea());
        m_progressBar->setRange(0, 1000);
    }
    // Over the right end of the status line, which goes on naming the file; placed on every
    // paint, as the window may have been resized since the last one.
    const QRect status = m_window.statusLine()->geometry();
    m_progressBar->setGeometry(status.right() - 200, status.top(), 200, status.height());
    m_progressBar->setFormat(m_fileCount > 1 ? QStringLiteral("file %1 of %2: %p%").arg(m_fileNumber).arg(m_fileCount)
                                             : QStringLiteral("%p%"));
    m_progressBar->setValue(fileSize > 0 ? static_cast<int>(std::min<qint64>(1000, bytesRead * 1000 / fileSize)) : 0);
    m_progressBar->show();
    m_progressBar->raise();
    // Paint, but take no clicks or keys, and no data from sockets: a live source shares the frame
    // buffer and the store, so it waits until the load is over.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents | QEventLoop::ExcludeSocketNotifiers);
}

void LoadCommands::fileStarted(const QString& path)
{
    ++m_fileNumber;
    m_session.currentPath = path;
    // Last is the file used last (File › "Open Recent" lists them newest first).
    m_session.loadedPaths.removeAll(path);
    m_session.loadedPaths.append(path);
    m_window.setStatus(path);
    m_window.statusLine()->repaint();
}

void LoadCommands::fileDone(const FileOutcome& outcome)
{
    const LoadResult& result = outcome.result;
    // A file that gave no beacon was still read: the view shows what it held (a log's text).
    if (!result.ok && result.beacons == 0 && !outcome.noBeacons) {
        m_window.setStatus(result.error);
        return;
    }
    m_window.setHexDumpText(m_session.hexDumpText);
    // A KISS recording and a SatNOGS export give a hex line per beacon; a text log shows its own text.
    if (outcome.format != RecordingFormat::GrSatellitesText) {
        m_window.setRecordCount(m_session.store.count());
        // Record 1 is shown: the slider and the counter say so too, wherever the slider stood.
        m_window.recordSlider()->setValue(1);
        m_window.updateRecordCounter();
        m_window.showRecord(1);
        m_window.drawFieldChart(MainWindow::FirstChartField);
    } else {
        m_window.selectField(TextSelectField);
        m_window.optionButton(TextSelectField)->setChecked(true);
        m_window.setRecordCount(m_session.store.count());
        m_window.showSliderRecord();
    }
    if (!result.ok)
        m_window.setStatus(result.error);
    else if (result.dropped > 0)
        m_window.setStatus(QStringLiteral("%1: %2 beacons beyond the capacity of %3 records were not loaded")
                               .arg(outcome.path)
                               .arg(result.dropped)
                               .arg(BeaconStore::Capacity));
    else if (result.notBeacons > 0)
        m_window.setStatus(outcome.path + QStringLiteral(": ") + notBeaconsText(result.notBeacons, result.apiPage));
    else if (outcome.lineEnds == LineEnds::LeftUnchanged)
        // The log may still be written by its recorder: read as it is, its LF line ends kept.
        m_window.setStatus(outcome.path + QStringLiteral(" left unchanged"));
    showProgress(1, 1);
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
