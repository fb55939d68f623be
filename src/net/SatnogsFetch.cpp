#include "SatnogsFetch.h"

#include "LiveRun.h"
#include "ServerText.h"
#include "archive/Archive.h"
#include "archive/ArchiveSink.h"
#include "cli/CommandLine.h"
#include "decode/UtcTime.h"
#include "input/FileSafety.h"
#include "input/SatnogsReader.h"
#include "input/Session.h"
#include "settings/Config.h"
#include "settings/ProgramFiles.h"
#include "settings/SettingsFile.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QEventLoop>
#include <QFileInfo>
#include <QHostAddress>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QStandardPaths>
#include <QTextStream>
#include <QUrlQuery>

#include <algorithm>
#include <climits>
#include <cmath>

#ifdef Q_OS_WIN
// Makes QFileInfo::permissions() read the file's access list on NTFS.
extern Q_CORE_EXPORT int qt_ntfs_permission_lookup;
#endif

namespace tavrik {

namespace {

constexpr int StopPollMs = 50;
// The wait for a 429 that names none.
constexpr int DefaultRetryAfterSeconds = 60;
constexpr qsizetype MaxShownText = 200;

// A server's text on one line of printable characters.
QString shownServerText(const QString& text)
{
    return oneLineServerText(text, MaxShownText);
}

QString shownUrl(const QUrl& url)
{
    return url.toDisplayString(QUrl::RemoveUserInfo);
}

int defaultPort(const QUrl& url)
{
    return url.scheme() == QLatin1String("https") ? 443 : 80;
}

// The token may go wherever the first page went: the same scheme, host and port.
bool sameOrigin(const QUrl& a, const QUrl& b)
{
    return a.scheme() == b.scheme() && a.host().compare(b.host(), Qt::CaseInsensitive) == 0 &&
           a.port(defaultPort(a)) == b.port(defaultPort(b));
}

bool isTokenText(const QByteArray& token)
{
    return !token.isEmpty() && std::all_of(token.begin(), token.end(), [](char c) { return c > ' ' && c < '\x7f'; });
}

QString secondsText(qint64 seconds)
{
    return QStringLiteral("%1 s").arg(seconds);
}

// The seconds a Retry-After asks for: a number of seconds or an HTTP date; nothing when it is
// neither.
std::optional<qint64> retryAfterSeconds(const QByteArray& value)
{
    bool isNumber = false;
    const qint64 seconds = value.trimmed().toLongLong(&isNumber);
    if (isNumber)
        return std::max<qint64>(seconds, 0);
    const QDateTime when = QDateTime::fromString(QString::fromLatin1(value.trimmed()), Qt::RFC2822Date);
    if (!when.isValid())
        return std::nullopt;
    return std::max<qint64>(QDateTime::currentDateTimeUtc().secsTo(when), 0);
}

} // namespace

QString satnogsTokenUrlProblem(const QUrl& url)
{
    if (url.scheme() == QLatin1String("https"))
        return {};
    if (url.scheme() != QLatin1String("http"))
        return QStringLiteral("%1 is no http or https URL").arg(shownUrl(url));
    const QString host = url.host();
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0 || QHostAddress(host).isLoopback())
        return {};
    return QStringLiteral("the SatNOGS DB token goes over https only (over http only to this computer, "
                          "a loopback address), not to %1")
        .arg(shownUrl(url));
}

std::optional<QByteArray> readSatnogsTokenFile(const QString& path, QString& problem)
{
    const QString shown = displayPath(path);
#ifdef Q_OS_WIN
    ++qt_ntfs_permission_lookup;
#endif
    const QFileDevice::Permissions permissions = QFileInfo(path).permissions();
#ifdef Q_OS_WIN
    --qt_ntfs_permission_lookup;
#endif
    if (permissions & (QFileDevice::ReadGroup | QFileDevice::ReadOther)) {
        problem = QStringLiteral("%1 can be read by others than its owner: the SatNOGS DB token in it is not "
                                 "used. Make it readable by its owner only (chmod 600 %1).")
                      .arg(shown);
        return std::nullopt;
    }
    const SettingsText text = readSettingsFile(path);
    if (!text.read()) {
        problem = text.problem;
        return std::nullopt;
    }
    const qsizetype lineEnd = text.bytes.indexOf('\n');
    const QByteArray token = (lineEnd < 0 ? text.bytes : text.bytes.left(lineEnd)).trimmed();
    if (token.isEmpty()) {
        problem = QStringLiteral("%1 holds no SatNOGS DB token.").arg(shown);
        return std::nullopt;
    }
    return token;
}

