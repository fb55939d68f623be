#include "SidsForwarder.h"

#include "ServerText.h"
#include "archive/Archive.h"
#include "input/FileSafety.h"

#include <QDateTime>
#include <QEventLoop>
#include <QNetworkRequest>
#include <QTimer>
#include <QUuid>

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

} // namespace

SidsForwarder::SidsForwarder(SidsSettings settings, Archive* archive, std::function<void(const QByteArray&)> print,
                             QObject* parent)
    : QObject(parent), m_settings(std::move(settings)), m_archive(archive), m_print(std::move(print)),
      m_step(HttpStep::endlessPolicy(m_settings.timeoutMs, m_settings.deadlineMs, m_settings.firstRetryMs,
                                     m_settings.maxRetryMs)),
      m_owner(QUuid::createUuid().toString(QUuid::WithoutBraces))
{
    connect(&m_holdTimer, &QTimer::timeout, this, &SidsForwarder::holdQueue);
    m_step.reportTo(this, &SidsForwarder::accepted, &SidsForwarder::refusedFrame, &SidsForwarder::failedTry);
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
    if (m_settings.dryRun || !m_archive) {
        m_started = true;
        pump();
        return true;
    }
    m_started = m_archive->openRequestQueue() || fail();
    if (m_started) {
        holdQueue();
        m_holdTimer.start(m_settings.holdRenewMs);
    }
    return m_started && m_ok;
}

// Takes or renews the hold on the archive's queue, and sends what it holds while this forwarder
// holds it. A forwarder that takes the queue over drops the frames that were in flight when their
// forwarder ended: the server may have them.
void SidsForwarder::holdQueue()
{
    if (!m_started || !m_ok)
        return;
    bool held = false;
    if (!m_archive->holdRequestQueue(m_owner, QDateTime::currentMSecsSinceEpoch(), m_settings.holdStaleMs, held)) {
        fail();
        return;
    }
    if (held && !m_holds) {
        const qint64 unanswered = m_archive->dropSentRequests();
        if (unanswered < 0) {
            fail();
            return;
        }
        if (unanswered > 0)
            emit message(QStringLiteral("%1: %2 that an earlier run sent without getting an answer %3 not sent "
                                        "again: the server may have %4")
                             .arg(name(), framesText(unanswered), QLatin1String(unanswered == 1 ? "is" : "are"),
                                  QLatin1String(unanswered == 1 ? "it" : "them")));
    } else if (!held && !m_saidNotHeld) {
        m_saidNotHeld = true;
        emit message(QStringLiteral("%1: another run sends the frames queued in %2; the frames of this run wait "
                                    "there for it")
                         .arg(name(), displayPath(m_archive->path())));
    }
    m_holds = held;
    pump();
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
    if (!m_started || !m_ok || m_settings.dryRun || m_step.busy() || (m_archive && !m_holds))
        return;
    const std::optional<Request> request = front();
    if (!request) {
        emit settled();
        return;
    }
    m_inFlight = *request;
    // Until the server answers, the frame is marked: should this run end first, no other run
    // sends it again blindly.
    if (m_archive && !m_archive->markRequestSent(m_inFlight.id, true)) {
        fail();
        return;
    }
    m_lastMaybeTaken = false;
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
    m_lastMaybeTaken = failure.maybeTaken;
    const QString reason = failure.answer.status != 0 ? failure.answer.statusText : failure.reason;
    if (reason != m_failure)
        emit message(name() + QStringLiteral(": ") + reason + QStringLiteral("; trying again"));
    m_failure = reason;
    emit settled();
}

void SidsForwarder::finish(int graceMs)
{
    const bool sends = m_ok && !m_settings.dryRun && (!m_archive || m_holds);
    if (sends && (m_step.inFlight() || (!m_step.busy() && front()))) {
        QEventLoop loop;
        connect(this, &SidsForwarder::settled, &loop, &QEventLoop::quit);
        QTimer::singleShot(graceMs, &loop, &QEventLoop::quit);
        pump();
        loop.exec();
    }
    m_started = false;
    m_holdTimer.stop();
    if (m_archive && m_ok && m_step.busy()) {
        // A frame whose request had no answer stays marked; one the server answered it did not
        // take, or that never reached it, is sent by the next run.
        if (m_step.inFlight() || m_lastMaybeTaken)
            m_unanswered = 1;
        else if (!m_archive->markRequestSent(m_inFlight.id, false))
            fail();
    }
    m_step.cancel();
    if (m_archive && m_ok && m_holds && !m_archive->releaseRequestQueue(m_owner))
        fail();
    m_holds = false;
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
    const qint64 left = waiting() - m_unanswered;
    QString text;
    if (left > 0)
        text = m_archive ? QStringLiteral("%1: %2 not forwarded yet, kept in %3 for the next run")
                               .arg(name(), framesText(left))
                               .arg(displayPath(m_archive->path()))
                         : QStringLiteral("%1: %2 not forwarded, lost").arg(name(), framesText(left));
    if (m_unanswered > 0)
        text += (text.isEmpty() ? name() + QStringLiteral(": ") : QStringLiteral("; ")) +
                QStringLiteral("1 frame was sent and had no answer when the run stopped: the server may have it, so it "
                               "is not sent again");
    if (m_dropped > 0)
        text += (text.isEmpty() ? name() + QStringLiteral(": ") : QStringLiteral("; ")) +
                QStringLiteral("%1 dropped while the queue was full").arg(framesText(m_dropped));
    return text;
}

} // namespace tavrik
