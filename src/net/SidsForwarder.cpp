#include "SidsForwarder.h"

#include "ServerText.h"
#include "archive/Archive.h"
#include "input/FileSafety.h"

#include <QEventLoop>
#include <QNetworkRequest>
#include <QTimer>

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

QString framesText(qint64 count)
{
    return count == 1 ? QStringLiteral("1 frame") : QStringLiteral("%1 frames").arg(count);
}

HttpStep::Policy stepPolicy(const SidsSettings& settings)
{
    HttpStep::Policy policy;
    policy.timeoutMs = settings.timeoutMs;
    policy.deadlineMs = settings.deadlineMs;
    policy.firstRetryMs = settings.firstRetryMs;
    policy.maxRetryMs = settings.maxRetryMs;
    policy.maxRetryAfterMs = settings.maxRetryMs;
    return policy;
}

} // namespace

SidsForwarder::SidsForwarder(SidsSettings settings, Archive* archive, std::function<void(const QByteArray&)> print,
                             QObject* parent)
    : QObject(parent), m_settings(std::move(settings)), m_archive(archive), m_print(std::move(print)),
      m_step(stepPolicy(m_settings))
{
    connect(&m_step, &HttpStep::answered, this, &SidsForwarder::accepted);
    connect(&m_step, &HttpStep::refused, this, &SidsForwarder::refusedFrame);
    connect(&m_step, &HttpStep::failedTry, this, &SidsForwarder::failedTry);
}

SidsForwarder::~SidsForwarder() = default;

QString SidsForwarder::name() const
{
    return QStringLiteral("SiDS to %1").arg(shownUrl(m_settings.url));
}

bool SidsForwarder::fail()
{
    if (m_ok)
        m_error = QStringLiteral("%1 cannot be written: %2").arg(displayPath(m_archive->path()), m_archive->error());
    m_ok = false;
    m_step.cancel();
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
    if (!m_started || !m_ok || m_settings.dryRun || m_step.busy())
        return;
    const std::optional<Request> request = front();
    if (!request) {
        emit settled();
        return;
    }
    m_inFlight = *request;
    QNetworkRequest post(m_settings.url);
    post.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/x-www-form-urlencoded"));
    // Redirects are answers like any other: one could take the station's position to a server
    // not chosen.
    m_step.post(post, m_inFlight.body);
}

void SidsForwarder::accepted()
{
    ++m_sent;
    dropFront(m_inFlight);
    if (!m_failure.isEmpty())
        emit message(name() + QStringLiteral(": forwarding again"));
    m_failure.clear();
    pump();
}

void SidsForwarder::refusedFrame(const HttpAnswer& answer)
{
    ++m_refused;
    const QString text = answerText(answer.body);
    emit message(name() + QStringLiteral(" refused a frame: ") + answer.statusText +
                 (text.isEmpty() ? QString() : QStringLiteral(": ") + text));
    dropFront(m_inFlight);
    pump();
}

void SidsForwarder::failedTry(const HttpFailure& failure)
{
    const QString reason = failure.answer.status != 0 ? failure.answer.statusText : failure.reason;
    if (reason != m_failure)
        emit message(name() + QStringLiteral(": ") + reason + QStringLiteral("; trying again"));
    m_failure = reason;
    emit settled();
}

void SidsForwarder::finish(int graceMs)
{
    if (m_ok && !m_settings.dryRun && (m_step.inFlight() || (!m_step.busy() && front()))) {
        QEventLoop loop;
        connect(this, &SidsForwarder::settled, &loop, &QEventLoop::quit);
        QTimer::singleShot(graceMs, &loop, &QEventLoop::quit);
        pump();
        loop.exec();
    }
    m_started = false;
    m_step.cancel();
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
