#include "SidsForwarder.h"

#include "ServerText.h"
#include "archive/Archive.h"
#include "input/FileSafety.h"

#include <QEventLoop>
#include <QNetworkReply>
#include <QNetworkRequest>

#include <algorithm>
#include <utility>

namespace tavrik {

namespace {

constexpr qsizetype MaxAnswerText = 300;

// The server's answer on one line of printable characters, cut to MaxAnswerText.
QString answerText(const QByteArray& body)
{
    return oneLineServerText(QString::fromUtf8(body.left(4 * MaxAnswerText)), MaxAnswerText);
}

// Answers worth waiting for: the server is down, busy or slow, not refusing the frame.
bool triedAgain(int status)
{
    return status >= 500 || status == 408 || status == 429;
}

QString framesText(qint64 count)
{
    return count == 1 ? QStringLiteral("1 frame") : QStringLiteral("%1 frames").arg(count);
}

} // namespace

SidsForwarder::SidsForwarder(SidsSettings settings, Archive* archive, std::function<void(const QByteArray&)> print,
                             QObject* parent)
    : QObject(parent), m_settings(std::move(settings)), m_archive(archive), m_print(std::move(print)),
      m_retryMs(m_settings.firstRetryMs)
{
    m_retryTimer.setSingleShot(true);
    connect(&m_retryTimer, &QTimer::timeout, this, &SidsForwarder::pump);
}

SidsForwarder::~SidsForwarder()
{
    if (m_reply) {
        m_reply->disconnect(this);
        m_reply->abort();
        delete m_reply;
    }
}

QString SidsForwarder::name() const
{
    return QStringLiteral("SiDS to %1").arg(shownUrl(m_settings.url));
}

bool SidsForwarder::fail()
{
    if (m_ok)
        m_error = QStringLiteral("%1 cannot be written: %2").arg(displayPath(m_archive->path()), m_archive->error());
    m_ok = false;
    m_retryTimer.stop();
    return false;
}

bool SidsForwarder::start()
{
    if (m_settings.dryRun || !m_archive)
        m_started = true;
    else
        m_started = m_archive->openRequestQueue() || fail();
    if (m_started)
        pump();
    return m_started;
}

void SidsForwarder::forward(QByteArrayView frame, qint64 receivedMs)
{
    if (!m_ok)
        return;
    // A frame heard twice (two decoders behind one server, a repeated frame) goes out once.
    const QByteArray bytes = frame.toByteArray();
    if (m_recent.contains(bytes))
        return;
    m_recent.insert(bytes);
    m_recentOrder.push_back(bytes);
    if (m_recentOrder.size() > size_t(RecentFrames)) {
        m_recent.remove(m_recentOrder.front());
        m_recentOrder.pop_front();
    }

    const QByteArray body = sidsForm(m_settings, frame, receivedMs);
    if (m_settings.dryRun) {
        m_print("POST " + shownUrl(m_settings.url).toUtf8() + '\n' + body + '\n');
        return;
    }
    if (m_archive) {
        if (!m_archive->queueRequest(body)) {
            fail();
            return;
        }
    } else {
        m_memory.push_back(body);
        if (m_memory.size() > size_t(MaxInMemory)) {
            m_memory.pop_front();
            ++m_dropped;
        }
    }
    pump();
}

std::optional<SidsForwarder::Request> SidsForwarder::front()
{
    if (!m_archive)
        return m_memory.empty() ? std::nullopt : std::optional<Request>(Request{0, m_memory.front()});
    bool readable = false;
    const std::optional<Archive::QueuedRequest> queued = m_archive->firstQueuedRequest(readable);
    if (!readable) {
        fail();
        return std::nullopt;
    }
    return queued ? std::optional<Request>(Request{queued->id, queued->body}) : std::nullopt;
}

void SidsForwarder::dropFront(const Request& request)
{
    if (!m_archive) {
        // The in-memory queue only grows at its back: its front is still the request sent, unless
        // that was dropped for room meanwhile.
        if (!m_memory.empty() && m_memory.front() == request.body)
            m_memory.pop_front();
    } else if (!m_archive->unqueueRequest(request.id)) {
        fail();
    }
}

// Sends the first queued frame when nothing is in flight and no wait runs.
void SidsForwarder::pump()
{
    if (!m_started || !m_ok || m_settings.dryRun || m_reply || m_retryTimer.isActive())
        return;
    const std::optional<Request> request = front();
    if (!request) {
        emit settled();
        return;
    }
    m_inFlight = *request;
    QNetworkRequest post(m_settings.url);
    post.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/x-www-form-urlencoded"));
    // A redirect could take the station's position to a server not chosen: it is an answer like any other.
    post.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    post.setTransferTimeout(m_settings.timeoutMs);
    m_reply = m_manager.post(post, m_inFlight.body);
    QNetworkReply* reply = m_reply;
    connect(reply, &QNetworkReply::finished, this, [this, reply] { answered(reply); });
}

void SidsForwarder::answered(QNetworkReply* reply)
{
    reply->deleteLater();
    if (reply != m_reply)
        return;
    m_reply = nullptr;
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QString answer = status == 0
                               ? QString()
                               : QStringLiteral("%1 %2")
                                     .arg(status)
                                     .arg(reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString())
                                     .trimmed();
    if (status >= 200 && status < 300) {
        ++m_sent;
        dropFront(m_inFlight);
        if (!m_failure.isEmpty())
            emit message(name() + QStringLiteral(": forwarding again"));
        m_failure.clear();
        m_retryMs = m_settings.firstRetryMs;
        pump();
        return;
    }
    if (status != 0 && !triedAgain(status)) {
        ++m_refused;
        const QString text = answerText(reply->readAll());
        emit message(name() + QStringLiteral(" refused a frame: ") + answer +
                     (text.isEmpty() ? QString() : QStringLiteral(": ") + text));
        dropFront(m_inFlight);
        pump();
        return;
    }
    if (status != 0) {
        retry(answer);
    } else {
        const QString text = networkErrorText(reply->error(), m_settings.timeoutMs);
        retry(text.isEmpty() ? reply->errorString() : text);
    }
}

void SidsForwarder::retry(const QString& reason)
{
    if (reason != m_failure)
        emit message(name() + QStringLiteral(": ") + reason + QStringLiteral("; trying again"));
    m_failure = reason;
    m_retryTimer.start(m_retryMs);
    m_retryMs = std::min(2 * m_retryMs, m_settings.maxRetryMs);
    emit settled();
}

void SidsForwarder::finish(int graceMs)
{
    if (m_ok && !m_settings.dryRun && (m_reply || (!m_retryTimer.isActive() && front()))) {
        QEventLoop loop;
        connect(this, &SidsForwarder::settled, &loop, &QEventLoop::quit);
        QTimer::singleShot(graceMs, &loop, &QEventLoop::quit);
        pump();
        loop.exec();
    }
    m_started = false;
    m_retryTimer.stop();
    if (m_reply) {
        QNetworkReply* reply = std::exchange(m_reply, nullptr);
        reply->disconnect(this);
        reply->abort();
        reply->deleteLater();
    }
}

qint64 SidsForwarder::waiting()
{
    if (!m_archive)
        return qint64(m_memory.size());
    return std::max<qint64>(m_archive->queuedRequestCount(), 0);
}

QString SidsForwarder::endText()
{
    if (m_settings.dryRun)
        return {};
    const qint64 left = waiting();
    QString text;
    if (left > 0)
        text = m_archive ? QStringLiteral("%1: %2 not forwarded yet, kept in %3 for the next run")
                               .arg(name(), framesText(left))
                               .arg(displayPath(m_archive->path()))
                         : QStringLiteral("%1: %2 not forwarded, lost").arg(name(), framesText(left));
    if (m_dropped > 0)
        text += (text.isEmpty() ? name() + QStringLiteral(": ") : QStringLiteral("; ")) +
                QStringLiteral("%1 dropped while the queue was full").arg(framesText(m_dropped));
    return text;
}

} // namespace tavrik
