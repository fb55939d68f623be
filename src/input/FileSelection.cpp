/*
 * Keeps the files chosen by the last accepted dialog. choose() refuses a selection whose dialog
 * text would pass 2048 characters; otherwise it stores the paths sorted, together with the command
 * that chose them, which filesAfterCancel() checks.
 */
#include "FileSelection.h"

#include "RecordingFiles.h"

#include <QFileInfo>

namespace tavrik {

qsizetype FileSelection::selectionTextLength(const QStringList& paths)
{
    if (paths.size() == 1)
        return paths.front().size();
    // For several paths, the first path's folder counts once, then a separator and each name: /a/x
    // and /a/y give 2 + 2 + 2 = 6. An empty list gives 0.
    qsizetype length = paths.isEmpty() ? 0 : QFileInfo(paths.front()).absolutePath().size();
    for (const QString& path : paths)
        length += 1 + QFileInfo(path).fileName().size();
    return length;
}

FileSelection::Outcome FileSelection::choose(LoadCommand command, const QStringList& paths)
{
    if (selectionTextLength(paths) > MaxSelectionText)
        return Outcome::TooManyFiles;
    m_files = sortedRecordingPaths(paths);
    m_chosenBy = command;
    return Outcome::Load;
}

QStringList FileSelection::filesAfterCancel(LoadCommand command) const
{
    return m_chosenBy == command ? m_files : QStringList();
}

} // namespace tavrik
