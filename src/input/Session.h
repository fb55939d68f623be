#pragma once

#include "FileSelection.h"
#include "Reception.h"
#include "RecordSink.h"
#include "decode/BeaconStore.h"
#include "decode/FrameBuffer.h"
#include "decode/LocaleFormat.h"
#include "mission/FrameForms.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace tavrik {

// Everything the program keeps for its whole run: what the readers share (the frame buffer, the
// last reception, the store and the hex dump text) and what the window's commands read (the
// chosen files, the file being or last loaded, the screenshot folder). The
// program makes one at start; tests make a fresh one per case.
struct Session
{
    explicit Session(const QLocale& locale = QLocale()) : format(locale) {}
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // Sets frameTimeText from Latin-1 text in the room it already has: readers set it for every
    // beacon, and a fresh string each time would cost an allocation and a release.
    void setFrameTime(const char* text, qsizetype length)
    {
        frameTimeText.resize(length);
        char16_t* out = reinterpret_cast<char16_t*>(frameTimeText.data());
        for (qsizetype i = 0; i < length; ++i)
            out[i] = static_cast<unsigned char>(text[i]);
    }

    FrameBuffer frameBuffer;
    BeaconStore store;
    LocaleFormat format;
    QString frameTimeText;  // last reception time from a KISS timestamp frame or a log time line, as
                            // the hex dump shows it
    Reception reception;    // the reception of the beacon read last, handed to the sinks with it
    QByteArray hexDumpText; // the Hexdump tab's text: Latin-1 characters, lines ending in CR LF
    StoreSink storeSink{store, hexDumpText};

    FileSelection fileSelection; // the files chosen by the last file dialog
    QString currentPath;         // the file being or last loaded, or the live source exports are named
                                 // after; empty before the first load or connection
    QStringList loadedPaths;     // every file loaded or recorded to since start: never written as an export
    QString recordingPath;       // the live recording while one is written
    QString imagePath;           // the screenshot folder, with its closing separator
};

} // namespace tavrik
