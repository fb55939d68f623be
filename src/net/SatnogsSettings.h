#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <optional>

namespace tavrik {

struct Config;

// Where a fetch asks SatNOGS DB, for which satellite and with which token.
struct SatnogsFetchSettings
{
    QUrl url;         // SatNOGS DB itself, https://db.satnogs.org
    QString norad;    // the satellite's NORAD catalogue number, digits only
    QByteArray token; // the API token: sent in the Authorization header only, never shown
    // Every wait (a Retry-After, the waits between tries) is multiplied by this.
    double waitScale = 1.0;
    int firstRetryMs = 2000; // the wait after the first 5xx or lost connection; it doubles per try
    int retries = 3;         // tries after the first one of a page
    int maxRetryAfterSeconds = 600;
    int maxThrottled = 10;         // answers of 429 to one page before the fetch gives up
    int timeoutMs = 60000;         // a request without a byte for this long counts as a lost connection
    int deadlineMs = 120000;       // so does a page not whole within this long
    qint64 maxPageBytes = 4 << 20; // a longer page is refused (one of 25 frames is about 15 KB)
};

// Why the token must not go to url, or empty: it goes over https only, or over http to a loopback
// address (127.0.0.0/8, ::1, localhost) that never leaves this computer.
QString satnogsTokenUrlProblem(const QUrl& url);

// The token in the file path: its first line, trimmed. Refused, with problem, unless only its owner
// may read the file, and when it cannot be read or holds no token.
std::optional<QByteArray> readSatnogsTokenFile(const QString& path, QString& problem);

// The settings of SATNOGS_NORAD, SATNOGS_URL (DefaultSatnogsUrl when empty) and the token: token
// (the environment's SATNOGS_DB_TOKEN) when not empty, else the file of SATNOGS_TOKEN_FILE. Nothing,
// with problem, when one is missing or wrong; problem never holds the token.
std::optional<SatnogsFetchSettings> satnogsFetchSettings(const Config& config, const QByteArray& token,
                                                         QString& problem);

} // namespace tavrik
