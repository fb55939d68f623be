/*
 * Fetches a satellite's telemetry from SatNOGS DB into an archive, one page at a time. start()
 * builds the first URL from the archive's completed-fetch time, and request() hands each page to
 * an HttpStep, which routes answers and failures to pageAnswered, refused, failedTry and gaveUp.
 * takePage parses a whole page, stores and commits it through an ArchiveSink, then either follows
 * the next link or records the completed fetch. fail() keeps the first error and, like cancel(),
 * ends in finish(), which runs once, stops the step, commits the sink and emits finished().
 * runSatnogsFetch joins this to the config, the environment, stop signals and an event loop.
 */
#include "SatnogsFetch.h"

#include "HttpUrl.h"
#include "ServerText.h"
#include "StopSignals.h"
#include "archive/Archive.h"
#include "archive/ArchiveSink.h"
#include "cli/CommandLine.h"
#include "decode/UtcTime.h"
#include "input/FileSafety.h"
#include "input/ReaderState.h"
#include "input/SatnogsReader.h"
#include "settings/Config.h"
#include "settings/ProgramFiles.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QNetworkRequest>
#include <QStandardPaths>
#include <QTextStream>
#include <QTimer>
#include <QUrlQuery>

#include <climits>

namespace tavrik {

namespace {

// How often the run checks whether a stop signal has come.
constexpr int StopPollMs = 50;
// The wait for a 429 that names none.
constexpr int DefaultRetryAfterSeconds = 60;
// At most this many characters of a server's text appear in a message.
constexpr qsizetype MaxShownText = 200;

// A server's text on one line of printable characters.
QString shownServerText(const QString& text)
{
    return oneLineServerText(text, MaxShownText);
}

QString secondsText(qint64 seconds)
{
    return QStringLiteral("%1 s").arg(seconds);
}

// Maps the fetch settings onto HttpStep's retry policy, turning seconds into milliseconds;
// maxTries counts the first try, so retries = 3 allows 4 tries in all.
HttpStep::Policy stepPolicy(const SatnogsFetchSettings& settings)
{
    HttpStep::Policy policy;
    // A redirect elsewhere would take the token with it.
    policy.followSameOriginRedirects = true;
    policy.timeoutMs = settings.timeoutMs;
    policy.deadlineMs = settings.deadlineMs;
    policy.maxAnswerBytes = settings.maxPageBytes;
    policy.firstRetryMs = settings.firstRetryMs;
    // The doubling retry wait is capped at the same limit as a server-asked Retry-After.
    policy.maxRetryMs = settings.maxRetryAfterSeconds * 1000;
    policy.defaultRetryAfterMs = DefaultRetryAfterSeconds * 1000;
    policy.maxRetryAfterMs = settings.maxRetryAfterSeconds * 1000;
    policy.maxTries = settings.retries + 1;
    policy.maxThrottledTries = settings.maxThrottled;
    policy.giveUpWhenHopeless = true;
    policy.waitScale = settings.waitScale;
    return policy;
}

} // namespace

// Walks each <target> in turn, splits the parameters after it on ';' and returns the first target
// whose rel lists "next", ignoring case. With `<a>; rel="prev", <b>; rel="next"`, the first link
// only has prev, so at moves to the second '<' and "b" is returned.
QString nextPageLink(QByteArrayView header)
{
    qsizetype at = 0;
    for (;;) {
        const qsizetype open = header.indexOf('<', at);
        if (open < 0)
            return {};
        const qsizetype close = header.indexOf('>', open);
        if (close < 0)
            return {};
        // The link's parameters run up to the next link.
        qsizetype end = header.indexOf('<', close);
        if (end < 0)
            end = header.size();
        const QByteArray target = header.sliced(open + 1, close - open - 1).toByteArray().trimmed();
        for (const QByteArray& parameter : header.sliced(close + 1, end - close - 1).toByteArray().split(';')) {
            const qsizetype equals = parameter.indexOf('=');
            if (equals < 0 || parameter.left(equals).trimmed().toLower() != "rel")
                continue;
            // The value may be quoted, may list several relations split by spaces, and carries the
            // comma before the next link: `"prev next",` loses the comma, its quotes become
            // spaces, and simplified() leaves prev and next.
            QByteArray relations = parameter.mid(equals + 1).trimmed();
            if (relations.endsWith(','))
                relations.chop(1);
            relations.replace('"', ' ');
            for (const QByteArray& relation : relations.simplified().split(' '))
                if (relation.toLower() == "next")
                    return QString::fromUtf8(target);
        }
        // end is the next '<' or the header's size; from the size, indexOf finds nothing and the
        // loop ends with an empty result.
        at = end;
    }
}

// m_step is declared after m_settings, so stepPolicy reads settings that have already been moved
// in.
SatnogsFetch::SatnogsFetch(Archive& archive, SatnogsFetchSettings settings, QObject* parent)
    : QObject(parent), m_archive(archive), m_settings(std::move(settings)), m_session(std::make_unique<ReaderState>()),
      m_step(stepPolicy(m_settings))
{
    m_step.reportTo(this, &SatnogsFetch::pageAnswered, &SatnogsFetch::refused, &SatnogsFetch::failedTry);
    connect(&m_step, &HttpStep::gaveUp, this, &SatnogsFetch::gaveUp);
}

SatnogsFetch::~SatnogsFetch() = default;

QString SatnogsFetch::name() const
{
    return QStringLiteral("SatNOGS DB at %1").arg(shownUrl(m_settings.url));
}

QString SatnogsFetch::summaryText() const
{
    QString text = QStringLiteral("%1: %2 %3 read in %4 %5")
                       .arg(name())
                       .arg(m_counts.frames)
                       .arg(QLatin1String(m_counts.frames == 1 ? "frame" : "frames"))
                       .arg(m_counts.pages)
                       .arg(QLatin1String(m_counts.pages == 1 ? "page" : "pages"));
    if (m_counts.notBeacons > 0)
        text += QStringLiteral(" (%1)").arg(notBeaconsText(m_counts.notBeacons, true));
    return text + QStringLiteral("; %1 new %2, %3 new %4")
                      .arg(m_counts.newBeacons)
                      .arg(QLatin1String(m_counts.newBeacons == 1 ? "beacon" : "beacons"))
                      .arg(m_counts.newReceptions)
                      .arg(QLatin1String(m_counts.newReceptions == 1 ? "reception" : "receptions"));
}

void SatnogsFetch::start()
{
    const QString source = QLatin1String(SourceName);
    // A SatNOGS frame was heard by the observer it names: the reception says so.
    m_sink = std::make_unique<ArchiveSink>(m_archive, ArchiveSink::Mode::Import, INT_MAX);
    // The source name serves as both station and server of the origin.
    if (!m_sink->setOrigin(source, source)) {
        fail(m_sink->error());
        return;
    }
    // From where the last fetch that ran to its end stopped: a fetch that was stopped holds only
    // the newest of the frames it asked for, since pages come newest first.
    const std::optional<qint64> newest = m_archive.completedFetch(fetchKey());
    // An empty optional means the archive could not be read; Archive::UnknownTime instead means no
    // fetch of this key ever completed.
    if (!newest) {
        fail(QStringLiteral("%1 cannot be read: %2").arg(displayPath(m_archive.path()), m_archive.error()));
        return;
    }
    m_pageUrl = m_settings.url;
    QString path = m_pageUrl.path();
    while (path.endsWith(QLatin1Char('/')))
        path.chop(1);
    m_pageUrl.setPath(path + QStringLiteral("/api/telemetry/"));
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("satellite"), m_settings.norad);
    if (*newest != Archive::UnknownTime) {
        // Starts OverlapSeconds before the newest completed reception: a newest of 12:00 UTC asks
        // from 06:00 UTC.
        const QString from = isoUtcText(*newest - OverlapSeconds);
        query.addQueryItem(QStringLiteral("start"), from);
        emit message(QStringLiteral("%1: fetching the frames of %2 from %3 on").arg(name(), m_settings.norad, from));
    } else {
        emit message(QStringLiteral("%1: fetching every frame of %2").arg(name(), m_settings.norad));
    }
    m_pageUrl.setQuery(query);
    request();
}

