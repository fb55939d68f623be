/*
 * Checks the --influx-url text, builds the write target from it, and picks the Authorization
 * header from the credentials given. parseInfluxTarget refuses credentials before any message
 * quotes the URL. It then checks the scheme and host, tells the version apart by the path's
 * ending, and requires that version's query items. Last it forces precision=s. Each failure
 * returns at once with problem set and writeUrl left empty.
 */
#include "InfluxTarget.h"

#include <QUrlQuery>

namespace tavrik {

InfluxTarget parseInfluxTarget(const QString& url)
{
    InfluxTarget target;
    // In StrictMode, malformed text makes the URL invalid rather than being corrected, and the
    // isValid check below then rejects it.
    const QUrl parsed(url, QUrl::StrictMode);
    // Never quote a URL that may hold a password.
    if (!parsed.userInfo().isEmpty()) {
        target.problem = QStringLiteral("--influx-url cannot hold a user or password: put them in INFLUX_USERNAME and "
                                        "INFLUX_PASSWORD, or a token in INFLUX_TOKEN.");
        return target;
    }
    QUrlQuery query(parsed);
    if (query.hasQueryItem(QStringLiteral("u")) || query.hasQueryItem(QStringLiteral("p"))) {
        target.problem = QStringLiteral("--influx-url cannot hold a user or password (u, p): put them in "
                                        "INFLUX_USERNAME and INFLUX_PASSWORD.");
        return target;
    }
    // shown is only taken after the credential checks, so every message below quotes a URL that
    // holds none.
    const QString shown = parsed.toDisplayString();
    const QString scheme = parsed.scheme();
    if (!parsed.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")) ||
        parsed.host().isEmpty()) {
        target.problem = QStringLiteral("--influx-url %1 is not an http:// or https:// URL.").arg(shown);
        return target;
    }
    const QString path = parsed.path();
    // An item given without a value, such as "db=", counts as missing.
    const auto has = [&query](const char* item) { return !query.queryItemValue(QLatin1String(item)).isEmpty(); };
    // The v2 ending is tested first, because a path ending in /api/v2/write also ends in /write.
    if (path.endsWith(QLatin1String("/api/v2/write"))) {
        target.version = InfluxTarget::Version::V2;
        // Either org or orgID satisfies the organisation; bucket is always required.
        if (!(has("org") || has("orgID")) || !has("bucket")) {
            target.problem = QStringLiteral("--influx-url %1 needs org=ORG and bucket=BUCKET.").arg(shown);
            return target;
        }
    } else if (path.endsWith(QLatin1String("/write"))) {
        if (!has("db")) {
            target.problem = QStringLiteral("--influx-url %1 needs db=NAME.").arg(shown);
            return target;
        }
    } else {
        target.problem = QStringLiteral("--influx-url %1 is neither http://HOST:8086/write?db=NAME (InfluxDB 1) nor "
                                        "http://HOST:8086/api/v2/write?org=ORG&bucket=BUCKET (InfluxDB 2).")
                             .arg(shown);
        return target;
    }
    // The lines carry their timestamps in seconds.
    query.removeAllQueryItems(QStringLiteral("precision"));
    // Removing any earlier item first leaves exactly one precision item, so a URL given with
    // precision=ns is posted with precision=s.
    query.addQueryItem(QStringLiteral("precision"), QStringLiteral("s"));
    target.writeUrl = parsed;
    target.writeUrl.setQuery(query);
    target.shown = shown;
    return target;
}

InfluxCredentials influxCredentials(const InfluxTarget& target, const QString& userName, const QString& password,
                                    const QString& token)
{
    InfluxCredentials credentials;
    // A username takes precedence over a token. An empty password still gives "user:" before the
    // Base64 encoding.
    if (!userName.isEmpty())
        credentials.authorization = "Basic " + (userName + QLatin1Char(':') + password).toUtf8().toBase64();
    else if (!token.isEmpty())
        credentials.authorization = "Token " + token.toUtf8();
    else if (target.version == InfluxTarget::Version::V2)
        credentials.problem = QStringLiteral("InfluxDB 2 needs a token: put it in INFLUX_TOKEN.");
    // For InfluxDB 1 without any credentials, both authorization and problem stay empty.
    return credentials;
}

} // namespace tavrik
