#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

namespace tavrik {

// Where --influx-url writes: the write endpoint of InfluxDB 1.x (http://HOST:8086/write?db=NAME)
// or 2.x (http://HOST:8086/api/v2/write?org=ORG&bucket=BUCKET), with precision=s set.
struct InfluxTarget
{
    enum class Version { V1, V2 };

    Version version = Version::V1;
    QUrl writeUrl; // the URL to post to, precision=s included
    QString shown; // the URL as messages show it
    QString problem;
};

// Reads the URL of --influx-url. An http or https URL whose path ends in /write with a db, or in
// /api/v2/write with an org (or orgID) and a bucket. Credentials are refused: a user or password
// in the URL and the u and p query items would stand on the command line, so problem asks for the
// environment variables instead, and neither it nor shown ever quotes them.
InfluxTarget parseInfluxTarget(const QString& url);

// The Authorization header for the target from the environment variables INFLUX_USERNAME and
// INFLUX_PASSWORD (HTTP Basic) or INFLUX_TOKEN ("Token ..."), the username first; empty when none
// is set. InfluxDB 2 needs a token: without one, problem says so.
struct InfluxCredentials
{
    QByteArray authorization;
    QString problem;
};
InfluxCredentials influxCredentials(const InfluxTarget& target, const QString& userName, const QString& password,
                                    const QString& token);

} // namespace tavrik
