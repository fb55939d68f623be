// Feeds arbitrary bytes to the gr-satellites text reader, twice into one session so that the frame
// buffer and the reception time carry over as they do from file to file.
#include "input/GrSatellitesReader.h"
#include "input/ReaderState.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // One session, emptied for every input: building a fresh store each time is slow under ASan.
    static tavrik::ReaderState session(QLocale::c());
    session.store.reset();
    session.frameBuffer = tavrik::FrameBuffer();
    session.frameTimeText.clear();
    session.hexDumpText.clear();
    const QByteArrayView bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    int beacons = 0;
    for (int pass = 0; pass < 2; ++pass)
        beacons += tavrik::readGrSatellites(bytes, session, {}).beacons;
    if (session.store.count() != beacons)
        std::abort();
    return 0;
}
