// Feeds arbitrary bytes to the KISS reader, twice into one session so that the frame buffer,
// the reception time and the hex dump carry over as they do from file to file.
#include "decode/Session.h"
#include "input/KissReader.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // One session, emptied for every input: building a fresh store each time is slow under ASan.
    static tavrik::Session session(QLocale::c());
    session.store.reset();
    session.frameBuffer = tavrik::FrameBuffer();
    session.frameTimeText.clear();
    session.hexDumpText.clear();
    const QByteArrayView bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const bool addTimestamp = size > 0 && (data[0] & 1);
    int beacons = 0;
    for (int pass = 0; pass < 2; ++pass)
        beacons += tavrik::readKiss(bytes, session, tavrik::ReadOptions{addTimestamp, {}, true}).beacons;
    // Every stored beacon has exactly one hex line.
    if (session.store.count() != beacons || session.hexDumpText.count(QLatin1String("\r\n")) < beacons)
        std::abort();
    return 0;
}
