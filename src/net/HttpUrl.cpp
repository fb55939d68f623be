/*
 * Decides where requests may go: how a URL is shown, whether it may carry secrets, and whether two
 * URLs share an origin.
 */
#include "HttpUrl.h"

#include <QHostAddress>

namespace tavrik {

namespace {

int defaultPort(const QUrl& url)
{
    // Any scheme other than https counts as port 80.
    return url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0 ? 443 : 80;
}

} // namespace

QString shownUrl(const QUrl& url)
{
    return url.toDisplayString(QUrl::RemoveUserInfo);
}

bool isPrivateUrl(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("https"))
        return true;
    if (scheme != QLatin1String("http"))
        return false;
    const QString host = url.host();
    // A host name other than localhost is no address, so it does not count as loopback.
    return host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0 || QHostAddress(host).isLoopback();
}

bool sameOrigin(const QUrl& a, const QUrl& b)
{
    return a.scheme().compare(b.scheme(), Qt::CaseInsensitive) == 0 &&
           a.host().compare(b.host(), Qt::CaseInsensitive) == 0 && a.port(defaultPort(a)) == b.port(defaultPort(b));
}

} // namespace tavrik
