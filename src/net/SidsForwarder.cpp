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

// How long a write waits for another writer before the frames wait in memory, and how often the
// archive is tried again meanwhile. Once it has been busy for LongBusyMs, the forwarder says so and
// sends the frames heard meanwhile from memory; a shorter wait (other runs writing) sends nothing
// that is not in the queue, so that two runs never both send a frame they both heard.
constexpr int LiveWaitMs = 20;
constexpr int BusyRetryMs = 500;
constexpr int LongBusyMs = 1000;

} // namespace

SidsForwarder::SidsForwarder(SidsSettings settings, Archive* archive, std::function<void(const QByteArray&)> print,
                             QObject* parent)
    : QObject(parent), m_settings(std::move(settings)), m_archive(archive), m_print(std::move(print)),
      m_step(HttpStep::endlessPolicy(m_settings.timeoutMs, m_settings.deadlineMs, m_settings.firstRetryMs,
                                     m_settings.maxRetryMs)),
      m_owner(QUuid::createUuid().toString(QUuid::WithoutBraces))
{
    connect(&m_holdTimer, &QTimer::timeout, this, &SidsForwarder::holdQueue);
    m_busyTimer.setSingleShot(true);
    m_busyTimer.setInterval(BusyRetryMs);
    connect(&m_busyTimer, &QTimer::timeout, this, [this] {
        if (m_started && m_ok && m_archive)
            store();
        pump();
    });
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
    if (!m_started || !m_ok || !store() || !writable())
        return; // a busy archive keeps the hold as it stands until the next renewal
    bool held = false;
    if (!m_archive->holdRequestQueue(m_owner, QDateTime::currentMSecsSinceEpoch(), m_settings.holdStaleMs, held)) {
        fail();
        return;
    }
    if (held && !m_holds) {
        // The hold counts once the frames left in flight by an ended run are off the queue.
        if (!writable())
            return;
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
        m_changes.queue.push_back({bytes, body});
        if (m_changes.queue.size() > size_t(MaxInMemory)) {
            m_changes.queue.pop_front();
            ++m_dropped;
        }
        store();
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
        return m_memory.empty() ? std::nullopt : std::optional<Request>(Request{0, m_memory.front(), {}});
    bool readable = false;
    const std::optional<Archive::QueuedRequest> queued = m_archive->firstQueuedRequest(readable);
    if (!readable) {
        fail();
        return std::nullopt;
    }
    return queued ? std::optional<Request>(Request{queued->id, queued->body, {}}) : std::nullopt;
}

void SidsForwarder::dropFront(const Request& request)
{
    if (!m_archive) {
        // The in-memory queue only grows at its back: its front is still the request sent, unless
        // that was dropped for room meanwhile.
        if (!m_memory.empty() && m_memory.front() == request.body)
            m_memory.pop_front();
    } else {
        if (request.id == 0)
            m_changes.sent.push_back(request.frame);
        else
            m_changes.answered.push_back(request.id);
        store();
    }
}

// Takes the archive's write lock, unless another writer holds it: then frames wait in memory and
// the archive is tried again shortly.
bool SidsForwarder::writable()
{
    switch (m_archive->tryBegin(LiveWaitMs)) {
    case Archive::Begun::Yes:
        m_busySince.invalidate();
        if (m_saidBusy)
            emit message(QStringLiteral("%1: %2 is free again").arg(name(), displayPath(m_archive->path())) +
                         (m_changes.queue.empty() ? QString()
                                                  : QStringLiteral(": the %1 held are queued there")
                                                        .arg(framesText(qint64(m_changes.queue.size())))));
        m_saidBusy = false;
        return true;
    case Archive::Begun::Busy:
        if (!m_busySince.isValid())
            m_busySince.start();
        if (!m_saidBusy && m_busySince.hasExpired(LongBusyMs))
            emit message(QStringLiteral("%1: %2 is busy: another program is writing it. Frames wait in memory until "
                                        "it is free")
                             .arg(name(), displayPath(m_archive->path())));
        m_saidBusy = m_saidBusy || m_busySince.hasExpired(LongBusyMs);
        if (!m_busyTimer.isActive())
            m_busyTimer.start();
        return false;
    case Archive::Begun::Failed: break;
    }
    return fail();
}

// Writes what waits in memory into the archive: true once nothing waits.
bool SidsForwarder::store()
{
    if (m_changes.empty())
        return true;
    if (!writable())
        return false;
    if (m_archive->changeRequests(m_changes, QDateTime::currentMSecsSinceEpoch()) != Archive::Begun::Yes)
        return fail();
    m_changes = {};
    return true;
}

// Sends the first queued frame when nothing is in flight and no wait runs.
void SidsForwarder::pump()
{
    if (!m_started || !m_ok || m_settings.dryRun || m_step.busy() || (m_archive && !m_holds))
        return;
    const bool busy = m_archive && !store();
    if (!m_ok || (busy && !m_saidBusy))
        return; // tried again shortly
    std::optional<Request> request;
    if (busy) {
        // The frames heard while the archive is busy go out from memory; the queued ones wait.
        if (!m_changes.queue.empty()) {
            request = Request{0, m_changes.queue.front().body, m_changes.queue.front().frame};
            m_changes.queue.pop_front();
        }
    } else {
        request = front();
    }
    if (!request) {
        if (m_ok)
            emit settled();
        return;
    }
    // Until the server answers, a queued frame is marked: should this run end first, no other run
    // sends it again blindly. While the archive is busy it stays queued and unsent.
    if (request->id != 0) {
        if (!writable())
            return; // busy: tried again shortly; a failure is said
        if (!m_archive->markRequestSent(request->id, true)) {
            fail();
            return;
        }
    }
    m_inFlight = *request;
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
    if (sends && (m_step.inFlight() || (!m_step.busy() && (!m_changes.queue.empty() || front())))) {
        QEventLoop loop;
        connect(this, &SidsForwarder::settled, &loop, &QEventLoop::quit);
        QTimer::singleShot(graceMs, &loop, &QEventLoop::quit);
        pump();
        loop.exec();
    }
    m_started = false;
    m_holdTimer.stop();
    m_busyTimer.stop();
    if (m_archive && m_ok && m_step.busy()) {
        // A frame whose request had no answer stays marked; one the server answered it did not
        // take, or that never reached it, is sent by the next run.
        const bool maybeTaken = m_step.inFlight() || m_lastMaybeTaken;
        m_unanswered = maybeTaken ? 1 : 0;
        m_unansweredInMemory = maybeTaken && m_inFlight.id == 0;
        if (m_inFlight.id == 0 && maybeTaken)
            m_changes.sent.push_back(m_inFlight.frame);
        else if (m_inFlight.id == 0)
            m_changes.queue.push_front({m_inFlight.frame, m_inFlight.body});
        else if (!maybeTaken && !m_archive->markRequestSent(m_inFlight.id, false))
            fail();
    }
    m_step.cancel();
    // What waits in memory goes into the archive, waiting for it as long as a writer does.
    if (m_archive && m_ok && !m_changes.empty()) {
        const Archive::Begun begun =
            m_archive->changeRequests(m_changes, QDateTime::currentMSecsSinceEpoch(), Archive::BusyTimeoutMs);
        if (begun == Archive::Begun::Busy)
            m_lost = qint64(m_changes.queue.size());
        else if (begun == Archive::Begun::Failed)
            fail();
        if (begun == Archive::Begun::Yes)
            m_changes = {};
    }
    if (m_archive && m_ok && m_holds && !m_archive->releaseRequestQueue(m_owner))
        fail();
    m_holds = false;
}

qint64 SidsForwarder::waiting()
{
    if (!m_archive)
        return qint64(m_memory.size());
    return std::max<qint64>(m_archive->queuedRequestCount(), 0) + (m_started ? qint64(m_changes.queue.size()) : 0);
}

QString SidsForwarder::endText()
{
    if (m_settings.dryRun)
        return {};
    const qint64 left = waiting() - (m_unansweredInMemory ? 0 : m_unanswered);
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
    if (m_lost > 0)
        text += (text.isEmpty() ? name() + QStringLiteral(": ") : QStringLiteral("; ")) +
                QStringLiteral("%1 held in memory lost: %2 stayed busy")
                    .arg(framesText(m_lost), displayPath(m_archive->path()));
    if (m_dropped > 0)
        text += (text.isEmpty() ? name() + QStringLiteral(": ") : QStringLiteral("; ")) +
                QStringLiteral("%1 dropped while the queue was full").arg(framesText(m_dropped));
    return text;
}

} // namespace tavrik
