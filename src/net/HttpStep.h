#pragma once

#include <QByteArray>
#include <QList>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QObject>
#include <QSet>
#include <QString>
#include <QTimer>
#include <QUrl>

#include <optional>

namespace tavrik {

// What a server answered to one try of a request.
struct HttpAnswer
{
    int status = 0;     // 0: no answer came
    QString statusText; // "500 Internal Server Error", the reason phrase made fit for a message
    QByteArray body;    // at most HttpStep::Policy::maxAnswerBytes of it
    bool cut = false;   // the body went on past maxAnswerBytes: the rest was not read
    QList<QNetworkReply::RawHeaderPair> headers;

    QByteArray header(QByteArrayView name) const;
};

// A try that failed, and the wait before the next one.
struct HttpFailure
{
    enum class Kind {
        ServerError, // 5xx or 408: the server is down, busy or slow
        Throttled,   // 429
        Lost,        // no answer: refused or dropped connection, no byte within the time-out, or the
                     // whole answer not within the deadline
        Hopeless,    // no answer, and none will come by asking again (TLS, scheme, redirect loops)
    };
    Kind kind = Kind::Lost;
    HttpAnswer answer;   // status 0 unless a server answered
    QString reason;      // without an answer: "connection refused", "no whole answer within 120 s", or Qt's words
    QString errorString; // without an answer: Qt's own words, or the reason when the step gave up waiting
    int tries = 0;       // tries of this request that failed so, this one included (429s and others apart)
    qint64 waitMs = 0;   // the wait before the next try, as asked by the policy (before waitScale)
    std::optional<qint64> retryAfterSeconds; // what a 429's Retry-After asked for, 0 at least
    // The server may have taken the request: no answer came, though a connection was made.
    bool maybeTaken = false;
};

// One HTTP request carried to its end: sent, and sent again after waits while the server fails.
// Every HTTP client of the program goes through it, so the rules about answers live here once:
//
// - 2xx: answered(). 3xx (unless a redirect to the same origin is followed) and 4xx other than
//   408 and 429: refused(), with the server's text; never tried again.
// - 5xx, 408, a lost connection, no byte for timeoutMs, or the whole answer not within deadlineMs:
//   failedTry(), and the same request again after a wait that doubles from firstRetryMs up to
//   maxRetryMs.
// - 429: failedTry() and again after Retry-After (seconds, or an HTTP date; defaultRetryAfterMs
//   when it names none), never less than the doubling wait above and never more than
//   maxRetryAfterMs. A Retry-After of 0 or in the past so cannot make a flood of requests.
// - After maxTries failed tries (or maxThrottledTries answers of 429), or at once for a hopeless
//   error when giveUpWhenHopeless, gaveUp() instead, and nothing more is sent.
// - An answer is read up to maxAnswerBytes only: a longer one is cut there (HttpAnswer::cut) and its
//   connection closed, so an endless answer takes neither the memory nor the time.
//
// Redirects are followed to the same origin only when followSameOriginRedirects, else they are
// answers like any other, so that a header such as a token never goes to another server.
// The step does one request at a time; it lives on the thread of an event loop.
class HttpStep : public QObject
{
    Q_OBJECT

public:
    struct Policy
    {
        bool followSameOriginRedirects = false;
        int timeoutMs = 30000;   // no byte for this long: a lost connection
        int deadlineMs = 120000; // the whole answer within this long, or it is a lost connection
        qint64 maxAnswerBytes = 4 << 20;
        int firstRetryMs = 1000;
        int maxRetryMs = 600000;
        int defaultRetryAfterMs = 0; // a 429 without Retry-After; 0: the doubling wait
        int maxRetryAfterMs = 600000;
        int maxTries = 0;          // failed tries of one request before giving up; 0: no end
        int maxThrottledTries = 0; // 429s to one request before giving up; 0: no end
        bool giveUpWhenHopeless = false;
        double waitScale = 1.0; // every wait is multiplied by this (tests make them short)
    };

    // The policy of a client that never gives up (a live forwarder): waits doubling from
    // firstRetryMs to maxRetryMs, a 429 waiting as long as it asks up to maxRetryMs.
    static Policy endlessPolicy(int timeoutMs, int deadlineMs, int firstRetryMs, int maxRetryMs);

    explicit HttpStep(Policy policy, QObject* parent = nullptr);
    ~HttpStep() override;

    const Policy& policy() const { return m_policy; }

    // Starts a request; one of answered(), refused() or gaveUp() follows, unless cancel() comes
    // first. A request under way is cancelled.
    void get(const QNetworkRequest& request);
    void post(const QNetworkRequest& request, const QByteArray& body);
    // Stops the request under way, or the wait before its next try; nothing is emitted.
    void cancel();

    // A request is under way: out, or waiting for its next try.
    bool busy() const { return m_reply != nullptr || m_waitTimer.isActive(); }
    // A try is out and not answered yet.
    bool inFlight() const { return m_reply != nullptr; }
    // Whether this step has asked for url with get() before: pages that lead back to one asked
    // already would go round for ever.
    bool askedBefore(const QUrl& url) const;

    // Connects answered(), refused() and failedTry() to the client's handlers for them.
    template <typename Client, typename Answered, typename Refused>
    void reportTo(Client* client, Answered answered, Refused refused, void (Client::*failedTry)(const HttpFailure&))
    {
        connect(this, &HttpStep::answered, client, answered);
        connect(this, &HttpStep::refused, client, refused);
        connect(this, &HttpStep::failedTry, client, failedTry);
    }

signals:
    void answered(const HttpAnswer& answer);
    void refused(const HttpAnswer& answer);
    void failedTry(const HttpFailure& failure);
    void gaveUp(const HttpFailure& failure);

private:
    void start();
    void send();
    void takeBytes();
    void finished(QNetworkReply* reply);
    void tryAgain(HttpFailure failure);
    void dropReply();

    Policy m_policy;
    QNetworkAccessManager m_manager;
    QNetworkRequest m_request;
    QByteArray m_method;
    QByteArray m_body;
    QNetworkReply* m_reply = nullptr;
    HttpAnswer m_answer; // of the try under way
    bool m_pastDeadline = false;
    QTimer m_deadline;
    QTimer m_waitTimer;
    int m_failed = 0;    // tries of the request that failed, but for 429s
    int m_throttled = 0; // 429s to the request
    QSet<QString> m_asked;
};

// The seconds a Retry-After value asks for: a number of seconds (less than 0 counts as 0) or an
// HTTP date (RFC 9110: "Sun, 06 Nov 1994 08:49:37 GMT", or the RFC 850 and asctime forms) from now;
// nothing when it is neither.
std::optional<qint64> retryAfterSeconds(QByteArrayView value, const QDateTime& now);

} // namespace tavrik
