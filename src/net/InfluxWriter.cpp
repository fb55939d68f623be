/*
 * Queues InfluxDB lines from any thread and posts them in batches from the writer's own thread.
 * add() takes the mutex and cuts its input into lines; when the queue is full it either drops the
 * oldest lines or waits on m_roomMade. It then posts a single queued wake(), and m_wakePending
 * makes later calls share that one. schedule() decides whether to send at once or after gatherMs;
 * send() moves lines into m_body and post() hands them to the step. The step reports back through
 * written(), refusedBatch() and failedTry(). The mutex guards the queue, the byte count, the batch
 * and the stopped flag; the atomics carry the counts that other threads read.
 */
#include "InfluxWriter.h"

#include "ServerText.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkRequest>

#include <algorithm>

namespace tavrik {

namespace {

// The cap on the server text quoted in a message.
constexpr qsizetype MaxErrorText = 400;

// What the server says is wrong: the error of InfluxDB 1 ({"error": …}), the message of InfluxDB 2
// ({"code": …, "message": …}), or its text, on one line of printable characters.
QString serverErrorText(const QByteArray& body)
{
    // A body that is not a JSON object gives an empty object, so both lookups come back empty and
    // the raw body is quoted.
    const QJsonObject object = QJsonDocument::fromJson(body).object();
    QString text = object.value(QLatin1String("error")).toString();
    if (text.isEmpty())
        text = object.value(QLatin1String("message")).toString();
    if (text.isEmpty())
        text = QString::fromUtf8(body);
    return oneLineServerText(text, MaxErrorText);
}

// How many lines of a batch the server did not store: InfluxDB stores the others of a batch it
// answers "partial write: … dropped=N" for; any other refusal takes none.
qsizetype refusedLines(const QString& body, qsizetype batchLines)
{
    if (!body.contains(QLatin1String("partial write")))
        return batchLines;
    const qsizetype at = body.lastIndexOf(QLatin1String("dropped="));
    if (at < 0)
        return batchLines;
    // 8 is the length of "dropped="; only the digits after it are read, so "dropped=3}" gives "3".
    qsizetype end = at + 8;
    while (end < body.size() && body[end].isDigit())
        ++end;
    bool ok = false;
    const qsizetype dropped = body.mid(at + 8, end - at - 8).toLongLong(&ok);
    // Unparsable digits mean the whole batch is refused. A count above the batch is held to it, so
    // the written count never goes down.
    return ok ? std::clamp<qsizetype>(dropped, 0, batchLines) : batchLines;
}

} // namespace

// m_step is declared after m_settings and so is built from settings that are already moved in.
InfluxWriter::InfluxWriter(Settings settings, QObject* parent)
    : QObject(parent), m_settings(std::move(settings)),
      m_step(HttpStep::endlessPolicy(m_settings.timeoutMs, m_settings.deadlineMs, m_settings.firstRetryMs,
                                     m_settings.maxRetryMs))
{
    m_gatherTimer.setSingleShot(true);
    connect(&m_gatherTimer, &QTimer::timeout, this, &InfluxWriter::send);
    // schedule() and send() rely on m_step.busy() to keep one request in flight at a time.
    m_step.reportTo(this, &InfluxWriter::written, &InfluxWriter::refusedBatch, &InfluxWriter::failedTry);
    connect(&m_dropTimer, &QTimer::timeout, this, &InfluxWriter::sayDropped);
    // The drop timer repeats, so sayDropped() runs every dropReportMs; it says nothing when no new
    // lines were dropped.
    m_dropTimer.start(m_settings.dropReportMs);
}

InfluxWriter::~InfluxWriter()
{
    stop();
}

QString InfluxWriter::name() const
{
    return QStringLiteral("InfluxDB at %1").arg(m_settings.target.shown);
}

qsizetype InfluxWriter::linesWaiting() const
{
    std::lock_guard lock(m_mutex);
    return waitingLocked();
}

bool InfluxWriter::add(QByteArrayView lines)
{
    {
        std::unique_lock lock(m_mutex);
        qsizetype start = 0;
        // Each line is cut after its LF. A tail without an LF is taken as one line too, so "a\nb"
        // gives "a\n" and "b".
        while (start < lines.size()) {
            qsizetype end = lines.indexOf('\n', start);
            end = end < 0 ? lines.size() : end + 1;
            if (m_settings.whenFull == WhenFull::Wait)
                m_roomMade.wait(lock, [this] { return m_stopped || waitingLocked() < m_settings.maxLines; });
            if (m_stopped)
                return false;
            m_queue.emplace_back(lines.sliced(start, end - start).toByteArray());
            m_queuedBytes += end - start;
            start = end;
            // Only queued lines are dropped, never those in flight. Example: maxLines 3 with 2 in
            // flight and 1 queued; adding a line makes 4 waiting, so the oldest queued line goes
            // and m_dropped grows by 1.
            while (waitingLocked() > m_settings.maxLines && !m_queue.empty()) {
                m_queuedBytes -= m_queue.front().size();
                m_queue.pop_front();
                ++m_dropped;
            }
        }
    }
    // Only the first call since the last wake() posts one; later calls find the flag set and rely
    // on that pending call.
    if (!m_wakePending.exchange(true))
        QMetaObject::invokeMethod(this, &InfluxWriter::wake, Qt::QueuedConnection);
    return true;
}

void InfluxWriter::endInput()
{
    m_inputEnded.store(true);
    if (!m_wakePending.exchange(true))
        QMetaObject::invokeMethod(this, &InfluxWriter::wake, Qt::QueuedConnection);
}

void InfluxWriter::stop()
{
    {
        std::lock_guard lock(m_mutex);
        if (m_stopped)
            return;
        // Set under the mutex so that an add() waiting on m_roomMade sees it when notified.
        m_stopped = true;
    }
    m_roomMade.notify_all();
    m_gatherTimer.stop();
    m_dropTimer.stop();
    m_step.cancel();
    // finished() is said once, either here or by schedule() when input has ended and the queue is
    // empty.
    if (!m_finishedSaid) {
        m_finishedSaid = true;
        emit finished();
    }
}

void InfluxWriter::wake()
{
    // Cleared before scheduling, so an add() arriving meanwhile posts another wake instead of
    // being missed.
    m_wakePending.store(false);
    schedule();
}

// Sends the next batch when nothing is in flight: at once when a whole batch is queued or no more
// lines come, else after gatherMs.
void InfluxWriter::schedule()
{
    // While a batch is in flight nothing starts; written() calls schedule() again.
    if (m_step.busy())
        return;
    qsizetype queued = 0;
    qsizetype bytes = 0;
    {
        std::lock_guard lock(m_mutex);
        if (m_stopped)
            return;
        queued = static_cast<qsizetype>(m_queue.size());
        bytes = m_queuedBytes;
    }
    if (queued == 0) {
        if (m_inputEnded.load() && !m_finishedSaid) {
            m_finishedSaid = true;
            m_dropTimer.stop();
            sayDropped();
            emit finished();
        }
        return;
    }
    // Example: with batchLines 5000 and 120 lines queued, the gather timer starts. It is not
    // restarted while running, so the first line waits at most gatherMs.
    if (queued >= m_settings.batchLines || bytes >= m_settings.batchBytes || m_inputEnded.load() ||
        m_settings.gatherMs == 0)
        send();
    else if (!m_gatherTimer.isActive())
        m_gatherTimer.start(m_settings.gatherMs);
}

void InfluxWriter::send()
{
    m_gatherTimer.stop();
    // m_body belongs to the request in flight, so it is rebuilt only when the step is idle.
    if (m_step.busy())
        return;
    {
        std::lock_guard lock(m_mutex);
        if (m_stopped || m_queue.empty())
            return;
        m_body.clear();
        m_inFlightLines = 0;
        // The first line is always taken, so a line longer than batchBytes still goes alone.
        // Further lines are taken only while the body stays within batchBytes.
        while (!m_queue.empty() && m_inFlightLines < m_settings.batchLines &&
               (m_inFlightLines == 0 || m_body.size() + m_queue.front().size() <= m_settings.batchBytes)) {
            m_body += m_queue.front();
            m_queuedBytes -= m_queue.front().size();
            m_queue.pop_front();
            ++m_inFlightLines;
        }
    }
    post();
}

void InfluxWriter::post()
{
    QNetworkRequest request(m_settings.target.writeUrl);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("text/plain; charset=utf-8"));
    // With empty credentials no Authorization header is sent.
    if (!m_settings.authorization.isEmpty())
        request.setRawHeader("Authorization", m_settings.authorization);
    m_step.post(request, m_body);
}

