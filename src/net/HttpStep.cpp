/*
 * Carries one request through its tries: get() or post() store the request, start() resets the
 * failure counts and sets redirect and time-out rules, and send() sends one try, with readyRead
 * feeding takeBytes() and finished() sorting the outcome. finished() emits answered() or refused()
 * itself, or passes a failure to tryAgain(), which either emits gaveUp() or arms m_waitTimer,
 * whose timeout calls send() again with the same stored request. m_reply is the only try out at a
 * time; cancel() and dropReply() disconnect it before aborting, so an old try's signals never
 * reach finished().
 */
#include "HttpStep.h"

#include "ServerText.h"

#include <QDateTime>
#include <QLocale>

#include <algorithm>
#include <climits>
#include <cmath>

namespace tavrik {

namespace {

// The longest reason phrase kept in statusText; a longer one is shortened by oneLineServerText.
constexpr qsizetype MaxReasonPhrase = 200;

// Errors that asking again cannot mend: the server's certificate, a scheme Qt cannot speak, a
// redirect that is refused or goes round.
bool isHopeless(QNetworkReply::NetworkError error)
{
    switch (error) {
    case QNetworkReply::SslHandshakeFailedError:
    case QNetworkReply::InsecureRedirectError:
    case QNetworkReply::TooManyRedirectsError:
    case QNetworkReply::ProtocolUnknownError: return true;
    default: return false;
    }
}

// Waits double per failed try: with firstRetryMs 1000, try 1 gives 1000, try 3 gives 4000, and try
// 11 gives 1024000, held to maxRetryMs 600000. The shift stops at 30 so the 64-bit shift cannot
// overflow, and the cap is never below firstRetryMs.
qint64 doublingWait(const HttpStep::Policy& policy, int failed)
{
    const int shift = std::clamp(failed - 1, 0, 30);
    return std::min<qint64>(qint64(policy.firstRetryMs) << shift, std::max(policy.maxRetryMs, policy.firstRetryMs));
}

} // namespace

// The first header whose name matches, ignoring case; an empty array when there is none, which
// retryAfterSeconds() turns into nothing.
QByteArray HttpAnswer::header(QByteArrayView name) const
{
    for (const QNetworkReply::RawHeaderPair& pair : headers)
        if (pair.first.compare(name, Qt::CaseInsensitive) == 0)
            return pair.second;
    return {};
}

// A plain number counts first, so "120" gives 120 and "-5" gives 0; otherwise the text is read as
// a date. A header missing altogether arrives empty and gives nothing.
std::optional<qint64> retryAfterSeconds(QByteArrayView value, const QDateTime& now)
{
    const QByteArray text = value.toByteArray().trimmed();
    bool isNumber = false;
    const qint64 seconds = text.toLongLong(&isNumber);
    if (isNumber)
        return std::max<qint64>(seconds, 0);
    const QString date = QString::fromLatin1(text);
    // The form HTTP servers send (IMF-fixdate), then the e-mail form with a numeric zone.
    QDateTime when = QLocale::c().toDateTime(date, QStringLiteral("ddd, dd MMM yyyy HH:mm:ss 'GMT'"));
    // The fixed form ends in the literal 'GMT', which the parse does not take as a zone, so the
    // time is marked UTC; without this it would count as local time.
    if (when.isValid())
        when.setTimeSpec(Qt::UTC);
    else
        when = QDateTime::fromString(date, Qt::RFC2822Date);
    if (!when.isValid())
        return std::nullopt;
    // A date already past gives 0 rather than a negative wait.
    return std::max<qint64>(now.secsTo(when), 0);
}

// maxTries and maxThrottledTries stay 0, so this policy never gives up; a 429 may wait up to the
// same cap as the doubling wait.
HttpStep::Policy HttpStep::endlessPolicy(int timeoutMs, int deadlineMs, int firstRetryMs, int maxRetryMs)
{
    Policy policy;
    policy.timeoutMs = timeoutMs;
    policy.deadlineMs = deadlineMs;
    policy.firstRetryMs = firstRetryMs;
    policy.maxRetryMs = maxRetryMs;
    policy.maxRetryAfterMs = maxRetryMs;
    return policy;
}

// The deadline only aborts the try under way; m_pastDeadline lets finished() tell this abort apart
// from a network error and word the reason by the deadline.
HttpStep::HttpStep(Policy policy, QObject* parent) : QObject(parent), m_policy(policy)
{
    m_deadline.setSingleShot(true);
    m_waitTimer.setSingleShot(true);
    connect(&m_waitTimer, &QTimer::timeout, this, &HttpStep::send);
    connect(&m_deadline, &QTimer::timeout, this, [this] {
        if (!m_reply)
            return;
        m_pastDeadline = true;
        m_reply->abort();
    });
}

HttpStep::~HttpStep()
{
    cancel();
}

bool HttpStep::askedBefore(const QUrl& url) const
{
    // URLs are compared after normalising path segments and fully encoding, so a path with "./" or
    // "../" matches the one it resolves to.
    return m_asked.contains(url.adjusted(QUrl::NormalizePathSegments).toString(QUrl::FullyEncoded));
}

void HttpStep::get(const QNetworkRequest& request)
{
    cancel();
    m_request = request;
    m_method = "GET";
    m_body.clear();
    // Only GETs are recorded; a POST never marks its URL as asked.
    m_asked.insert(request.url().adjusted(QUrl::NormalizePathSegments).toString(QUrl::FullyEncoded));
    start();
}

void HttpStep::post(const QNetworkRequest& request, const QByteArray& body)
{
    cancel();
    m_request = request;
    m_method = "POST";
    m_body = body;
    start();
}

void HttpStep::cancel()
{
    m_waitTimer.stop();
    dropReply();
}

void HttpStep::dropReply()
{
    m_deadline.stop();
    if (!m_reply)
        return;
    QNetworkReply* reply = std::exchange(m_reply, nullptr);
    // Disconnected first, so the finished() that abort() brings never reaches this step and
    // nothing is emitted for a cancelled try.
    reply->disconnect(this);
    reply->abort();
    reply->deleteLater();
}

void HttpStep::start()
{
    // The counts belong to one request; the tries of the request before do not lengthen this one's
    // waits.
    m_failed = 0;
    m_throttled = 0;
    // With manual redirects a 3xx comes back as an answer and ends in refused().
    m_request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, m_policy.followSameOriginRedirects
                                                                         ? QNetworkRequest::SameOriginRedirectPolicy
                                                                         : QNetworkRequest::ManualRedirectPolicy);
    m_request.setTransferTimeout(m_policy.timeoutMs);
    send();
}

