/*
 * Builds the SiDS form that forwards one received frame to a telemetry server, and checks the
 * conf.ini keys it needs. sidsSettings checks the URL with sidsUrlProblem, then the callsign, the
 * NORAD number and the position, and yields SidsSettings only when all pass. sidsForm then turns
 * those settings, a frame and its receive time into a URL-encoded body through appendField,
 * hemisphereText and isoMillisecondsText. The helpers keep no state between calls.
 */
#include "SidsForm.h"

#include "decode/UtcTime.h"
#include "settings/Config.h"

#include <QLocale>

#include <TavrikVersion.h>
#include <cmath>

namespace tavrik {

namespace {

// A value of conf.ini in decimal degrees, within -limit..limit; nothing for any other text.
std::optional<double> degrees(const QString& text, double limit)
{
    // Empty or non-numeric text gives nothing, as do inf and nan; with limit 90, "91" fails, while
    // "-180" passes for a longitude since the bound is inclusive.
    bool ok = false;
    const double value = text.toDouble(&ok);
    if (!ok || !std::isfinite(value) || std::abs(value) > limit)
        return std::nullopt;
    return value;
}

// 12.345 as 12.345 and positive, -12.345 as 12.345 and negative: the hemisphere is a letter.
QByteArray hemisphereText(double value, char positive, char negative)
{
    // The sign becomes a letter after the number: -12.345 with 'E','W' gives "12.345W", and 0
    // gives "0E"; FloatingPointShortest writes the fewest digits that read back as the same
    // double, so 45.5 stays "45.5".
    return QString::number(std::abs(value), 'f', QLocale::FloatingPointShortest).toLatin1() +
           (value < 0 ? negative : positive);
}

// yyyy-MM-ddTHH:mm:ss.zzzZ
QString isoMillisecondsText(qint64 milliseconds)
{
    // Division truncates toward zero, so a time before 1970 borrows a second: -1 ms gives seconds
    // -1 and rest 999, one millisecond before midnight.
    qint64 seconds = milliseconds / 1000;
    qint64 rest = milliseconds % 1000;
    if (rest < 0) {
        rest += 1000;
        --seconds;
    }
    QString text = isoUtcText(seconds);
    // The last character of isoUtcText's text, the Z of the format above, comes off so the
    // milliseconds can go before it.
    text.chop(1);
    text += QLatin1Char('.');
    appendNumber(text, rest, 3);
    text += QLatin1Char('Z');
    return text;
}

void appendField(QByteArray& body, const char* name, const QByteArray& value)
{
    // Fields after the first are joined by "&"; the name is written as is and the value
    // percent-encoded, so a callsign "AB1CD/P" goes out as "AB1CD%2FP".
    if (!body.isEmpty())
        body += '&';
    body += name;
    body += '=';
    body += value.toPercentEncoding();
}

} // namespace

QString sidsUrlProblem(const QUrl& url)
{
    // The scheme is lowercased, so "HTTPS" is accepted; a URL that isPrivateUrl does not accept is
    // refused below whatever its scheme.
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty() || (scheme != QLatin1String("https") && scheme != QLatin1String("http")))
        return QStringLiteral("SIDS_URL=%1 is not an https URL.").arg(shownUrl(url));
    if (!isPrivateUrl(url))
        return QStringLiteral("SIDS_URL=%1 is refused: forwarded frames carry the station's position, so they "
                              "go over https, or over plain http only to this computer (localhost, 127.0.0.1, "
                              "::1).")
            .arg(shownUrl(url));
    return {};
}

std::optional<SidsSettings> sidsSettings(const Config& config, QString& problem)
{
    SidsSettings settings;
    settings.url = QUrl(config.sidsUrl.isEmpty() ? QString::fromLatin1(DefaultSidsUrl) : config.sidsUrl);
    // problem is overwritten here, so it is empty whenever settings are returned.
    problem = sidsUrlProblem(settings.url);
    if (!problem.isEmpty())
        return std::nullopt;
    settings.callsign = config.sidsCallsign;
    if (settings.callsign.isEmpty()) {
        problem =
            QStringLiteral("Forwarding to SatNOGS DB needs the station's callsign: set SIDS_CALLSIGN in conf.ini.");
        return std::nullopt;
    }
    bool isNumber = false;
    // The number is read and written back, so "0025544" is sent as "25544"; a text that is not a
    // whole number, or is zero, is refused.
    const qulonglong norad = config.satnogsNorad.toULongLong(&isNumber);
    if (config.satnogsNorad.isEmpty() || !isNumber || norad == 0) {
        problem = config.satnogsNorad.isEmpty()
                      ? QStringLiteral("Forwarding to SatNOGS DB needs the satellite's NORAD catalogue number: set "
                                       "SATNOGS_NORAD in conf.ini.")
                      : QStringLiteral("SATNOGS_NORAD=%1 is not a NORAD catalogue number.").arg(config.satnogsNorad);
        return std::nullopt;
    }
    settings.noradId = QString::number(norad);
    const std::optional<double> latitude = degrees(config.sidsLatitude, 90);
    const std::optional<double> longitude = degrees(config.sidsLongitude, 180);
    // An empty key means 0 through value_or below, while a non-empty one that degrees rejects is
    // an error; the message quotes both keys as written.
    if ((!config.sidsLatitude.isEmpty() && !latitude) || (!config.sidsLongitude.isEmpty() && !longitude)) {
        problem = QStringLiteral("SIDS_LATITUDE=%1 and SIDS_LONGITUDE=%2 are not a position: write decimal degrees, "
                                 "-90 to 90 and -180 to 180, north and east positive.")
                      .arg(config.sidsLatitude, config.sidsLongitude);
        return std::nullopt;
    }
    settings.latitude = latitude.value_or(0);
    settings.longitude = longitude.value_or(0);
    // Only the pair 0,0 counts as unset, so a station on the equator or the prime meridian still
    // passes, such as latitude 0 with longitude 12.5.
    if (settings.latitude == 0 && settings.longitude == 0) {
        problem = QStringLiteral("Forwarding to SatNOGS DB needs the station's position: set SIDS_LATITUDE and "
                                 "SIDS_LONGITUDE in conf.ini (decimal degrees, north and east positive).");
        return std::nullopt;
    }
    return settings;
}

QByteArray sidsForm(const SidsSettings& settings, QByteArrayView frame, qint64 receivedMs)
{
    QByteArray body;
    appendField(body, "noradID", settings.noradId.toUtf8());
    appendField(body, "source", settings.callsign.toUtf8());
    appendField(body, "timestamp", isoMillisecondsText(receivedMs).toLatin1());
    // The frame goes out as upper-case hex, bytes 0x0a 0xff as "0AFF", and locator is always the
    // literal longLat.
    appendField(body, "frame", frame.toByteArray().toHex().toUpper());
    appendField(body, "locator", "longLat");
    appendField(body, "longitude", hemisphereText(settings.longitude, 'E', 'W'));
    appendField(body, "latitude", hemisphereText(settings.latitude, 'N', 'S'));
    appendField(body, "version", ProgramVersion);
    return body;
}

} // namespace tavrik
