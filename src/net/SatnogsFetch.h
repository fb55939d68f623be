#pragma once

#include "HttpStep.h"
#include "SatnogsSettings.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QObject>
#include <QString>
#include <QUrl>

#include <memory>
#include <optional>

class QTextStream;

namespace tavrik {

class Archive;
class ArchiveSink;
struct CommandLine;
struct ReaderState;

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
// Answers (see HttpStep): 429 waits for Retry-After (at most maxRetryAfterSeconds, at least the
// doubling wait below) and asks again, up to maxThrottled times a page; a 5xx or a lost connection
// (a page not whole within deadlineMs included) is tried again retries times, after waits doubling
// from firstRetryMs; 401 and 403 mean the token was refused; any other answer, a page longer than
// maxPageBytes, a next page asked before in this fetch, a page that is not the API's JSON (nothing
// of it is stored) or a failed archive write ends the fetch with error().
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
    void pageAnswered(const HttpAnswer& answer);
    void refused(const HttpAnswer& answer);
    void failedTry(const HttpFailure& failure);
    void gaveUp(const HttpFailure& failure);
    // The key of this satellite and server among the archive's completed fetches.
    QString fetchKey() const;
    void takePage(const QByteArray& body, const QByteArray& linkHeader);
    void fail(const QString& text);
    void finish();

    Archive& m_archive;
    SatnogsFetchSettings m_settings;
    std::unique_ptr<ReaderState> m_session;
    std::unique_ptr<ArchiveSink> m_sink;
    HttpStep m_step;
    QUrl m_pageUrl;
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
