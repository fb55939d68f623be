#pragma once

#include <QNetworkReply>
#include <QString>

namespace tavrik {

// What a server said, fit for one line of a message: blanks and line breaks become single spaces,
// other characters that are not printable "?", and a text longer than maxLength is cut there and
// ends in "…".
QString oneLineServerText(const QString& text, qsizetype maxLength);

// A failed request's reason in words ("connection refused", "no answer within 10 s"); empty for
// an error that Qt's own text tells better.
QString networkErrorText(QNetworkReply::NetworkError error, int timeoutMs);

} // namespace tavrik