std::optional<SatnogsFetchSettings> satnogsFetchSettings(const Config& config, const QByteArray& token,
                                                         QString& problem)
{
    SatnogsFetchSettings settings;
    settings.norad = config.satnogsNorad.trimmed();
    if (settings.norad.isEmpty()) {
        problem = QStringLiteral("Fetching from SatNOGS DB needs the satellite's NORAD catalogue number: set "
                                 "SATNOGS_NORAD in conf.ini.");
        return std::nullopt;
    }
    if (settings.norad.size() > 9 ||
        !std::all_of(settings.norad.begin(), settings.norad.end(), [](QChar c) { return c.isDigit(); })) {
        problem =
            QStringLiteral("SATNOGS_NORAD=%1 is not a NORAD catalogue number.").arg(quotedSettingText(settings.norad));
        return std::nullopt;
    }
    const QString urlText = config.satnogsUrl.isEmpty() ? QLatin1String(DefaultSatnogsUrl) : config.satnogsUrl;
    settings.url = QUrl(urlText, QUrl::StrictMode);
    if (!settings.url.isValid() || settings.url.host().isEmpty() || settings.url.hasQuery() ||
        settings.url.hasFragment() ||
        (settings.url.scheme() != QLatin1String("https") && settings.url.scheme() != QLatin1String("http"))) {
        problem = QStringLiteral("SATNOGS_URL=%1 is not an https URL such as %2.")
                      .arg(quotedSettingText(urlText), QLatin1String(DefaultSatnogsUrl));
        return std::nullopt;
    }
    if (const QString why = satnogsTokenUrlProblem(settings.url); !why.isEmpty()) {
        problem = QStringLiteral("SATNOGS_URL is refused: %1.").arg(why);
        return std::nullopt;
    }
    if (!token.trimmed().isEmpty()) {
        settings.token = token.trimmed();
    } else if (!config.satnogsTokenFile.isEmpty()) {
        const std::optional<QByteArray> fileToken = readSatnogsTokenFile(config.satnogsTokenFile, problem);
        if (!fileToken)
            return std::nullopt;
        settings.token = *fileToken;
    } else {
        problem = QStringLiteral("Fetching from SatNOGS DB needs an API token: set the environment variable "
                                 "SATNOGS_DB_TOKEN, or name a file that holds it with SATNOGS_TOKEN_FILE in "
                                 "conf.ini.");
        return std::nullopt;
    }
    // The token goes into a header: a line break or a blank in it would change the request.
    if (!isTokenText(settings.token)) {
        problem = QStringLiteral("The SatNOGS DB token holds blanks or characters outside ASCII, which no token "
                                 "has; it is not used.");
        return std::nullopt;
    }
    return settings;
}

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
            QByteArray relations = parameter.mid(equals + 1).trimmed();
            if (relations.endsWith(','))
                relations.chop(1);
            relations.replace('"', ' ');
            for (const QByteArray& relation : relations.simplified().split(' '))
                if (relation.toLower() == "next")
                    return QString::fromUtf8(target);
        }
        at = end;
    }
}

SatnogsFetch::SatnogsFetch(Archive& archive, SatnogsFetchSettings settings, QObject* parent)
    : QObject(parent), m_archive(archive), m_settings(std::move(settings)), m_session(std::make_unique<Session>())
{
    m_waitTimer.setSingleShot(true);
    connect(&m_waitTimer, &QTimer::timeout, this, &SatnogsFetch::request);
}

SatnogsFetch::~SatnogsFetch()
{
    if (m_reply) {
        m_reply->disconnect(this);
        m_reply->abort();
        m_reply->deleteLater();
    }
}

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
    m_sink = std::make_unique<ArchiveSink>(m_archive, m_session->frameTimeText, ArchiveSink::ReceptionTime::Recorded,
                                           INT_MAX);
    // A SatNOGS frame was heard by the observer it names.
    m_sink->setReceptionStation(&m_session->frameStation);
    if (!m_sink->setOrigin(source, source)) {
        fail(m_sink->error());
        return;
    }
    // From where the last fetch that ran to its end stopped: a fetch that was stopped holds only
    // the newest of the frames it asked for, since pages come newest first.
    const std::optional<qint64> newest = m_archive.completedFetch(fetchKey());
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
    if (m_finished)
        return;
    m_cancelled = true;
    finish();
}

void SatnogsFetch::request()
{
    QNetworkRequest request(m_pageUrl);
    request.setRawHeader("Authorization", "Token " + m_settings.token);
    request.setRawHeader("Accept", "application/json");
    // A redirect elsewhere would take the token with it.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::SameOriginRedirectPolicy);
    request.setTransferTimeout(m_settings.timeoutMs);
    m_reply = m_manager.get(request);
    connect(m_reply, &QNetworkReply::finished, this, &SatnogsFetch::answered);
}

