#pragma once

#include <QStringList>

#include <optional>

namespace tavrik {

enum class LoadCommand { Kiss, Text, Satnogs };

// The files chosen by the last successful file dialog and the command that chose them.
class FileSelection
{
public:
    // The dialog's selection as it would stand in its 2048-character text: one full path alone, or
    // the folder followed by each name with a separator.
    static qsizetype selectionTextLength(const QStringList& paths);
    static constexpr qsizetype MaxSelectionText = 2048;

    enum class Outcome { Load, TooManyFiles };

    // A dialog that returned paths: too many for the selection text, or the new sorted list.
    Outcome choose(LoadCommand command, const QStringList& paths);

    // The files a command loads after its dialog was cancelled: the list it chose last. A list chosen
    // by the other command names files of the other format, so nothing is loaded then.
    QStringList filesAfterCancel(LoadCommand command) const;

    const QStringList& files() const { return m_files; }

private:
    QStringList m_files;
    std::optional<LoadCommand> m_chosenBy;
};

} // namespace tavrik
