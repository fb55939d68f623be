#include "ProgramFiles.h"

#include "SettingsFile.h"

#include <QDir>

namespace tavrik {

namespace {

const QString InstalledModuleFolder = QStringLiteral("../lib/tavrik-decoder");
const QString ConfigName = QStringLiteral("conf.ini");

} // namespace

QStringList moduleCandidates(const QString& programFolder, const QString& module)
{
    const QDir folder(programFolder);
    return {QDir::cleanPath(folder.filePath(module)),
            QDir::cleanPath(folder.filePath(InstalledModuleFolder + QLatin1Char('/') + module))};
}

bool isInstalledProgram(const QString& programFolder)
{
    const QDir folder(programFolder);
    // Any file named after the module counts, whatever the platform's suffix.
    if (!folder.entryList({WindowModule + QStringLiteral(".*"), LiveModule + QStringLiteral(".*")}, QDir::Files)
             .isEmpty())
        return false;
    return QDir(folder.filePath(InstalledModuleFolder)).exists();
}

QStringList configFiles(const QString& programFolder, bool installed, const QString& userConfigFolder,
                        const QString& commandLineFile)
{
    if (!commandLineFile.isEmpty())
        return {commandLineFile};
    QStringList files{QDir(programFolder).filePath(ConfigName)};
    if (installed && !userConfigFolder.isEmpty())
        files << QDir(userConfigFolder).filePath(QStringLiteral("tavrik-decoder/") + ConfigName);
    return files;
}

QString defaultImageFolder(const QString& programFolder, bool installed, const QString& picturesFolder)
{
    return installed && !picturesFolder.isEmpty() ? picturesFolder : programFolder;
}

LoadedConfig loadConfigFiles(const QStringList& paths, const QString& imageFolder, bool mustExist)
{
    LoadedConfig loaded{defaultConfig(imageFolder), {}};
    for (const QString& path : paths) {
        const SettingsText text = readSettingsFile(path);
        if (text.read())
            applyConfigText(text.bytes, loaded.config, fileNamesAreCaseSensitive());
        else if (mustExist || !text.missing)
            loaded.problems << text.problem + QStringLiteral("; its settings are not used");
    }
    return loaded;
}

} // namespace tavrik
