#include "net/HttpStep.h"

#include "../QtPrinters.h"
#include "PeerSocket.h"
#include "StandInHttp.h"

#include <QDateTime>
#include <QLocale>

#include <gtest/gtest.h>

using namespace tavrik;
using namespace tavrik::testing;

namespace {

// A step with every outcome kept.
struct Step
{
    explicit Step(const HttpStep::Policy& policy) : step(policy)
    {
        QObject::connect(&step, &HttpStep::answered, [this](const HttpAnswer& a) { done.push_back(a); });
        QObject::connect(&step, &HttpStep::refused, [this](const HttpAnswer& a) { refusals.push_back(a); });
        QObject::connect(&step, &HttpStep::failedTry, [this](const HttpFailure& f) { failures.push_back(f); });
        QObject::connect(&step, &HttpStep::gaveUp, [this](const HttpFailure& f) { gaveUp.push_back(f); });
    }
    bool ended() const { return !done.empty() || !refusals.empty() || !gaveUp.empty(); }

    HttpStep step;
    std::vector<HttpAnswer> done;
    std::vector<HttpAnswer> refusals;
    std::vector<HttpFailure> failures;
    std::vector<HttpFailure> gaveUp;
};

// Waits of seconds take a tenth of a millisecond.
HttpStep::Policy shortWaits()
{
    HttpStep::Policy policy;
    policy.waitScale = 0.0001;
    policy.timeoutMs = 2000;
    return policy;
}

QByteArray httpDate(const QDateTime& when)
{
    return QLocale::c().toString(when.toUTC(), QStringLiteral("ddd, dd MMM yyyy HH:mm:ss 'GMT'")).toLatin1();
}

} // namespace

// What each kind of answer comes to: done, refused with the server's text, or tried again (the
// second answer is then a 200).
TEST(HttpStepTest, SortsAnswersIntoDoneRefusedAndTriedAgain)
{
    StandInHttp::Answer drop;
    drop.drop = true;
    const struct
    {
        const char* name;
        StandInHttp::Answer answer;
        const char* outcome;
    } cases[] = {
        {"201", {201, "Created"}, "done"},
        {"302", {302, "Found", {}, "Location: /elsewhere\r\n"}, "refused"},
        {"404", {404, "Not Found", "no such page"}, "refused"},
        {"408", {408, "Request Timeout"}, "again"},
        {"429", {429, "Too Many Requests"}, "again"},
        {"503", {503, "Service Unavailable"}, "again"},
        {"dropped", drop, "again"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StandInHttp http;
        http.answer(c.answer);
        // Qt itself sends a request again once when its connection drops before any answer.
        if (c.answer.drop)
            http.answer(c.answer);
        http.answer({200, "OK", "fine"});
        Step s(shortWaits());
        QNetworkRequest request(QUrl(http.url() + "/write"));
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("text/plain"));
        s.step.post(request, "m v=1 1\n");
        ASSERT_TRUE(waitFor([&] { return s.ended(); }));
        const std::string outcome = !s.refusals.empty() ? "refused" : s.failures.empty() ? "done" : "again";
        EXPECT_EQ(outcome, c.outcome);
        if (outcome == "refused") {
            EXPECT_EQ(s.refusals[0].status, c.answer.status);
            EXPECT_EQ(s.refusals[0].body, c.answer.body);
        }
        if (outcome == "again") {
            ASSERT_EQ(s.done.size(), 1u);
            EXPECT_EQ(s.done[0].body, "fine");
            // The same request is sent again.
            ASSERT_GE(http.requests().size(), 2u);
            EXPECT_EQ(http.requests().back().body, "m v=1 1\n");
        }
    }
}