void InfluxWriter::written()
{
    {
        std::lock_guard lock(m_mutex);
        m_written += m_inFlightLines;
        m_inFlightLines = 0;
        m_body.clear();
    }
    // Freed lines make room for an add() waiting in Wait mode.
    m_roomMade.notify_all();
    // A failure text means earlier tries failed, so the recovery is told once.
    if (!m_failure.isEmpty())
        emit message(name() + QStringLiteral(": writing again"));
    m_failure.clear();
    schedule();
}

void InfluxWriter::refusedBatch(const HttpAnswer& answer)
{
    const QString errorText = serverErrorText(answer.body);
    {
        std::lock_guard lock(m_mutex);
        // Example: 10 lines in flight and "partial write: … dropped=3" count 7 written and 3
        // refused; any other refusal counts all 10 as refused.
        const qsizetype refused = refusedLines(QString::fromUtf8(answer.body), m_inFlightLines);
        m_written += m_inFlightLines - refused;
        m_linesRefused += refused;
        m_inFlightLines = 0;
    }
    m_refused.store(true);
    emit message(name() + QStringLiteral(" refused the lines: ") + answer.statusText +
                 (errorText.isEmpty() ? QString() : QStringLiteral(": ") + errorText));
    // The queued lines stay in the queue, and endText() counts them as not written.
    stop();
}

