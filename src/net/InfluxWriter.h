#pragma once

#include "HttpStep.h"
#include "output/InfluxTarget.h"

#include <QByteArray>
#include <QObject>
#include <QTimer>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>

namespace tavrik {

// Writes InfluxDB line protocol to an InfluxDB write endpoint over HTTP: lines are queued as they
// come and posted in batches of at most 5000 lines and 5 MB, one request at a time, in the order
// they came. A line waits at most gatherMs for others to share its request.
//
// Answers (see HttpStep): 2xx is success. Any other 3xx or 4xx but 408 and 429 is a refusal:
// message() quotes the server's error text, the writer stops, drops what is queued and refuses
// further lines. A 5xx, 408, 429, a timeout, a refused or lost connection is tried again with the
// same batch, after waits that double from firstRetryMs to maxRetryMs (or as long as a 429's
// Retry-After asks, up to maxRetryMs); message() says so when the reason changes, and again when
// writing works again. Meanwhile lines queue up to maxLines (queued and in flight):
// with WhenFull::DropOldest the oldest are dropped and counted (message() every dropReportMs),
// with WhenFull::Wait add() waits for room. The credentials go in the Authorization header only.
//
// Lives on the thread of an event loop; add() and endInput() may be called from any thread.
class InfluxWriter : public QObject
{
    Q_OBJECT

public:
    enum class WhenFull { DropOldest, Wait };
    struct Settings
    {
        InfluxTarget target;
        QByteArray authorization; // the Authorization header's value, or empty
        WhenFull whenFull = WhenFull::DropOldest;
        qsizetype maxLines = 100000;
        qsizetype batchLines = 5000;
        qsizetype batchBytes = 5000000;
        int gatherMs = 100;
        int firstRetryMs = 500;
        int maxRetryMs = 16000;
        int timeoutMs = 10000;   // no byte of an answer for this long: a lost connection
        int deadlineMs = 120000; // no whole answer within this long: a lost connection
        int dropReportMs = 10000;
    };

    explicit InfluxWriter(Settings settings, QObject* parent = nullptr);
    ~InfluxWriter() override;

    // Queues whole lines, each ending in LF. Returns false, and queues nothing, once the writer has
    // stopped.
    bool add(QByteArrayView lines);
    // No more lines come: finished() follows when every line is written or the writer stops.
    void endInput();
    // Stops at once: nothing more is sent.
    void stop();

    qint64 linesWritten() const { return m_written.load(); }
    qint64 linesDropped() const { return m_dropped.load(); }
    // Lines the server refused (of a partial write, only those it did not store).
    qint64 linesRefused() const { return m_linesRefused.load(); }
    // Lines queued or in flight.
    qsizetype linesWaiting() const;
    // True once the server refused a batch.
    bool refused() const { return m_refused.load(); }
    // "InfluxDB at URL", the start of every message.
    QString name() const;
    // What a run says at its end: lines written, refused, dropped and left, or empty when all was
    // written.
    QString endText() const;

signals:
    void message(const QString& text);
    void finished();

private:
    void wake();
    void schedule();
    void send();
    void post();
    void sayDropped();
    qsizetype waitingLocked() const { return static_cast<qsizetype>(m_queue.size()) + m_inFlightLines; }
    // What the step reports of a batch.
    void written();
    void refusedBatch(const HttpAnswer& answer);
    void failedTry(const HttpFailure& failure);

    Settings m_settings;
    HttpStep m_step;
    QTimer m_gatherTimer;
    QTimer m_dropTimer;
    QString m_failure; // why the last request failed; empty while writing works

    mutable std::mutex m_mutex;
    std::condition_variable m_roomMade;
    std::deque<QByteArray> m_queue; // one line each
    qsizetype m_queuedBytes = 0;
    QByteArray m_body; // the batch in flight
    qsizetype m_inFlightLines = 0;
    bool m_stopped = false;

    std::atomic<bool> m_wakePending{false};
    std::atomic<bool> m_inputEnded{false};
    std::atomic<bool> m_refused{false};
    std::atomic<qint64> m_written{0};
    std::atomic<qint64> m_dropped{0};
    std::atomic<qint64> m_linesRefused{0};
    qint64 m_droppedSaid = 0;
    bool m_finishedSaid = false;
};

} // namespace tavrik
