/*
 * Shapes what a server or the network says into short texts for messages: oneLineServerText makes
 * a reply body fit one line, and networkErrorText names a few Qt network errors in words.
 */
#include "ServerText.h"

namespace tavrik {

QString oneLineServerText(const QString& text, qsizetype maxLength)
{
    // simplified first turns each run of blanks and line breaks into one space and trims the ends,
    // then each character still unprintable becomes "?"; with maxLength 5, "hello world" gives
    // "hello…", one character longer than maxLength.
    QString line = text.simplified();
    for (QChar& c : line)
        if (!c.isPrint())
            c = QLatin1Char('?');
    if (line.size() > maxLength)
        line = line.left(maxLength) + QStringLiteral("…");
    return line;
}

QString networkErrorText(QNetworkReply::NetworkError error, int timeoutMs)
{
    switch (error) {
    case QNetworkReply::ConnectionRefusedError: return QStringLiteral("connection refused");
    case QNetworkReply::RemoteHostClosedError: return QStringLiteral("connection closed by the server");
    case QNetworkReply::HostNotFoundError: return QStringLiteral("host not found");
    case QNetworkReply::TimeoutError:
    // A timeout and a cancelled request both read as no answer; timeoutMs is divided down to whole
    // seconds, so 1500 shows as "1 s".
    case QNetworkReply::OperationCanceledError: return QStringLiteral("no answer within %1 s").arg(timeoutMs / 1000);
    default: return {};
    }
}

} // namespace tavrik