void HttpStep::send()
{
    // Each try starts with an empty answer and a clear deadline flag, so nothing of a failed try
    // leaks into the next.
    m_answer = HttpAnswer();
    m_pastDeadline = false;
    m_reply = m_method == "POST" ? m_manager.post(m_request, m_body) : m_manager.get(m_request);
    QNetworkReply* reply = m_reply;
    connect(reply, &QNetworkReply::readyRead, this, &HttpStep::takeBytes);
    connect(reply, &QNetworkReply::finished, this, [this, reply] { finished(reply); });
    if (m_policy.deadlineMs > 0)
        m_deadline.start(m_policy.deadlineMs);
}

// Reads the answer as it comes, up to maxAnswerBytes; what goes past it is not read.
void HttpStep::takeBytes()
{
    if (!m_reply || !m_reply->isOpen() || m_answer.cut)
        return;
    // What is left of the limit; after a cut or at the limit, reading 0 bytes keeps the body from
    // growing.
    const qint64 room = m_policy.maxAnswerBytes - m_answer.body.size();
    m_answer.body += m_reply->read(std::max<qint64>(room, 0));
    // Bytes still waiting after the read mean the answer is longer than the limit; a body of
    // exactly maxAnswerBytes with nothing after it is not cut.
    if (m_reply->bytesAvailable() > 0) {
        m_answer.cut = true;
        // The status and headers are kept before the connection goes.
        m_answer.status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        m_answer.statusText = m_reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
        m_answer.headers = m_reply->rawHeaderPairs();
        m_reply->abort();
    }
}

