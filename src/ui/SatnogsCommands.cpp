/*
 * Adds the "Update from SatNOGS DB" action to the File menu and runs one SatNOGS fetch at a time
 * into the open archive. A non-null m_fetch means a fetch is running, and the action is disabled
 * meanwhile. update starts the fetch with a modal progress dialog. The finished signal reaches
 * fetchFinished on a later event-loop turn. fetchFinished destroys the fetch, reopens the archive
 * if anything was added, sets the status line and emits updated.
 */
#include "SatnogsCommands.h"

#include "ArchiveCommands.h"
#include "LiveCommands.h"
#include "MainWindow.h"
#include "net/KissTcpSource.h"
#include "net/SatnogsFetch.h"

#include <QAction>
#include <QMenu>
#include <QProgressDialog>
#include <QTimer>

namespace tavrik {

SatnogsCommands::SatnogsCommands(MainWindow& window, ArchiveCommands& archive, LiveCommands& live)
    : QObject(&window), m_window(window), m_archive(archive), m_live(live)
{
    QAction* openArchive = window.openArchiveAction();
    m_update = new QAction(QStringLiteral("Update from SatNOGS DB\u2026"), &window);
    m_update->setObjectName(QStringLiteral("MnuUpdateFromSatnogs"));
    m_update->setEnabled(false);
    // The File menu is found as the first object associated with the Open Archive action. If that
    // is not a QMenu, the action is not added to any menu and stays disabled.
    auto* file = qobject_cast<QMenu*>(openArchive->associatedObjects().value(0));
    if (file) {
        const QList<QAction*> actions = file->actions();
        const qsizetype at = actions.indexOf(openArchive);
        // Inserts right after Open Archive. When that action is the menu's last one, value returns
        // null and insertAction appends.
        file->insertAction(actions.value(at + 1), m_update);
        // Offered while an archive is open and nothing else writes into it.
        connect(file, &QMenu::aboutToShow, this,
                [this] { m_update->setEnabled(m_archive.isOpen() && !m_live.source().isActive() && !m_fetch); });
    }
    connect(m_update, &QAction::triggered, this, &SatnogsCommands::update);
}

SatnogsCommands::~SatnogsCommands() = default;

void SatnogsCommands::update()
{
    // update can be called directly, so the menu's conditions are checked again here.
    if (m_fetch || !m_archive.isOpen() || m_live.source().isActive())
        return;
    QString problem;
    // A token set through setToken takes precedence over the environment variable.
    const QByteArray token = m_token.isEmpty() ? qgetenv("SATNOGS_DB_TOKEN") : m_token;
    std::optional<SatnogsFetchSettings> settings = satnogsFetchSettings(m_config, token, problem);
    // Invalid settings only set the status line; no fetch or dialog is created.
    if (!settings) {
        m_window.setStatus(problem);
        return;
    }
    m_fetch = std::make_unique<SatnogsFetch>(*m_archive.archive(), std::move(*settings));

    m_progress = new QProgressDialog(&m_window);
    m_progress->setWindowTitle(QStringLiteral("Update from SatNOGS DB"));
    m_progress->setLabelText(QStringLiteral("Asking %1\u2026").arg(m_fetch->name()));
    // A 0..0 range shows a busy indicator, and a zero minimum duration shows the dialog at once.
    // With WA_DeleteOnClose, the QPointer m_progress turns null after the dialog closes.
    m_progress->setRange(0, 0);
    m_progress->setMinimumDuration(0);
    m_progress->setWindowModality(Qt::WindowModal);
    m_progress->setAttribute(Qt::WA_DeleteOnClose);
    // Cancel only asks the fetch to stop. Cleanup still happens through its finished signal.
    connect(m_progress, &QProgressDialog::canceled, m_fetch.get(), &SatnogsFetch::cancel);
    connect(m_fetch.get(), &SatnogsFetch::message, m_progress, &QProgressDialog::setLabelText);
    connect(m_fetch.get(), &SatnogsFetch::pageDone, m_progress, [this] {
        const SatnogsFetch::Counts& counts = m_fetch->counts();
        m_progress->setLabelText(QStringLiteral("%1 frames read in %2 pages; %3 new beacons")
                                     .arg(counts.frames)
                                     .arg(counts.pages)
                                     .arg(counts.newBeacons));
    });
    // The fetch is let go once its own signal has returned.
    connect(m_fetch.get(), &SatnogsFetch::finished, this,
            [this] { QTimer::singleShot(0, this, &SatnogsCommands::fetchFinished); });
    m_progress->show();
    m_fetch->start();
}

void SatnogsCommands::fetchFinished()
{
    // Moving the fetch out clears m_fetch, which makes isFetching false and re-enables the action.
    // The local pointer keeps the fetch alive while its results are read.
    std::unique_ptr<SatnogsFetch> fetch = std::move(m_fetch);
    // m_progress is null if the dialog was already closed and deleted.
    if (m_progress)
        m_progress->close();
    const QString summary = fetch->summaryText();
    // A failure gives the error, a space, then the summary. A cancel gives the summary followed by
    // "; cancelled".
    const QString status = fetch->failed()      ? fetch->error() + QLatin1Char(' ') + summary
                           : fetch->cancelled() ? QStringLiteral("%1; cancelled").arg(summary)
                                                : summary;
    // The counts are read before the fetch is destroyed.
    const bool news = fetch->counts().newBeacons > 0 || fetch->counts().newReceptions > 0;
    // The fetch writes into the archive to its end: it goes before the archive is read again.
    fetch.reset();
    // What is new shows once the archive is read again.
    if (news) {
        const QString path = m_archive.archive()->path(); // a copy: opening replaces the archive
        m_archive.open(path);
    }
    m_window.setStatus(status);
    emit updated();
}

} // namespace tavrik
