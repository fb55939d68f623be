#pragma once

#include "settings/Config.h"

#include <QObject>
#include <QPointer>
#include <QProgressDialog>

#include <memory>

class QAction;

namespace tavrik {

class ArchiveCommands;
class LiveCommands;
class MainWindow;
class SatnogsFetch;

// File › "Update from SatNOGS DB": fetches the satellite's frames that SatNOGS DB holds into the
// open archive, as --satnogs-fetch does, with a progress dialog whose Cancel keeps the pages
// fetched. Afterwards the window shows the archive again, new beacons included. Offered while an
// archive is open and no live connection writes into it.
class SatnogsCommands : public QObject
{
    Q_OBJECT

public:
    SatnogsCommands(MainWindow& window, ArchiveCommands& archive, LiveCommands& live);
    ~SatnogsCommands() override;

    // SATNOGS_NORAD, SATNOGS_URL and SATNOGS_TOKEN_FILE.
    void setConfig(const Config& config) { m_config = config; }
    // The token when the environment's SATNOGS_DB_TOKEN is not to be read (tests).
    void setToken(const QByteArray& token) { m_token = token; }

    QAction* updateAction() const { return m_update; }
    bool isFetching() const { return m_fetch != nullptr; }

    // "Update from SatNOGS DB".
    void update();

signals:
    // The fetch ended and the window shows the archive again.
    void updated();

private:
    void fetchFinished();

    MainWindow& m_window;
    ArchiveCommands& m_archive;
    LiveCommands& m_live;
    QAction* m_update = nullptr;
    QPointer<QProgressDialog> m_progress;
    std::unique_ptr<SatnogsFetch> m_fetch;
    Config m_config;
    QByteArray m_token;
};

} // namespace tavrik
