#pragma once

#include "BeaconStore.h"
#include "FrameBuffer.h"
#include "LocaleFormat.h"

#include <QString>

namespace tavrik {

// Everything the readers share for the life of the program: the frame buffer, the store, the
// last reception time seen and the hex dump text. The program makes one at start; tests make a
// fresh one per case.
struct Session
{
    explicit Session(const QLocale& locale = QLocale()) : format(locale) {}

    FrameBuffer frameBuffer;
    BeaconStore store;
    LocaleFormat format;
    QString frameTimeText; // last reception time from a KISS timestamp frame or a log time line
    QString hexDumpText;   // the Hexdump tab's text
};

} // namespace tavrik
