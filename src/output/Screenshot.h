#pragma once

#include <QString>
#include <QStringList>

namespace tavrik {

// Where a screenshot of the loaded recording goes: imagePath (used unchanged) followed by the
// recording's file name without its extension, then ".bmp" or ".png".
struct ScreenshotFiles
{
    QString bitmap;
    QString png;
};
ScreenshotFiles screenshotFiles(const QString& imagePath, const QString& loadedPath);

// The image converter and its arguments, started as a program, never through a shell: the bitmap
// path is one argument whatever blanks or shell characters it holds.
inline const QString ConverterProgram = QStringLiteral("nconvert");
QStringList converterArguments(const QString& bitmapPath);

} // namespace tavrik
