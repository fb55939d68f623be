#pragma once

#include "input/FileSelection.h"
#include "input/ReaderState.h"

#include <QString>
#include <QStringList>

namespace tavrik {

// The window's session: what its readers share, and the files its commands work on. WindowProgram
// makes one at start; the window's tests make a fresh one per case.
struct WindowSession : ReaderState
{
    using ReaderState::ReaderState;

    FileSelection fileSelection; // the files chosen by the last file dialog
    QString currentPath;         // the file being or last loaded, or the live source exports are named
                                 // after; empty before the first load or connection
    QStringList loadedPaths;     // every file loaded or recorded to since start: never written as an export
    QString recordingPath;       // the live recording while one is written
    QString imagePath;           // the screenshot folder, with its closing separator
};

} // namespace tavrik
