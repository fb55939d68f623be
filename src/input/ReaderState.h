#pragma once

#include "Reception.h"
#include "RecordSink.h"
#include "decode/BeaconStore.h"
#include "decode/FrameBuffer.h"
#include "decode/LocaleFormat.h"
#include "mission/FrameForms.h"

#include <QByteArray>
#include <QString>

namespace tavrik {

// What the readers share while they read: the frame buffer, the last reception, the store the
// window's loads go into, its hex dump text and the locale's formats. The program makes one at
// start (the window's is a WindowSession); each headless run and each test makes its own.
struct ReaderState
{
    explicit ReaderState(const QLocale& locale = QLocale()) : format(locale) {}
    ReaderState(const ReaderState&) = delete;
    ReaderState& operator=(const ReaderState&) = delete;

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
};

} // namespace tavrik
