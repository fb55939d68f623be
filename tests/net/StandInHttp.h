#pragma once

#include "PeerSocket.h"

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <deque>
#include <map>
#include <memory>
#include <vector>

namespace tavrik::testing {

// An HTTP server on a loopback port (a free one, or one held until now) that keeps every request it gets and
// answers each with the next of the answers it was given, 204 once they are used up. An answer may
// bring header lines of its own, drop the connection instead, never come, send its body a byte at a
// time, or send a chunked body that never ends.
class StandInHttp
{
public:
    struct Request
    {
        QByteArray method;
        QUrl url;                                 // path and query
        std::map<QByteArray, QByteArray> headers; // names in lower case
        QByteArray body;
    };
    struct Answer
    {
        int status = 204;
        QByteArray reason = "No Content";
        QByteArray body;
        QByteArray headers;   // further header lines, each ending in CR LF
        bool drop = false;    // close the connection without an answer
        bool silent = false;  // keep the connection and never answer
        bool endless = false; // a chunked body that never ends
        int trickleMs = 0;    // the body one byte at a time, one every trickleMs

        Answer() = default;
        Answer(int status, QByteArray reason, QByteArray body = {}, QByteArray headers = {})
            : status(status), reason(std::move(reason)), body(std::move(body)), headers(std::move(headers))
        {
        }
    };

    StandInHttp()
    {
        m_server.listen(QHostAddress(QHostAddress::LocalHost), 0);
        serve();
    }
    // Serves on a port held until now, where connections were refused.
    explicit StandInHttp(HeldPort& port)
    {
        port.listen(m_server);
        serve();
    }

    quint16 port() const { return m_server.serverPort(); }
    QString url() const { return QStringLiteral("http://127.0.0.1:%1").arg(port()); }
    void answer(const Answer& answer) { m_answers.push_back(answer); }
    const std::vector<Request>& requests() const { return m_requests; }

private:
    void serve()
    {
        QObject::connect(&m_server, &QTcpServer::newConnection, [this] {
            while (QTcpSocket* socket = m_server.nextPendingConnection()) {
                auto& buffer = m_buffers.emplace_back(std::make_unique<QByteArray>());
                QObject::connect(socket, &QTcpSocket::readyRead,
                                 [this, socket, data = buffer.get()] { take(*socket, *data); });
            }
        });
    }

    void take(QTcpSocket& socket, QByteArray& data)
    {
        data += socket.readAll();
        for (;;) {
            const qsizetype headEnd = data.indexOf("\r\n\r\n");
            if (headEnd < 0)
                return;
            Request request;
            const QList<QByteArray> lines = data.left(headEnd).split('\n');
            const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
            request.method = first.value(0);
            request.url = QUrl::fromEncoded(first.value(1));
            for (qsizetype i = 1; i < lines.size(); ++i) {
                const qsizetype colon = lines[i].indexOf(':');
                if (colon > 0)
                    request.headers[lines[i].left(colon).trimmed().toLower()] = lines[i].mid(colon + 1).trimmed();
            }
            const qsizetype length = request.headers["content-length"].toLongLong();
            if (data.size() < headEnd + 4 + length)
                return;
            request.body = data.mid(headEnd + 4, length);
            data.remove(0, headEnd + 4 + length);
            m_requests.push_back(request);

            Answer answer;
            if (!m_answers.empty()) {
                answer = m_answers.front();
                m_answers.pop_front();
            }
            if (answer.drop) {
                data.clear();
                socket.abort();
                return;
            }
            if (answer.silent)
                continue;
            const QByteArray head = "HTTP/1.1 " + QByteArray::number(answer.status) + ' ' + answer.reason +
                                    "\r\nContent-Type: application/json\r\n" + answer.headers;
            if (answer.endless) {
                socket.write(head + "Transfer-Encoding: chunked\r\n\r\n");
                feed(
                    socket, [](QTcpSocket& to) { to.write("10000\r\n" + QByteArray(0x10000, '[') + "\r\n"); }, 1);
            } else if (answer.trickleMs > 0) {
                socket.write(head + "Content-Length: " + QByteArray::number(answer.body.size()) + "\r\n\r\n");
                feed(
                    socket,
                    [body = answer.body, at = std::make_shared<qsizetype>(0)](QTcpSocket& to) {
                        if (*at < body.size())
                            to.write(body.sliced((*at)++, 1));
                    },
                    answer.trickleMs);
            } else {
                socket.write(head + "Content-Length: " + QByteArray::number(answer.body.size()) + "\r\n\r\n" +
                             answer.body);
            }
        }
    }

    // Calls write every intervalMs while the connection lasts and what it wrote before has gone out.
    template <typename Write> static void feed(QTcpSocket& socket, Write write, int intervalMs)
    {
        auto* timer = new QTimer(&socket);
        QObject::connect(timer, &QTimer::timeout, &socket, [&socket, write] {
            if (socket.state() == QAbstractSocket::ConnectedState && socket.bytesToWrite() < 0x40000)
                write(socket);
        });
        // Never 0: a timer due at every turn of the event loop can starve the client's own events.
        timer->start(std::max(intervalMs, 1));
    }

    QTcpServer m_server;
    std::vector<std::unique_ptr<QByteArray>> m_buffers;
    std::deque<Answer> m_answers;
    std::vector<Request> m_requests;
};

} // namespace tavrik::testing
