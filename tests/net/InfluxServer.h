#pragma once

#include "PeerSocket.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QUrlQuery>

namespace tavrik::testing {

// Two different TCP ports on 127.0.0.1, free at least when this returns. Both probes listen at
// once: a port let go by the first could otherwise come back as the second.
inline std::pair<quint16, quint16> freeLoopbackPorts()
{
    QTcpServer first;
    QTcpServer second;
    first.listen(QHostAddress(QHostAddress::LocalHost), 0);
    second.listen(QHostAddress(QHostAddress::LocalHost), 0);
    return {first.serverPort(), second.serverPort()};
}

// A real InfluxDB 1 server (influxd), on free loopback ports with its data in a temporary folder,
// that the test starts, stops and starts again. The process is killed when the object goes.
class InfluxServer
{
public:
    static constexpr const char* Database = "tavrik";

    ~InfluxServer() { stop(); }

    // Writes the configuration (first time only), starts influxd and waits for its /ping; on the
    // first start also creates the database. Returns what went wrong, or an empty text.
    QString start()
    {
        const QString influxd = QStandardPaths::findExecutable(QStringLiteral("influxd"));
        if (influxd.isEmpty())
            return QStringLiteral("influxd is not installed (Debian package influxdb)");
        if (!m_dir.isValid())
            return QStringLiteral("no temporary folder");
        if (m_port != 0)
            return run(influxd, false);
        // Another program may take a chosen port before influxd binds it: then new ones are
        // chosen. A restart keeps its port, as the program under test writes to it.
        QString problem;
        for (int attempt = 0; attempt < 3; ++attempt) {
            const auto [httpPort, rpcPort] = freeLoopbackPorts();
            m_port = httpPort;
            if (!writeConfiguration(rpcPort))
                return QStringLiteral("cannot write the configuration");
            problem = run(influxd, true);
            if (!problem.contains(QLatin1String("address already in use")))
                break;
        }
        return problem;
    }

    // Ends the server, the way a service manager stops it.
    void stop()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.terminate();
        if (!m_process.waitForFinished(3 * WaitMs)) {
            m_process.kill();
            m_process.waitForFinished(WaitMs);
        }
    }

    quint16 port() const { return m_port; }
    QString writeUrl() const { return QStringLiteral("http://127.0.0.1:%1/write?db=%2").arg(m_port).arg(Database); }

    // The rows of the first series of an InfluxQL query, times in seconds; empty on failure.
    QJsonArray query(const QString& text)
    {
        QUrlQuery items;
        items.addQueryItem(QStringLiteral("db"), QLatin1String(Database));
        items.addQueryItem(QStringLiteral("epoch"), QStringLiteral("s"));
        items.addQueryItem(QStringLiteral("q"), text);
        const auto [status, body] = get("/query?" + items.toString(QUrl::FullyEncoded).toUtf8(), true);
        if (status != 200)
            return {};
        const QJsonObject result = QJsonDocument::fromJson(body).object()["results"].toArray()[0].toObject();
        if (result.contains("error"))
            return {};
        // CREATE and the like answer with no series.
        const QJsonArray series = result["series"].toArray();
        return series.isEmpty() ? QJsonArray{QJsonArray{}} : series[0].toObject()["values"].toArray();
    }

    // The number of points of the measurement, -1 when the query fails.
    qint64 count(const QString& where = QString())
    {
        const QJsonArray rows = query(QStringLiteral("SELECT count(batt_voltage) FROM tavrik1") +
                                      (where.isEmpty() ? "" : " WHERE " + where));
        if (rows.isEmpty())
            return -1;
        const QJsonArray row = rows[0].toArray();
        return row.isEmpty() ? 0 : row[1].toInteger();
    }

private:
    bool writeConfiguration(quint16 rpcPort)
    {
        QFile config(m_dir.filePath(QStringLiteral("influxdb.conf")));
        return config.open(QIODevice::WriteOnly) &&
               config.write(QStringLiteral("reporting-disabled = true\n"
                                           "bind-address = \"127.0.0.1:%1\"\n"
                                           "[meta]\n  dir = \"%2/meta\"\n"
                                           "[data]\n  dir = \"%2/data\"\n  wal-dir = \"%2/wal\"\n"
                                           "  query-log-enabled = false\n"
                                           "[monitor]\n  store-enabled = false\n"
                                           "[subscriber]\n  enabled = false\n"
                                           "[continuous_queries]\n  enabled = false\n"
                                           "[http]\n  bind-address = \"127.0.0.1:%3\"\n  log-enabled = false\n"
                                           "[logging]\n  level = \"warn\"\n")
                                .arg(rpcPort)
                                .arg(m_dir.path())
                                .arg(m_port)
                                .toUtf8()) > 0;
    }

    QString run(const QString& influxd, bool first)
    {
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        m_process.start(influxd, {QStringLiteral("-config"), m_dir.filePath(QStringLiteral("influxdb.conf"))});
        if (!m_process.waitForStarted(WaitMs))
            return QStringLiteral("influxd did not start: ") + m_process.errorString();
        const bool up = waitFor(
            [this] { return get("/ping").first == 204 || m_process.state() == QProcess::NotRunning; }, 6 * WaitMs);
        if (!up || m_process.state() == QProcess::NotRunning) {
            stop();
            return QStringLiteral("influxd did not answer /ping: ") + QString::fromUtf8(m_process.readAll());
        }
        if (first && query(QStringLiteral("CREATE DATABASE ") + Database).isEmpty())
            return QStringLiteral("could not create the database");
        return {};
    }

    std::pair<int, QByteArray> get(const QByteArray& pathAndQuery, bool post = false)
    {
        QNetworkRequest request(QUrl::fromEncoded("http://127.0.0.1:" + QByteArray::number(m_port) + pathAndQuery));
        request.setTransferTimeout(WaitMs);
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/x-www-form-urlencoded"));
        QNetworkReply* reply = post ? m_network.post(request, QByteArray()) : m_network.get(request);
        waitFor([reply] { return reply->isFinished(); }, 2 * WaitMs);
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        const QByteArray body = reply->readAll();
        reply->deleteLater();
        return {status, body};
    }

    QTemporaryDir m_dir;
    quint16 m_port = 0;
    QProcess m_process;
    QNetworkAccessManager m_network;
};

} // namespace tavrik::testing