void InfluxWriter::failedTry(const HttpFailure& failure)
{
    QString reason = failure.reason;
    // When the server answered (status not 0), its status and error text replace the step's
    // reason.
    if (failure.answer.status != 0) {
        const QString errorText = serverErrorText(failure.answer.body);
        reason = errorText.isEmpty() ? failure.answer.statusText
                                     : failure.answer.statusText + QStringLiteral(": ") + errorText;
    }
    // A reason that repeats on every retry gives one message, not one per try.
    if (reason != m_failure)
        emit message(name() + QStringLiteral(": ") + reason + QStringLiteral("; trying again"));
    m_failure = reason;
}

void InfluxWriter::sayDropped()
{
    const qint64 dropped = m_dropped.load();
    // m_droppedSaid is the total already told. Example: 50 told and 80 dropped now says 30 lines
    // (80 in all).
    if (dropped == m_droppedSaid)
        return;
    emit message(QStringLiteral("%1: %2 lines dropped, the oldest first, while the queue of %3 was full (%4 in all)")
                     .arg(name())
                     .arg(dropped - m_droppedSaid)
                     .arg(m_settings.maxLines)
                     .arg(dropped));
    m_droppedSaid = dropped;
}

QString InfluxWriter::endText() const
{
    const qsizetype left = linesWaiting();
    // A run with nothing refused, dropped or left says nothing.
    if (!m_refused.load() && left == 0 && m_dropped.load() == 0)
        return {};
    QString text = QStringLiteral("%1: %2 lines written").arg(name()).arg(m_written.load());
    if (m_linesRefused > 0)
        text += QStringLiteral(", %1 refused").arg(m_linesRefused.load());
    if (m_dropped.load() > 0)
        text += QStringLiteral(", %1 dropped").arg(m_dropped.load());
    if (left > 0)
        text += QStringLiteral(", %1 not written").arg(left);
    return text;
}

} // namespace tavrik
