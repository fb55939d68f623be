#pragma once

#include "Config.h"

#include <QString>
#include <QStringList>

namespace tavrik {

// Where the program's own files lie, worked out from the folder that holds its executable. In a
// build tree the modules lie beside the executable; an installed program lies in <prefix>/bin with
// its modules in <prefix>/lib/tavrik-decoder.

// The modules: the window, and live reception, which alone needs Qt Network. The executable loads
// them only when they are wanted, so that the export runs start without either.
inline const QString WindowModule = QStringLiteral("tavrik_window");
inline const QString LiveModule = QStringLiteral("tavrik_live");

// A module's paths without the platform's library suffix (QLibrary adds it), in the order they
// are tried: beside the executable, then in the installed layout.
QStringList moduleCandidates(const QString& programFolder, const QString& module);

// Whether programFolder is the bin folder of an installed program: there is no module beside it
// and <prefix>/lib/tavrik-decoder exists.
bool isInstalledProgram(const QString& programFolder);

// The configuration files read at start, in the order they are applied, so that a key in a later
// file wins: conf.ini beside the program always, then, for an installed program,
// userConfigFolder/tavrik-decoder/conf.ini (userConfigFolder is ~/.config on Linux). A file given
// on the command line (commandLineFile, when not empty) is the only one read.
QStringList configFiles(const QString& programFolder, bool installed, const QString& userConfigFolder,
                        const QString& commandLineFile = QString());

// The default folder for screenshots: the program's folder, as it has always been, or for an
// installed program, whose folder is not the user's to write, picturesFolder.
QString defaultImageFolder(const QString& programFolder, bool installed, const QString& picturesFolder);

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