void SatnogsFetch::answered()
{
    QNetworkReply* reply = std::exchange(m_reply, nullptr);
    reply->deleteLater();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QString reason = shownServerText(reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString());
    const QString answer = QStringLiteral("HTTP %1 %2").arg(status).arg(reason).trimmed();
    if (status == 401 || status == 403) {
        fail(QStringLiteral("%1 refused the token (%2): check SATNOGS_DB_TOKEN or the file of SATNOGS_TOKEN_FILE.")
                 .arg(name(), answer));
        return;
    }
    if (status == 429) {
        const std::optional<qint64> asked = retryAfterSeconds(reply->rawHeader("Retry-After"));
        const qint64 seconds =
            std::min<qint64>(asked.value_or(DefaultRetryAfterSeconds), m_settings.maxRetryAfterSeconds);
        QString text = QStringLiteral("%1: too many requests (%2); ").arg(name(), answer);
        if (!asked)
            text += QStringLiteral("waiting %1").arg(secondsText(seconds));
        else if (*asked > seconds)
            text += QStringLiteral("asked to wait %1, waiting %2, the longest wait")
                        .arg(secondsText(*asked), secondsText(seconds));
        else
            text += QStringLiteral("waiting %1 as asked").arg(secondsText(seconds));
        emit message(text);
        m_waitTimer.start(int(std::llround(double(seconds) * 1000 * m_settings.waitScale)));
        return;
    }
    if (status >= 500) {
        tryAgain(answer);
        return;
    }
    if (status >= 300) {
        fail(QStringLiteral("%1 answered %2 for %3.").arg(name(), answer, shownUrl(m_pageUrl)));
        return;
    }
    if (status >= 200 && reply->error() == QNetworkReply::NoError) {
        takePage(reply->readAll(), reply->rawHeader("Link"));
        return;
    }
    // No answer, or one cut off.
    switch (reply->error()) {
    case QNetworkReply::SslHandshakeFailedError:
    case QNetworkReply::InsecureRedirectError:
    case QNetworkReply::TooManyRedirectsError:
    case QNetworkReply::ProtocolUnknownError:
        fail(QStringLiteral("%1: %2").arg(name(), shownServerText(reply->errorString())));
        return;
    default: tryAgain(shownServerText(reply->errorString()));
    }
}

void SatnogsFetch::tryAgain(const QString& reason)
{
    if (m_tries >= m_settings.retries) {
        fail(QStringLiteral("%1: %2; gave up after %3 tries.").arg(name(), reason).arg(m_tries + 1));
        return;
    }
    const qint64 waitMs = qint64(m_settings.firstRetryMs) << m_tries;
    ++m_tries;
    emit message(QStringLiteral("%1: %2; trying again in %3 (try %4 of %5)")
                     .arg(name(), reason, secondsText((waitMs + 999) / 1000))
                     .arg(m_tries + 1)
                     .arg(m_settings.retries + 1));
    m_waitTimer.start(int(std::llround(double(waitMs) * m_settings.waitScale)));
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
    m_sink->resetCounts();
    const LoadResult result = readTelemetryPage(*page, *m_session, *m_sink, options);
    if (!m_sink->commit() || !m_sink->ok()) {
        fail(m_sink->error());
        return;
    }
    m_tries = 0;
    ++m_counts.pages;
    m_counts.frames += int(page->frames.size());
    m_counts.notBeacons += result.notBeacons;
    m_counts.beacons += m_sink->beacons();
    m_counts.newBeacons += m_sink->newBeacons();
    m_counts.newReceptions += m_sink->newReceptions();
    emit pageDone();

    const QString next = page->next.isEmpty() ? nextPageLink(linkHeader) : page->next;
    if (next.isEmpty()) {
        const std::optional<qint64> newest = m_archive.newestReceptionTime(QLatin1String(SourceName));
        if (!newest || (*newest != Archive::UnknownTime && !m_archive.setCompletedFetch(fetchKey(), *newest))) {
            fail(QStringLiteral("%1 cannot be written: %2").arg(displayPath(m_archive.path()), m_archive.error()));
            return;
        }
        finish();
        return;
    }
    const QUrl nextUrl = m_pageUrl.resolved(QUrl(next));
    if (!nextUrl.isValid() || !sameOrigin(nextUrl, m_settings.url)) {
        fail(QStringLiteral("%1 names a next page at another server, %2; it is not asked for, since the token "
                            "would go with it.")
                 .arg(name(), shownServerText(shownUrl(nextUrl))));
        return;
    }
    m_pageUrl = nextUrl;
    request();
}

void SatnogsFetch::fail(const QString& text)
{
    if (m_error.isEmpty())
        m_error = text;
    finish();
}

void SatnogsFetch::finish()
{
    if (m_finished)
        return;
    m_finished = true;
    m_waitTimer.stop();
    if (m_reply) {
        m_reply->disconnect(this);
        m_reply->abort();
        std::exchange(m_reply, nullptr)->deleteLater();
    }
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
    QObject::connect(&stopPoll, &QTimer::timeout, &fetch, [&fetch] {
        if (stopWasRequested())
            fetch.cancel();
    });
    catchStopSignals();
    stopPoll.start(StopPollMs);
    fetch.start();
    if (!fetch.isFinished())
        loop.exec();
    stopPoll.stop();
    if (fetch.failed())
        report(fetch.error());
    else if (fetch.cancelled())
        report(QStringLiteral("%1: stopped; the pages fetched are in the archive.").arg(fetch.name()));
    report(fetch.summaryText());
    return fetch.failed() || fetch.cancelled() ? 1 : 0;
}

} // namespace tavrik