QString SatnogsFetch::fetchKey() const
{
    return QStringLiteral("satnogs %1 %2").arg(m_settings.url.toString(QUrl::RemoveUserInfo), m_settings.norad);
}

void SatnogsFetch::cancel()
{
    // A cancel after the fetch ended changes nothing, so cancelled() stays false for a fetch that
    // had already failed or completed.
    if (m_finished)
        return;
    m_cancelled = true;
    finish();
}

void SatnogsFetch::request()
{
    QNetworkRequest request(m_pageUrl);
    // The token goes with every request, which is why takePage refuses a next page at another
    // origin.
    request.setRawHeader("Authorization", "Token " + m_settings.token);
    request.setRawHeader("Accept", "application/json");
    m_step.get(request);
}

void SatnogsFetch::pageAnswered(const HttpAnswer& answer)
{
    // cut means the body outgrew maxAnswerBytes; dividing by 1 << 20 gives megabytes, so 5242880
    // bytes shows as 5.
    if (answer.cut) {
        fail(QStringLiteral("%1: the page %2 is longer than %3 MB; it is not read.")
                 .arg(name(), shownUrl(m_pageUrl))
                 .arg(double(m_settings.maxPageBytes) / (1 << 20)));
        return;
    }
    takePage(answer.body, answer.header("Link"));
}

