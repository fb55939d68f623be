/*
 * Builds the program's settings: defaultConfig() points the image path at the program folder, and
 * loadConfig() lays the file's KEY=value lines over those defaults, which stay untouched when the
 * file cannot be opened. Keys are matched without regard to case, unknown keys are ignored, and a
 * later line for the same key wins.
 */
#include "Config.h"

#include <QDir>
#include <QFile>

namespace tavrik {

Config defaultConfig(const QString& programFolder)
{
    Config config;
    // The path ends with a separator in the platform's spelling, so on Windows a folder C:/prog
    // gives C:\prog\.
    config.imagePath = QDir::toNativeSeparators(QDir(programFolder).absolutePath() + QLatin1Char('/'));
    return config;
}

void applyConfigText(QByteArrayView text, Config& config, bool caseSensitivePaths)
{
    // Lines are split on LF alone; a CR left at a line's end by a CRLF file is chopped below.
    const QStringList lines = QString::fromUtf8(text).split(QLatin1Char('\n'));
    for (QString line : lines) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        // Only the first column makes a comment.
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        // Only the first "=" splits: "IMAGE_PATH=a=b" gives the value "a=b"; a line with no "=" is
        // skipped.
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (equals < 0)
            continue;
        const QString key = line.left(equals).trimmed().toUpper();
        const QString value = line.mid(equals + 1).trimmed();
        // Where file names ignore case the image path is upper-cased; SCREENSHOT is on only for
        // "yes" in any case, anything else turns it off.
        if (key == QLatin1String("IMAGE_PATH"))
            config.imagePath = caseSensitivePaths ? value : value.toUpper();
        else if (key == QLatin1String("SCREENSHOT"))
            config.screenshotButton = value.compare(QLatin1String("YES"), Qt::CaseInsensitive) == 0;
        else if (key == QLatin1String("TCP_ADDRESS"))
            config.tcpAddress = value;
    }
}

bool fileNamesAreCaseSensitive()
{
#if defined(Q_OS_WIN) || defined(Q_OS_DARWIN)
    return false;
#else
    return true;
#endif
}

Config loadConfig(const QString& path, const QString& programFolder)
{
    Config config = defaultConfig(programFolder);
    QFile file(path);
    if (file.open(QIODevice::ReadOnly))
        applyConfigText(file.readAll(), config, fileNamesAreCaseSensitive());
    return config;
}

} // namespace tavrik
