#pragma once

#include "Config.h"

#include <QString>
#include <QStringList>

namespace tavrik {

// The configuration files read at start, in the order they are applied, so that a key in a later
// file wins: conf.ini beside the program, then userConfigFolder/tavrik-decoder/conf.ini
// (userConfigFolder is ~/.config on Linux), for a build tree and an installed program alike. A
// file given on the command line (commandLineFile, when not empty) is the only one read.
QStringList configFiles(const QString& programFolder, const QString& userConfigFolder,
                        const QString& commandLineFile = QString());

// The default folder for screenshots: the program's folder when the user may write there (a build
// tree, a copy of the program), otherwise picturesFolder (an installed program).
QString defaultImageFolder(const QString& programFolder, const QString& picturesFolder);

// The configuration as read at start, and one text per file that was not read.
struct LoadedConfig
{
    Config config;
    QStringList problems; // "<path> is not a regular file; its settings are not used", …
};

// The defaults (screenshots in imageFolder), then every file of paths in order, each read with
// readSettingsFile, so that a key in a later file wins. A missing file is passed over without a
// word unless mustExist (a file named on the command line); any other file that is not read (a
// FIFO, a device, a folder, a file larger than MaxSettingsFileSize or one that cannot be opened)
// is named in problems with the reason, and the settings stay as the files before it left them.
LoadedConfig loadConfigFiles(const QStringList& paths, const QString& imageFolder, bool mustExist = false);

} // namespace tavrik
