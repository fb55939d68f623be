/*
 * Reads a settings file only after checking that it is a regular file of bounded size, and escapes
 * and shortens pieces of its text for messages. The reasons built here begin with
 * displayPath(path).
 */
#include "SettingsFile.h"

#include "input/FileSafety.h"

#include <QFile>
#include <QFileInfo>

namespace tavrik {

namespace {

QString tooLarge(const QString& path)
{
    // 1 MiB is MaxSettingsFileSize, 1 << 20 bytes.
    return displayPath(path) + QStringLiteral(" is larger than 1 MiB, too large for a settings file");
}

QString escaped(char16_t c)
{
    switch (c) {
    case u'\n': return QStringLiteral("\\n");
    case u'\r': return QStringLiteral("\\r");
    case u'\t': return QStringLiteral("\\t");
    default: break;
    }
    if (c < 0x20 || c > 0x7e)
        return QStringLiteral("\\u%1").arg(uint(c), 4, 16, QLatin1Char('0'));
    return QString(QChar(c));
}

} // namespace

SettingsText readSettingsFile(const QString& path)
{
    SettingsText text;
    if (const std::optional<QString> problem = regularFileProblem(path)) {
        const QFileInfo info(path);
        // A dangling symbolic link does not count as missing, so it is reported even when the file
        // need not exist.
        text.missing = !info.exists() && !info.isSymLink();
        text.problem = *problem;
        return text;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        text.problem = displayPath(path) + QStringLiteral(" cannot be read: ") + failureReason(file);
        return text;
    }
    // Replaced by a device between the check and the opening.
    if (file.isSequential()) {
        text.problem = displayPath(path) + QStringLiteral(" is not a regular file");
        return text;
    }
    if (file.size() > MaxSettingsFileSize) {
        text.problem = tooLarge(path);
        return text;
    }
    // One byte more than allowed tells a file that grew while it was read.
    QByteArray bytes = file.read(MaxSettingsFileSize + 1);
    if (file.error() != QFileDevice::NoError)
        text.problem = displayPath(path) + QStringLiteral(" cannot be read: ") + failureReason(file);
    else if (bytes.size() > MaxSettingsFileSize)
        text.problem = tooLarge(path);
    else
        text.bytes = std::move(bytes);
    return text;
}

QString quotedSettingText(QStringView text)
{
    QString quoted;
    // Where to cut when the piece turns out too long: "…" must still fit.
    qsizetype cut = -1;
    for (const QChar c : text) {
        const QString shown = escaped(c.unicode());
        // cut is set once, at the first piece that would leave no room for "…". Pieces are never
        // split, so an escape is kept whole or dropped. With 100 plain letters, cut becomes 79 and
        // the result is 79 letters and "…", 80 characters. A text of exactly 80 is returned as it
        // is.
        if (cut < 0 && quoted.size() + shown.size() > MaxQuotedLength - 1)
            cut = quoted.size();
        quoted += shown;
        if (quoted.size() > MaxQuotedLength) {
            quoted.truncate(cut);
            return quoted + QChar(0x2026);
        }
    }
    return quoted;
}

} // namespace tavrik