void HttpStep::finished(QNetworkReply* reply)
{
    // Deleted in every case, even when it is no longer the try under way.
    reply->deleteLater();
    if (reply != m_reply)
        return;
    // Reads the last bytes while m_reply still points at the reply, since takeBytes() reads
    // through it.
    takeBytes();
    m_reply = nullptr;
    m_deadline.stop();
    if (!m_answer.cut) {
        m_answer.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        m_answer.statusText = reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
        m_answer.headers = reply->rawHeaderPairs();
    }
    // For example status 503 with phrase "Service Unavailable" becomes "503 Service Unavailable";
    // without a status the text stays Qt's, only trimmed.
    if (m_answer.status != 0)
        m_answer.statusText =
            QStringLiteral("%1 %2").arg(m_answer.status).arg(oneLineServerText(m_answer.statusText, MaxReasonPhrase));
    m_answer.statusText = m_answer.statusText.trimmed();

    HttpFailure failure;
    failure.answer = m_answer;
    const int status = m_answer.status;
    // A body broken off (but not cut here) is no whole answer.
    const bool whole = m_answer.cut || reply->error() == QNetworkReply::NoError || (status >= 300 && !m_pastDeadline);
    if (status == 0 || !whole) {
        failure.answer.status = 0;
        failure.kind = isHopeless(reply->error()) ? HttpFailure::Kind::Hopeless : HttpFailure::Kind::Lost;
        failure.errorString = reply->errorString();
        // A refused connection or an unknown host means the request reached no server; any other
        // lost try may have been taken.
        failure.maybeTaken = reply->error() != QNetworkReply::ConnectionRefusedError &&
                             reply->error() != QNetworkReply::HostNotFoundError;
        if (m_pastDeadline) {
            // Rounded up to whole seconds: a deadline of 1500 ms reads "within 2 s".
            failure.reason = QStringLiteral("no whole answer within %1 s").arg((m_policy.deadlineMs + 999) / 1000);
            failure.errorString = failure.reason;
        } else {
            // Falls back to Qt's error string when networkErrorText() gives no wording for the
            // error.
            failure.reason = networkErrorText(reply->error(), m_policy.timeoutMs);
            if (failure.reason.isEmpty())
                failure.reason = reply->errorString();
        }
    } else if (status >= 200 && status < 300) {
        // A copy: a receiver may start the next request, which begins a new answer.
        const HttpAnswer answer = m_answer;
        emit answered(answer);
        return;
    } else if (status == 429) {
        failure.kind = HttpFailure::Kind::Throttled;
        failure.retryAfterSeconds = retryAfterSeconds(m_answer.header("Retry-After"), QDateTime::currentDateTimeUtc());
    } else if (status >= 500 || status == 408) {
        failure.kind = HttpFailure::Kind::ServerError;
    } else {
        const HttpAnswer answer = m_answer;
        emit refused(answer);
        return;
    }
    tryAgain(std::move(failure));
}

void HttpStep::tryAgain(HttpFailure failure)
{
    const bool throttled = failure.kind == HttpFailure::Kind::Throttled;
    // 429s and other failures are counted apart, each against its own limit.
    failure.tries = throttled ? ++m_throttled : ++m_failed;
    if ((failure.kind == HttpFailure::Kind::Hopeless && m_policy.giveUpWhenHopeless) ||
        (!throttled && m_policy.maxTries > 0 && m_failed >= m_policy.maxTries) ||
        (throttled && m_policy.maxThrottledTries > 0 && m_throttled >= m_policy.maxThrottledTries)) {
        emit gaveUp(failure);
        return;
    }
    // Every failure, whatever its kind, makes the next wait longer.
    failure.waitMs = doublingWait(m_policy, m_failed + m_throttled);
    if (throttled) {
        const qint64 asked =
            failure.retryAfterSeconds ? *failure.retryAfterSeconds * 1000 : qint64(m_policy.defaultRetryAfterMs);
        // A Retry-After of 0 on that 429 still waits 4000; one of 900 s asks 900000 and is held to
        // maxRetryAfterMs.
        failure.waitMs = std::min<qint64>(std::max(asked, failure.waitMs), m_policy.maxRetryAfterMs);
    }
    // QTimer takes an int, so the scaled wait is rounded and held to INT_MAX.
    m_waitTimer.start(int(std::min<double>(std::round(double(failure.waitMs) * m_policy.waitScale), INT_MAX)));
    emit failedTry(failure);
}

} // namespace tavrik