void SatnogsFetch::refused(const HttpAnswer& answer)
{
    const QString text = QStringLiteral("HTTP ") + answer.statusText;
    // Only 401 and 403 point at the token; every other refusal names the page asked for.
    if (answer.status == 401 || answer.status == 403)
        fail(QStringLiteral("%1 refused the token (%2): check SATNOGS_DB_TOKEN or the file of SATNOGS_TOKEN_FILE.")
                 .arg(name(), text));
    else
        fail(QStringLiteral("%1 answered %2 for %3.").arg(name(), text, shownUrl(m_pageUrl)));
}

void SatnogsFetch::failedTry(const HttpFailure& failure)
{
    const QString answer = QStringLiteral("HTTP ") + failure.answer.statusText;
    if (failure.kind == HttpFailure::Kind::Throttled) {
        // The throttled wait is shown truncated to whole seconds and compared with the Retry-After
        // the server asked for.
        const qint64 seconds = failure.waitMs / 1000;
        const std::optional<qint64> asked = failure.retryAfterSeconds;
        QString text = QStringLiteral("%1: too many requests (%2); ").arg(name(), answer);
        // An asked wait longer than the actual one means it was cut to the maximum; a shorter one
        // means the doubling wait was longer.
        if (!asked)
            text += QStringLiteral("waiting %1").arg(secondsText(seconds));
        else if (*asked > seconds)
            text += QStringLiteral("asked to wait %1, waiting %2, the longest wait")
                        .arg(secondsText(*asked), secondsText(seconds));
        else if (*asked < seconds)
            text += QStringLiteral("asked to wait %1, waiting %2, the shortest wait")
                        .arg(secondsText(*asked), secondsText(seconds));
        else
            text += QStringLiteral("waiting %1 as asked").arg(secondsText(seconds));
        emit message(text);
        return;
    }
    // Status 0 means no HTTP answer came, so the network error text is shown instead.
    const QString reason = failure.answer.status != 0 ? answer : shownServerText(failure.errorString);
    // The wait is rounded up, so 1500 ms shows as 2 s. The try about to be made is numbered tries
    // + 1, out of retries + 1.
    emit message(QStringLiteral("%1: %2; trying again in %3 (try %4 of %5)")
                     .arg(name(), reason, secondsText((failure.waitMs + 999) / 1000))
                     .arg(failure.tries + 1)
                     .arg(m_settings.retries + 1));
}

void SatnogsFetch::gaveUp(const HttpFailure& failure)
{
    const QString answer = QStringLiteral("HTTP ") + failure.answer.statusText;
    // A hopeless failure ends before the retries run out and has only its error text to show.
    if (failure.kind == HttpFailure::Kind::Hopeless)
        fail(QStringLiteral("%1: %2").arg(name(), shownServerText(failure.errorString)));
    else if (failure.kind == HttpFailure::Kind::Throttled)
        fail(QStringLiteral("%1: too many requests (%2); gave up after %3 tries.")
                 .arg(name(), answer)
                 .arg(failure.tries));
    else
        fail(QStringLiteral("%1: %2; gave up after %3 tries.")
                 .arg(name(), failure.answer.status != 0 ? answer : shownServerText(failure.errorString))
                 .arg(failure.tries));
}

