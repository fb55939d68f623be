#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QNetworkAccessManager>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QUrl>

#include <memory>
#include <optional>

class QNetworkReply;
class QTextStream;

namespace tavrik {

class Archive;
class ArchiveSink;
struct CommandLine;
struct Config;
struct Session;

// Where a fetch asks SatNOGS DB, for which satellite and with which token.
struct SatnogsFetchSettings
{
    QUrl url;         // SatNOGS DB itself, https://db.satnogs.org
    QString norad;    // the satellite's NORAD catalogue number, digits only
    QByteArray token; // the API token: sent in the Authorization header only, never shown
    // Every wait (a Retry-After, the waits between tries) is multiplied by this.
    double waitScale = 1.0;
    int firstRetryMs = 2000; // the wait after the first 5xx or lost connection; it doubles per try
    int retries = 3;         // tries after the first one of a page
    int maxRetryAfterSeconds = 600;
    int timeoutMs = 60000; // a request without a byte for this long counts as a lost connection
};

// Why the token must not go to url, or empty: it goes over https only, or over http to a loopback
// address (127.0.0.0/8, ::1, localhost) that never leaves this computer.
QString satnogsTokenUrlProblem(const QUrl& url);

// The token in the file path: its first line, trimmed. Refused, with problem, unless only its owner
// may read the file, and when it cannot be read or holds no token.
std::optional<QByteArray> readSatnogsTokenFile(const QString& path, QString& problem);

// The settings of SATNOGS_NORAD, SATNOGS_URL (DefaultSatnogsUrl when empty) and the token: token
// (the environment's SATNOGS_DB_TOKEN) when not empty, else the file of SATNOGS_TOKEN_FILE. Nothing,
// with problem, when one is missing or wrong; problem never holds the token.
std::optional<SatnogsFetchSettings> satnogsFetchSettings(const Config& config, const QByteArray& token,
                                                         QString& problem);

// The target of the link whose relation is "next" in an HTTP Link header (RFC 5988:
// <https://…?cursor=…>; rel="next", <…>; rel="prev"), or empty.
QString nextPageLink(QByteArrayView header);

// Fetches a satellite's frames from SatNOGS DB's /api/telemetry/ into an archive, page by page,
// each page committed as it arrives. The first page asks from the newest reception of source
// "SatNOGS DB" in the archive minus 6 hours (frames reach SatNOGS DB late; those known already
// add nothing), or for the whole history when there is none. Pages follow one another through a
// Link: <…>; rel="next" header (a bare JSON array) or the "next" member of an object page; a next
// page at another scheme, host or port is not asked for, since the token would go with it. Every
// frame is stored as heard by its observer, from source "SatNOGS DB".
//
// Answers: 429 waits for Retry-After (at most maxRetryAfterSeconds) and asks again; a 5xx or a lost
// connection is tried again retries times, after waits doubling from firstRetryMs; 401 and 403
// mean the token was refused; any other answer, a page that is not the API's JSON (nothing of it is
// stored) or a failed archive write ends the fetch with error().
//
// Lives on the thread of an event loop.
class SatnogsFetch : public QObject
{
    Q_OBJECT

public:
    // The source and the station (of frames that name no observer) in the archive.
    static constexpr char SourceName[] = "SatNOGS DB";
    // How far before the newest reception fetched earlier a fetch starts.
    static constexpr qint64 OverlapSeconds = 6 * 3600;

    struct Counts
    {
        int pages = 0;
        int frames = 0;
        int notBeacons = 0; // frames that were no beacon (another length, a bad time or bad hex)
        int beacons = 0;
        int newBeacons = 0;
        int newReceptions = 0;
    };

    SatnogsFetch(Archive& archive, SatnogsFetchSettings settings, QObject* parent = nullptr);
    ~SatnogsFetch() override;

    // Asks for the first page; finished() follows, perhaps before start() returns.
    void start();
    // Stops at once; what was committed stays. finished() follows.
    void cancel();

    bool isFinished() const { return m_finished; }
    bool failed() const { return !m_error.isEmpty(); }
    bool cancelled() const { return m_cancelled; }
    const QString& error() const { return m_error; }
    const Counts& counts() const { return m_counts; }
    // "SatNOGS DB at https://db.satnogs.org", the start of every message.
    QString name() const;
    // What the fetch read and what was new: "SatNOGS DB at …: 60 frames read in 3 pages; 40 new
    // beacons, 50 new receptions".
    QString summaryText() const;

signals:
    // Where the fetch starts, waits and tries again; one line each.
    void message(const QString& text);
    // A page is in the archive: counts() has grown.
    void pageDone();
    void finished();

private:
    void request();
    void answered();
    // The key of this satellite and server among the archive's completed fetches.
    QString fetchKey() const;
    void takePage(const QByteArray& body, const QByteArray& linkHeader);
    void tryAgain(const QString& reason);
    void fail(const QString& text);
    void finish();

    Archive& m_archive;
    SatnogsFetchSettings m_settings;
    std::unique_ptr<Session> m_session;
    std::unique_ptr<ArchiveSink> m_sink;
    QNetworkAccessManager m_manager;
    QNetworkReply* m_reply = nullptr;
    QTimer m_waitTimer;
    QUrl m_pageUrl;
    int m_tries = 0; // tries of this page that failed
    Counts m_counts;
    QString m_error;
    bool m_cancelled = false;
    bool m_finished = false;
};

// The headless run of --archive A --satnogs-fetch: reads the settings from conf.ini and the
// environment, fetches into the archive and says on err where it starts, each wait and retry, and
// at the end how many frames were read and how many beacons and receptions were new. SIGINT,
// SIGTERM and SIGHUP stop it between two pages' commits. Needs a QCoreApplication. Returns the exit
// code: 0, or 1 when the settings are wrong, the archive cannot be opened or written, the token was
// refused, the fetch failed or was stopped. Tests make the waits shorter with waitScale.
int runSatnogsFetch(const CommandLine& commandLine, QTextStream& err, double waitScale = 1.0);

} // namespace tavrik
