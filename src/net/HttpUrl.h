#pragma once

#include <QString>
#include <QUrl>

namespace tavrik {

// The rules about where this program's HTTP requests may go, shared by every client.

// url as messages show it, without a user name or password.
QString shownUrl(const QUrl& url);

// True for https, and for plain http to a loopback address (localhost, 127.0.0.0/8, ::1): what a
// request carrying a token or the station's position may use, since only these never cross the
// network unencrypted.
bool isPrivateUrl(const QUrl& url);

// True when a and b have the same scheme, host and port (80 or 443 when none is written): a token
// sent to one may go to the other.
bool sameOrigin(const QUrl& a, const QUrl& b);

} // namespace tavrik
