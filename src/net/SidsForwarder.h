#pragma once

#include "HttpStep.h"
#include "SidsForm.h"
#include "archive/Archive.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>
#include <QSet>
#include <QTimer>

#include <deque>
#include <functional>
#include <optional>

namespace tavrik {

// Forwards live frames to a telemetry server in the SiDS form (see sidsForm()): one POST per frame,
// one at a time, oldest first. A frame whose bytes came shortly before is forwarded once only.
//
// Frames wait in a queue: in the archive's table sids_queue when an archive is given, so that they
// survive a restart and are sent by the next run, else in memory (at most maxInMemory, the oldest
// dropped first). Answers (see HttpStep): 2xx takes the frame off the queue. A 5xx, 408, 429, a
// timeout, a refused or lost connection keeps it and tries again after waits that double from
// firstRetryMs to maxRetryMs (or as long as a 429's Retry-After asks, up to maxRetryMs); message() says so when the
// reason changes, and again when forwarding works again. Any other answer is a refusal of that frame: message() quotes
// the server's text (one line, at most 300 characters, control characters replaced) and the frame is dropped. Redirects
// are not followed: they are refusals too.
//
// Several runs may forward into one archive's queue: one of them at a time holds it and sends what
// every run queued (the others take it over when it ends, or holdStaleMs after its run died). A
// frame that another run queued or sent within the last hour is not queued again.
// While another program holds the archive's write lock, frames wait in memory (at most
// maxInMemory) and the forwarder holding the queue sends them from there; they and the answers
// go into the archive once it is free. message() says when it waits and when it is free again.
// A frame is marked in the queue while its request is out: when a run ends before the server
// answers (or after a connection lost mid-request), the frame is not sent again by the next run,
// since the server may have it; endText() and the next run say so.
//
// With dryRun nothing is queued or sent: print gets each request, "POST URL" and the form body,
// as two lines.
class SidsForwarder : public QObject
{
    Q_OBJECT

public:
    static constexpr qsizetype MaxInMemory = 100000;
    static constexpr int RecentFrames = 1024; // how many frames are remembered for "once only"

    // archive: nullptr keeps the queue in memory.
    SidsForwarder(SidsSettings settings, Archive* archive, std::function<void(const QByteArray&)> print,
                  QObject* parent = nullptr);
    ~SidsForwarder() override;

    // Makes the archive's queue when it has none and starts sending what it holds. False, with
    // error(), when the archive cannot be written.
    bool start();
    // Queues frame, received at receivedMs (milliseconds since 1970, UTC), and sends it when its
    // turn comes.
    void forward(QByteArrayView frame, qint64 receivedMs);
    // Goes on sending what is queued for at most graceMs, or until a request fails, then stops:
    // what is still queued stays there. Runs an event loop.
    void finish(int graceMs);

    // Frames accepted, refused, and still queued.
    qint64 sent() const { return m_sent; }
    qint64 refused() const { return m_refused; }
    qint64 waiting();
    // False once the archive's queue could not be read or written; error() says why.
    bool ok() const { return m_ok; }
    const QString& error() const { return m_error; }
    // What a run says at its end: how many frames were left unsent and where they are, or an
    // empty text when every frame went out.
    QString endText();

signals:
    void message(const QString& text);
    // Nothing more is sent for now: the queue is empty, or its first frame waits to be tried again.
    void settled();

private:
    struct Request
    {
        qint64 id; // the archive's row, or 0 in memory
        QByteArray body;
        QByteArray frame; // with an archive
    };
    std::optional<Request> front();
    void dropFront(const Request& request);
    bool writable();
    bool store();
    void holdQueue();
    void pump();
    void accepted();
    void refusedFrame(const HttpAnswer& answer);
    void failedTry(const HttpFailure& failure);
    bool fail();
    QString name() const;

    SidsSettings m_settings;
    Archive* m_archive;
    std::function<void(const QByteArray&)> m_print;
    HttpStep m_step;
    Request m_inFlight;
    bool m_lastMaybeTaken = false; // the last failed try may have reached the server
    QString m_owner;               // this forwarder's name in the archive's sids_owner
    QTimer m_holdTimer;
    bool m_holds = false; // this forwarder holds the archive's queue
    bool m_saidNotHeld = false;
    qint64 m_unanswered = 0; // frames left marked sent when the run stopped
    QString m_failure;       // why the last request failed; empty while forwarding works
    std::deque<QByteArray> m_memory;
    Archive::RequestChanges m_changes; // with an archive: what waits for it to be free
    QTimer m_busyTimer;
    QElapsedTimer m_busySince; // while the archive is busy
    bool m_saidBusy = false;
    bool m_unansweredInMemory = false; // the frame left unanswered was never queued
    qint64 m_lost = 0;                 // frames the archive stayed too busy to take at the end
    std::deque<QByteArray> m_recentOrder;
    QSet<QByteArray> m_recent;
    qint64 m_sent = 0;
    qint64 m_refused = 0;
    qint64 m_dropped = 0;
    bool m_started = false;
    bool m_ok = true;
    QString m_error;
};

} // namespace tavrik
