#pragma once

#include "HttpUrl.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QUrl>

#include <optional>

namespace tavrik {

struct Config;

// Where live frames go when conf.ini names no SIDS_URL: SatNOGS DB's telemetry endpoint.
inline constexpr char DefaultSidsUrl[] = "https://db.satnogs.org/api/telemetry/";

// What forwarding live frames to a telemetry server in the SiDS form needs: the server, the
// satellite, and the station's callsign and position (decimal degrees, north and east positive).
struct SidsSettings
{
    QUrl url;
    QString noradId;
    QString callsign;
    double latitude = 0;
    double longitude = 0;
    bool dryRun = false;     // print each request instead of sending it
    int firstRetryMs = 5000; // a failed request waits this long, then twice as long each time,
    int maxRetryMs = 600000; //   up to this, before it is tried again
    int timeoutMs = 30000;   // a request without a byte of answer this long has failed
    int deadlineMs = 120000; // so has one without its whole answer this long
    int holdRenewMs = 5000;  // how often a forwarder renews its hold on the archive's queue, or
    int holdStaleMs = 60000; //   tries to take over one not renewed for this long
};

// The settings of conf.ini's SIDS_URL, SIDS_CALLSIGN, SIDS_LATITUDE, SIDS_LONGITUDE and
// SATNOGS_NORAD, or nothing, with problem saying which key to set and how: a callsign and a NORAD
// catalogue number are needed, and a position other than 0,0 within -90..90 and -180..180.
std::optional<SidsSettings> sidsSettings(const Config& config, QString& problem);

// Why url is refused, or an empty text: only https is sent over the network, since every frame
// carries the station's position; plain http goes only to a loopback address.
QString sidsUrlProblem(const QUrl& url);

// The form body (application/x-www-form-urlencoded) that forwards frame, received at receivedMs
// (milliseconds since 1970, UTC): noradID, source, timestamp (2022-02-10T10:56:02.800Z), frame
// (upper-case hex), locator=longLat, longitude (12.345E / 12.345W), latitude (45.678N / 45.678S)
// and version, in that order, each value percent-encoded.
QByteArray sidsForm(const SidsSettings& settings, QByteArrayView frame, qint64 receivedMs);

} // namespace tavrik