void SatnogsFetch::takePage(const QByteArray& body, const QByteArray& linkHeader)
{
    // The page is read whole before any of it is stored.
    QString why;
    const std::optional<TelemetryPage> page = parseTelemetryPage(body, why);
    if (!page) {
        fail(QStringLiteral("%1: the page %2 is not the API's telemetry JSON (%3); nothing of it was stored.")
                 .arg(name(), shownUrl(m_pageUrl), why));
        return;
    }
    ReadOptions options;
    options.hexDump = false;
    options.fileName = QLatin1String(SourceName);
    // Resetting the sink's counts makes the beacon counts read below belong to this page alone
    // before they join the totals.
    m_sink->resetCounts();
    const LoadResult result = readTelemetryPage(*page, *m_session, *m_sink, options);
    // A page is counted only once it is committed; a failed commit ends the fetch with this page
    // uncounted.
    if (!m_sink->commit() || !m_sink->ok()) {
        fail(m_sink->error());
        return;
    }
    ++m_counts.pages;
    m_counts.frames += int(page->frames.size());
    m_counts.notBeacons += result.notBeacons;
    m_counts.beacons += m_sink->beacons();
    m_counts.newBeacons += m_sink->newBeacons();
    m_counts.newReceptions += m_sink->newReceptions();
    emit pageDone();

    // An object page's "next" member is preferred over the Link header.
    const QString next = page->next.isEmpty() ? nextPageLink(linkHeader) : page->next;
    if (next.isEmpty()) {
        // On the last page, the newest stored reception of this source becomes the completed
        // fetch. When none is stored yet, nothing is recorded and the next fetch asks for the
        // whole history.
        const std::optional<qint64> newest = m_archive.newestReceptionTime(QLatin1String(SourceName));
        if (!newest || (*newest != Archive::UnknownTime && !m_archive.setCompletedFetch(fetchKey(), *newest))) {
            fail(QStringLiteral("%1 cannot be written: %2").arg(displayPath(m_archive.path()), m_archive.error()));
            return;
        }
        finish();
        return;
    }
    // A relative next link is resolved against the page just read.
    const QUrl nextUrl = m_pageUrl.resolved(QUrl(next));
    if (!nextUrl.isValid() || !sameOrigin(nextUrl, m_settings.url)) {
        fail(QStringLiteral("%1 names a next page at another server, %2; it is not asked for, since the token "
                            "would go with it.")
                 .arg(name(), shownServerText(shownUrl(nextUrl))));
        return;
    }
    // A next page given before in this fetch would lead round the same pages for ever.
    if (m_step.askedBefore(nextUrl)) {
        fail(QStringLiteral("%1 names a next page it has given already in this fetch, %2; the fetch ends here.")
                 .arg(name(), shownServerText(shownUrl(nextUrl))));
        return;
    }
    m_pageUrl = nextUrl;
    request();
}

void SatnogsFetch::fail(const QString& text)
{
    // Only the first error is kept; a later fail() cannot replace the cause.
    if (m_error.isEmpty())
        m_error = text;
    finish();
}

void SatnogsFetch::finish()
{
    if (m_finished)
        return;
    m_finished = true;
    // Cancelling the step keeps any answer or retry from arriving after finished().
    m_step.cancel();
    // m_sink is null when start() never ran.
    if (m_sink)
        m_sink->commit();
    emit finished();
}

int runSatnogsFetch(const CommandLine& commandLine, QTextStream& err, double waitScale)
{
    auto report = [&err](const QString& text) {
        err << text << '\n';
        err.flush();
    };
    const QString programFolder = QCoreApplication::applicationDirPath();
    const QStringList files = configFiles(
        programFolder, QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation), commandLine.configFile);
    const LoadedConfig loaded = loadConfigFiles(files, programFolder, !commandLine.configFile.isEmpty());
    for (const QString& problem : loaded.problems)
        report(problem);
    QString problem;
    // The token may come from the SATNOGS_DB_TOKEN environment variable as well as from the
    // config.
    std::optional<SatnogsFetchSettings> settings =
        satnogsFetchSettings(loaded.config, qgetenv("SATNOGS_DB_TOKEN"), problem);
    if (!settings) {
        report(problem);
        return 1;
    }
    settings->waitScale = waitScale;
    const std::unique_ptr<Archive> archive = Archive::open(commandLine.archiveFile, problem);
    if (!archive) {
        report(problem);
        return 1;
    }

    SatnogsFetch fetch(*archive, std::move(*settings));
    QObject::connect(&fetch, &SatnogsFetch::message, report);
    QEventLoop loop;
    QObject::connect(&fetch, &SatnogsFetch::finished, &loop, &QEventLoop::quit);
    // Stopping keeps every page committed; the one on its way is not stored.
    QTimer stopPoll;
    // Passing fetch as context ties the connection to fetch's lifetime.
    QObject::connect(&stopPoll, &QTimer::timeout, &fetch, [&fetch] {
        if (stopWasRequested())
            fetch.cancel();
    });
    catchStopSignals();
    stopPoll.start(StopPollMs);
    fetch.start();
    // start() can finish before returning, for example on an archive error; finished() has then
    // already been emitted, so exec() would never be quit.
    if (!fetch.isFinished())
        loop.exec();
    stopPoll.stop();
    if (fetch.failed())
        report(fetch.error());
    else if (fetch.cancelled())
        report(QStringLiteral("%1: stopped; the pages fetched are in the archive.").arg(fetch.name()));
    report(fetch.summaryText());
    // A stopped fetch also exits with 1, though its committed pages stay in the archive.
    return fetch.failed() || fetch.cancelled() ? 1 : 0;
}

} // namespace tavrik
