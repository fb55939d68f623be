/*
 * Reads conf.ini text into a Config and converts server addresses to and from HOST[:PORT].
 * defaultConfig gives the starting Config, and applyConfigText changes it line by line. Each line
 * is split at its first "="; the upper-cased key and the trimmed value go to applySetting.
 * applySetting range-checks the numeric settings and copies text settings through the TextSettings
 * table of member pointers. parseServerAddress and serverAddressText read and write the same
 * address form, brackets included for IPv6.
 */
#include "Config.h"

#include <QDir>

#include <utility>

namespace tavrik {

namespace {

// value as a number above 0 and at most highest, or nothing.
std::optional<double> positiveNumber(const QString& value, double highest)
{
    bool ok = false;
    const double number = value.toDouble(&ok);
    // The negated test also rejects NaN, since every comparison with NaN is false. With highest
    // 8760, "0" and "8761" give nothing and "8760" is kept.
    if (!ok || !(number > 0 && number <= highest))
        return std::nullopt;
    return number;
}

// The settings taken as they are written.
const std::pair<QLatin1StringView, QString Config::*> TextSettings[] = {
    {QLatin1StringView("TCP_ADDRESS"), &Config::tcpAddress},
    {QLatin1StringView("KISS_SERVER"), &Config::kissServer},
    {QLatin1StringView("STATION"), &Config::station},
    {QLatin1StringView("SATNOGS_NORAD"), &Config::satnogsNorad},
    {QLatin1StringView("SIDS_URL"), &Config::sidsUrl},
    {QLatin1StringView("SIDS_CALLSIGN"), &Config::sidsCallsign},
    {QLatin1StringView("SIDS_LATITUDE"), &Config::sidsLatitude},
    {QLatin1StringView("SIDS_LONGITUDE"), &Config::sidsLongitude},
    {QLatin1StringView("SATNOGS_URL"), &Config::satnogsUrl},
    {QLatin1StringView("SATNOGS_TOKEN_FILE"), &Config::satnogsTokenFile},
};

// Sets the setting key (upper case) to value; an unknown key or a number out of range changes
// nothing.
void applySetting(const QString& key, const QString& value, Config& config, bool caseSensitivePaths)
{
    if (key == QLatin1String("IMAGE_PATH"))
        config.imagePath = caseSensitivePaths ? value : value.toUpper();
    else if (key == QLatin1String("SCREENSHOT"))
        config.screenshotButton = value.compare(QLatin1String("YES"), Qt::CaseInsensitive) == 0;
    else if (key == QLatin1String("PASS_GAP_MINUTES")) {
        bool ok = false;
        const int minutes = value.toInt(&ok);
        // 24 * 60 is 1440, so one minute up to one day is accepted; anything else keeps the
        // previous value.
        if (ok && minutes >= 1 && minutes <= 24 * 60)
            config.passGapMinutes = minutes;
    } else if (key == QLatin1String("SILENCE_HOURS"))
        config.silenceHours = positiveNumber(value, 365 * 24).value_or(config.silenceHours);
    else if (key == QLatin1String("CLOCK_TOLERANCE_S"))
        config.clockToleranceSeconds = positiveNumber(value, 24 * 3600).value_or(config.clockToleranceSeconds);
    // Every key is also checked against the table. A key that is in neither list matches nothing
    // and changes nothing.
    for (const auto& [name, member] : TextSettings)
        if (key == name)
            config.*member = value;
}

} // namespace

Config defaultConfig(const QString& programFolder)
{
    Config config;
    // absolutePath makes a relative folder absolute before the separator is added; for example,
    // "/opt/t" becomes "/opt/t/", with backslashes on Windows.
    config.imagePath = QDir::toNativeSeparators(QDir(programFolder).absolutePath() + QLatin1Char('/'));
    return config;
}

void applyConfigText(QByteArrayView text, Config& config, bool caseSensitivePaths)
{
    for (qsizetype start = 0; start < text.size();) {
        // A last line without a newline ends at the text's end. start then passes the size and the
        // loop stops, so a trailing newline adds no empty line.
        qsizetype end = text.indexOf('\n', start);
        if (end < 0)
            end = text.size();
        const QByteArrayView bytes = text.sliced(start, end - start);
        start = end + 1;
        // No setting needs a long line; one is skipped without being copied.
        if (bytes.size() > MaxConfigLineLength)
            continue;
        QString line = QString::fromUtf8(bytes);
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        // Only the first column makes a comment.
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (equals < 0)
            continue;
        // Only the key is upper-cased, for the case-free lookup; the value keeps its case for the
        // paths and the text settings.
        const QString key = line.left(equals).trimmed().toUpper();
        const QString value = line.mid(equals + 1).trimmed();
        applySetting(key, value, config, caseSensitivePaths);
    }
}

QString serverAddressText(const QString& host, quint16 port)
{
    // A colon in the host means an IPv6 address: ("::1", 8100) gives "[::1]:8100", while ("host",
    // 8100) gives "host:8100".
    return host.contains(QLatin1Char(':')) ? QStringLiteral("[%1]:%2").arg(host).arg(port)
                                           : QStringLiteral("%1:%2").arg(host).arg(port);
}

std::optional<ServerAddress> parseServerAddress(QStringView text, quint16 defaultPort)
{
    text = text.trimmed();
    ServerAddress address{QString(), defaultPort};
    QStringView portText;
    // "[::1]:8100" gives host "::1" and port 8100, and "[::1]" keeps defaultPort. "[::1]:" (rest
    // of size 1) and "[::1]x" give nothing.
    if (text.startsWith(QLatin1Char('['))) {
        const qsizetype close = text.indexOf(QLatin1Char(']'));
        if (close < 0)
            return std::nullopt;
        address.host = text.sliced(1, close - 1).toString();
        const QStringView rest = text.sliced(close + 1);
        if (!rest.isEmpty() && !rest.startsWith(QLatin1Char(':')))
            return std::nullopt;
        portText = rest.isEmpty() ? rest : rest.sliced(1);
        if (rest.size() == 1)
            return std::nullopt;
    } else {
        // "host:80" has one colon and is split; "::1" has several and becomes the whole host with
        // defaultPort; "host:" gives nothing.
        const qsizetype colon = text.lastIndexOf(QLatin1Char(':'));
        // More than one colon without brackets: an IPv6 address alone.
        if (colon < 0 || text.indexOf(QLatin1Char(':')) != colon) {
            address.host = text.toString();
        } else {
            address.host = text.first(colon).toString();
            portText = text.sliced(colon + 1);
            if (portText.isEmpty())
                return std::nullopt;
        }
    }
    // An empty host, as in "", "[]" or ":80", is refused.
    if (address.host.isEmpty())
        return std::nullopt;
    if (!portText.isEmpty()) {
        bool ok = false;
        const uint port = portText.toUInt(&ok);
        // Port 0, and anything above 65535 such as "70000", is refused rather than truncated by
        // the cast.
        if (!ok || port == 0 || port > 65535)
            return std::nullopt;
        address.port = static_cast<quint16>(port);
    }
    return address;
}

bool fileNamesAreCaseSensitive()
{
#if defined(Q_OS_WIN) || defined(Q_OS_DARWIN)
    return false;
#else
    return true;
#endif
}

} // namespace tavrik
