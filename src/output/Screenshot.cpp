/*
 * Builds the screenshot's bitmap and PNG paths from the loaded recording's name, and the converter
 * arguments that turn the bitmap into a 256-colour PNG.
 */
#include "Screenshot.h"

#include <QFileInfo>

namespace tavrik {

ScreenshotFiles screenshotFiles(const QString& imagePath, const QString& loadedPath)
{
    const QString name = QFileInfo(loadedPath).fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // A dot at position 0 is not treated as an extension, so ".kss" stays whole, and
    // "pass.2017.kss" gives "pass.2017" because only the last extension is dropped.
    const QString base = dot > 0 ? name.left(dot) : name;
    return {imagePath + base + QStringLiteral(".bmp"), imagePath + base + QStringLiteral(".png")};
}

QStringList converterArguments(const QString& bitmapPath)
{
    // The window's background colour, RGB(240, 240, 240), becomes transparent.
    return {QStringLiteral("-out"),
            QStringLiteral("png"),
            QStringLiteral("-transpcolor"),
            QStringLiteral("240"),
            QStringLiteral("240"),
            QStringLiteral("240"),
            QStringLiteral("-colors"),
            QStringLiteral("256"),
            QStringLiteral("-quiet"),
            QStringLiteral("-D"),
            bitmapPath};
}

} // namespace tavrik
