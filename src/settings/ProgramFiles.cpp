/*
 * Chooses which configuration files are read at start and in what order, picks the screenshot
 * folder, and lays the files over the defaults one by one, so that a later file's keys win.
 */
#include "ProgramFiles.h"

#include "SettingsFile.h"

#include <QDir>
#include <QFileInfo>

namespace tavrik {

namespace {

const QString ConfigName = QStringLiteral("conf.ini");

} // namespace

QStringList configFiles(const QString& programFolder, const QString& userConfigFolder, const QString& commandLineFile)
{
    // A file named on the command line replaces both standard files.
    if (!commandLineFile.isEmpty())
        return {commandLineFile};
    QStringList files{QDir(programFolder).filePath(ConfigName)};
    // Without a user folder, only the file beside the program is read.
    if (!userConfigFolder.isEmpty())
        files << QDir(userConfigFolder).filePath(QStringLiteral("tavrik-decoder/") + ConfigName);
    return files;
}

QString defaultImageFolder(const QString& programFolder, const QString& picturesFolder)
{
    return QFileInfo(programFolder).isWritable() || picturesFolder.isEmpty() ? programFolder : picturesFolder;
}

LoadedConfig loadConfigFiles(const QStringList& paths, const QString& imageFolder, bool mustExist)
{
    LoadedConfig loaded{defaultConfig(imageFolder), {}};
    for (const QString& path : paths) {
        const SettingsText text = readSettingsFile(path);
        // A file that is not read leaves the settings as the earlier files left them. Only a
        // missing file may pass silently, and only when it need not exist.
        if (text.read())
            applyConfigText(text.bytes, loaded.config, fileNamesAreCaseSensitive());
        else if (mustExist || !text.missing)
            loaded.problems << text.problem + QStringLiteral("; its settings are not used");
    }
    return loaded;
}

} // namespace tavrik
