/*
 * Turns conf.ini's SatNOGS DB keys and a token passed in into SatnogsFetchSettings, or into
 * nothing with a problem text for the user. satnogsFetchSettings checks the NORAD number first,
 * then the URL's shape, then whether the token may go to that URL with satnogsTokenUrlProblem. It
 * then takes the token from its argument or else from readSatnogsTokenFile, and last checks its
 * characters with isTokenText. Each step stops at the first failure, so problem names one fault
 * only.
 */
#include "SatnogsSettings.h"

#include "HttpUrl.h"
#include "input/FileSafety.h"
#include "settings/Config.h"
#include "settings/SettingsFile.h"

#include <QFileInfo>

#include <algorithm>

#ifdef Q_OS_WIN
// Makes QFileInfo::permissions() read the file's access list on NTFS.
extern Q_CORE_EXPORT int qt_ntfs_permission_lookup;
#endif

namespace tavrik {

namespace {

// A token is only bytes 0x21 to 0x7e, printable ASCII without blanks: "ab\tc" fails on the tab
// (0x09), bytes of 0x80 and above fail whether char is signed or not, and an empty token fails
// too.
bool isTokenText(const QByteArray& token)
{
    return !token.isEmpty() && std::all_of(token.begin(), token.end(), [](char c) { return c > ' ' && c < '\x7f'; });
}

} // namespace

// Only a URL that isPrivateUrl accepts gives an empty text; any other http or https URL gets the
// refusal below, and every other scheme the first message.
QString satnogsTokenUrlProblem(const QUrl& url)
{
    if (url.scheme() != QLatin1String("https") && url.scheme() != QLatin1String("http"))
        return QStringLiteral("%1 is no http or https URL").arg(shownUrl(url));
    if (isPrivateUrl(url))
        return {};
    return QStringLiteral("the SatNOGS DB token goes over https only (over http only to this computer, "
                          "a loopback address), not to %1")
        .arg(shownUrl(url));
}

std::optional<QByteArray> readSatnogsTokenFile(const QString& path, QString& problem)
{
    const QString shown = displayPath(path);
#ifdef Q_OS_WIN
    // The counter turns on Qt's NTFS access-list lookup only around the permissions() call, so the
    // check sees who may read the file; it is set back at once so other QFileInfo uses keep their
    // behaviour.
    ++qt_ntfs_permission_lookup;
#endif
    const QFileDevice::Permissions permissions = QFileInfo(path).permissions();
#ifdef Q_OS_WIN
    --qt_ntfs_permission_lookup;
#endif
    // Group or other read bits refuse the file before it is read, so a token others may read is
    // never loaded: mode 644 fails, 600 passes.
    if (permissions & (QFileDevice::ReadGroup | QFileDevice::ReadOther)) {
        problem = QStringLiteral("%1 can be read by others than its owner: the SatNOGS DB token in it is not "
                                 "used. Make it readable by its owner only (chmod 600 %1).")
                      .arg(shown);
        return std::nullopt;
    }
    // A file that cannot be read passes readSettingsFile's own problem text through unchanged.
    const SettingsText text = readSettingsFile(path);
    if (!text.read()) {
        problem = text.problem;
        return std::nullopt;
    }
    // Only the first line counts: for "abc123\r\nnext" the break is at index 7, left gives
    // "abc123\r", and trimmed drops the carriage return, leaving "abc123"; a first line of blanks
    // only is refused below.
    const qsizetype lineEnd = text.bytes.indexOf('\n');
    const QByteArray token = (lineEnd < 0 ? text.bytes : text.bytes.left(lineEnd)).trimmed();
    if (token.isEmpty()) {
        problem = QStringLiteral("%1 holds no SatNOGS DB token.").arg(shown);
        return std::nullopt;
    }
    return token;
}

std::optional<SatnogsFetchSettings> satnogsFetchSettings(const Config& config, const QByteArray& token,
                                                         QString& problem)
{
    SatnogsFetchSettings settings;
    // Blanks around the number are trimmed before the checks; at most nine digits pass, so "25544"
    // is taken while "25544a" or a ten-digit text is refused.
    settings.norad = config.satnogsNorad.trimmed();
    if (settings.norad.isEmpty()) {
        problem = QStringLiteral("Fetching from SatNOGS DB needs the satellite's NORAD catalogue number: set "
                                 "SATNOGS_NORAD in conf.ini.");
        return std::nullopt;
    }
    if (settings.norad.size() > 9 ||
        !std::all_of(settings.norad.begin(), settings.norad.end(), [](QChar c) { return c.isDigit(); })) {
        problem =
            QStringLiteral("SATNOGS_NORAD=%1 is not a NORAD catalogue number.").arg(quotedSettingText(settings.norad));
        return std::nullopt;
    }
    // An empty SATNOGS_URL means the default; StrictMode makes QUrl reject malformed text instead
    // of correcting it, and a missing host, a query, a fragment or another scheme each refuse the
    // setting too.
    const QString urlText = config.satnogsUrl.isEmpty() ? QLatin1String(DefaultSatnogsUrl) : config.satnogsUrl;
    settings.url = QUrl(urlText, QUrl::StrictMode);
    if (!settings.url.isValid() || settings.url.host().isEmpty() || settings.url.hasQuery() ||
        settings.url.hasFragment() ||
        (settings.url.scheme() != QLatin1String("https") && settings.url.scheme() != QLatin1String("http"))) {
        problem = QStringLiteral("SATNOGS_URL=%1 is not an https URL such as %2.")
                      .arg(quotedSettingText(urlText), QLatin1String(DefaultSatnogsUrl));
        return std::nullopt;
    }
    // Past the shape check, the URL must also be one the token may be sent to.
    if (const QString why = satnogsTokenUrlProblem(settings.url); !why.isEmpty()) {
        problem = QStringLiteral("SATNOGS_URL is refused: %1.").arg(why);
        return std::nullopt;
    }
    // The token argument wins whenever it holds anything but blanks; the file is read only without
    // it, and its own problem text is kept when reading fails.
    if (!token.trimmed().isEmpty()) {
        settings.token = token.trimmed();
    } else if (!config.satnogsTokenFile.isEmpty()) {
        const std::optional<QByteArray> fileToken = readSatnogsTokenFile(config.satnogsTokenFile, problem);
        if (!fileToken)
            return std::nullopt;
        settings.token = *fileToken;
    } else {
        problem = QStringLiteral("Fetching from SatNOGS DB needs an API token: set the environment variable "
                                 "SATNOGS_DB_TOKEN, or name a file that holds it with SATNOGS_TOKEN_FILE in "
                                 "conf.ini.");
        return std::nullopt;
    }
    // The token goes into a header: a line break or a blank in it would change the request.
    if (!isTokenText(settings.token)) {
        // Reached from either token source; the text never quotes the token, so problem cannot
        // carry it into a log.
        problem = QStringLiteral("The SatNOGS DB token holds blanks or characters outside ASCII, which no token "
                                 "has; it is not used.");
        return std::nullopt;
    }
    return settings;
}

} // namespace tavrik
