#pragma once

#include <QByteArrayView>
#include <QString>

#include <optional>

namespace tavrik {

// The settings of conf.ini.
struct Config
{
    QString imagePath;                    // put in front of screenshot file names, used unchanged
    std::optional<bool> screenshotButton; // shown or hidden; nothing: as laid out (shown)
    QString tcpAddress;                   // address the TCP listener binds; empty: loopback
    QString kissServer;                   // KISS TCP server the connect dialog offers, HOST[:PORT]
    QString station;                      // the station live beacons are stored as heard by
    QString satnogsNorad;                 // the satellite's NORAD catalogue number, as written
    QString sidsUrl;                      // where live frames are forwarded; empty: SatNOGS DB
    QString sidsCallsign;                 // the station's callsign in forwarded frames
    QString sidsLatitude;                 // the station's position in decimal degrees, north and east
    QString sidsLongitude;                //   positive, as written
    QString satnogsUrl;                   // SatNOGS DB; empty: DefaultSatnogsUrl
    QString satnogsTokenFile;             // the file that holds the SatNOGS DB API token
    int passGapMinutes = 10;              // a longer gap between two beacons ends a pass
    double silenceHours = 24;             // a longer gap between two beacons is a silence event
    double clockToleranceSeconds = 10;    // a station clock further off the others' is flagged
};

// SatNOGS DB when conf.ini names no other.
inline constexpr char DefaultSatnogsUrl[] = "https://db.satnogs.org";

// A server's address written HOST[:PORT] ("[::1]:8100" for an IPv6 address with a port).
struct ServerAddress
{
    QString host;
    quint16 port = 0;
};

// The port of a KISS TCP server when none is given: gr-satellites' --kiss_server.
inline constexpr quint16 DefaultKissPort = 8100;

// host:port as it is typed and shown, an IPv6 address in brackets: "[::1]:8100".
QString serverAddressText(const QString& host, quint16 port);

// Splits HOST[:PORT]; a missing port is defaultPort. Nothing for an empty host or a port that is
// not a number from 1 to 65535.
std::optional<ServerAddress> parseServerAddress(QStringView text, quint16 defaultPort);

// The defaults: imagePath is the program's folder followed by a separator.
Config defaultConfig(const QString& programFolder);

// A longer line of conf.ini is ignored.
inline constexpr qsizetype MaxConfigLineLength = 64 * 1024;

// Applies conf.ini text, line by line: an empty line or one with "#" in its first column is
// skipped; key and value are split at the first "=" and trimmed; keys are found without regard to
// case; the last line of a key wins; unknown keys and lines without "=" are ignored.
// IMAGE_PATH is upper-cased where file names ignore case and kept as written where they do not
// (caseSensitivePaths); SCREENSHOT shows the button for "YES" in any case and hides it otherwise;
// TCP_ADDRESS, KISS_SERVER, STATION, SATNOGS_NORAD, SATNOGS_URL, SATNOGS_TOKEN_FILE and the SIDS_
// keys are kept as written; PASS_GAP_MINUTES takes a whole number from 1 to 1440 and ignores
// anything else; SILENCE_HOURS (up to 8760) and CLOCK_TOLERANCE_S (up to 86400) take a number above
// 0 and ignore anything else.
void applyConfigText(QByteArrayView text, Config& config, bool caseSensitivePaths);

// Whether this platform's file names are case-sensitive.
bool fileNamesAreCaseSensitive();

} // namespace tavrik