// An answer longer than the cap is cut there and its connection closed, whether it says its
// length or is an endless chunked stream; one that dribbles in is a lost connection once the
// deadline has passed, whatever bytes keep it from the time-out.
TEST(HttpStepTest, AnAnswerIsCutAtTheCapAndAbandonedAtTheDeadline)
{
    constexpr qint64 Cap = 1 << 20;
    StandInHttp::Answer big{200, "OK", QByteArray(Cap + 100000, '[')};
    StandInHttp::Answer endless{200, "OK"};
    endless.endless = true;
    StandInHttp::Answer slow{200, "OK", QByteArray(100000, '[')};
    slow.trickleMs = 20;
    // A deadline long enough for a megabyte on a busy machine, and a short one for the dribble.
    const struct
    {
        const char* name;
        StandInHttp::Answer answer;
        int deadlineMs;
        bool cut;
    } cases[] = {{"a length over the cap", big, 60000, true},
                 {"endless chunks", endless, 60000, true},
                 {"a byte at a time", slow, 500, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StandInHttp http;
        http.answer(c.answer);
        HttpStep::Policy policy = shortWaits();
        policy.maxAnswerBytes = Cap;
        policy.deadlineMs = c.deadlineMs;
        policy.timeoutMs = 30000;
        policy.maxTries = 1;
        Step s(policy);
        s.step.get(QNetworkRequest(QUrl(http.url() + "/api/telemetry/")));
        ASSERT_TRUE(waitFor([&] { return s.ended(); }, 3 * WaitMs));
        if (c.cut) {
            ASSERT_EQ(s.done.size(), 1u) << (s.gaveUp.empty() ? std::string() : s.gaveUp[0].reason.toStdString());
            EXPECT_TRUE(s.done[0].cut);
            EXPECT_EQ(s.done[0].body.size(), Cap);
            EXPECT_EQ(s.done[0].status, 200);
        } else {
            ASSERT_EQ(s.gaveUp.size(), 1u);
            EXPECT_EQ(s.gaveUp[0].kind, HttpFailure::Kind::Lost);
            EXPECT_EQ(s.gaveUp[0].reason, "no whole answer within 1 s");
        }
        EXPECT_FALSE(s.step.busy());
    }
}

// A 429 waits as long as Retry-After asks (seconds or an HTTP date), never less than the doubling
// wait and never more than the longest wait; answers of 429 end after a number of tries, so a
// server that says "Retry-After: 0" cannot make a flood of requests.
TEST(HttpStepTest, Throttling)
{
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const struct
    {
        QByteArray retryAfter;     // empty: none
        qint64 askedMin, askedMax; // -1: nothing asked
        qint64 waitMin, waitMax;
    } cases[] = {
        {"0", 0, 0, 1000, 1000},
        {"-30", 0, 0, 1000, 1000},
        {"7", 7, 7, 7000, 7000},
        {httpDate(now.addSecs(30)), 28, 30, 28000, 30000},
        {httpDate(now.addSecs(-300)), 0, 0, 1000, 1000},
        {httpDate(now.addSecs(7200)), 7198, 7200, 600000, 600000},
        {"soon", -1, -1, 60000, 60000},
        {"", -1, -1, 60000, 60000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.retryAfter.toStdString());
        StandInHttp http;
        http.answer(
            {429, "Too Many Requests", {}, c.retryAfter.isEmpty() ? "" : "Retry-After: " + c.retryAfter + "\r\n"});
        http.answer({200, "OK"});
        HttpStep::Policy policy = shortWaits();
        policy.defaultRetryAfterMs = 60000;
        Step s(policy);
        s.step.get(QNetworkRequest(QUrl(http.url())));
        ASSERT_TRUE(waitFor([&] { return s.ended(); }));
        ASSERT_EQ(s.failures.size(), 1u);
        const HttpFailure& failure = s.failures[0];
        EXPECT_EQ(failure.kind, HttpFailure::Kind::Throttled);
        EXPECT_GE(failure.retryAfterSeconds.value_or(-1), c.askedMin);
        EXPECT_LE(failure.retryAfterSeconds.value_or(-1), c.askedMax);
        EXPECT_GE(failure.waitMs, c.waitMin);
        EXPECT_LE(failure.waitMs, c.waitMax);
        EXPECT_EQ(s.done.size(), 1u);
    }

    // "Retry-After: 0" for ever: the waits grow, and the step gives up after its tries.
    StandInHttp http;
    for (int i = 0; i < 20; ++i)
        http.answer({429, "Too Many Requests", {}, "Retry-After: 0\r\n"});
    HttpStep::Policy policy = shortWaits();
    policy.maxThrottledTries = 5;
    Step s(policy);
    s.step.get(QNetworkRequest(QUrl(http.url())));
    ASSERT_TRUE(waitFor([&] { return s.ended(); }));
    ASSERT_EQ(s.gaveUp.size(), 1u);
    EXPECT_EQ(s.gaveUp[0].tries, 5);
    EXPECT_EQ(http.requests().size(), 5u);
    ASSERT_EQ(s.failures.size(), 4u);
    for (size_t i = 0; i < s.failures.size(); ++i)
        EXPECT_EQ(s.failures[i].waitMs, 1000 << i);
}
