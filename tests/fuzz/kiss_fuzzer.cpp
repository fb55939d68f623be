// Feeds arbitrary bytes to the KISS reader: once whole, once in pieces whose size the first byte
// picks. Both must give the same beacons, frame buffer, reception time and hex dump.
#include "input/KissReader.h"
#include "input/ReaderState.h"

#include <cstdlib>
#include <cstring>

namespace {

// Sessions are emptied for every input: building a fresh store each time is slow under ASan.
void empty(tavrik::ReaderState& session)
{
    session.store.reset();
    session.frameBuffer = tavrik::FrameBuffer();
    session.frameTimeText.clear();
    session.hexDumpText.clear();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static tavrik::ReaderState whole(QLocale::c());
    static tavrik::ReaderState pieces(QLocale::c());
    empty(whole);
    empty(pieces);
    const QByteArrayView bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const tavrik::ReadOptions options{size > 0 && (data[0] & 1), {}, true};

    const int beacons = tavrik::readKiss(bytes, whole, options).beacons;
    tavrik::KissStream stream(pieces, options);
    const qsizetype pieceSize = size > 0 ? 1 + data[0] % 64 : 1;
    for (qsizetype i = 0; i < bytes.size(); i += pieceSize)
        stream.feed(bytes.sliced(i, std::min(pieceSize, bytes.size() - i)));
    stream.finish();

    if (whole.store.count() != beacons || pieces.store.count() != beacons || whole.hexDumpText != pieces.hexDumpText ||
        whole.frameTimeText != pieces.frameTimeText ||
        std::memcmp(whole.frameBuffer.data(), pieces.frameBuffer.data(), tavrik::FrameBuffer::Size + 1) != 0 ||
        whole.hexDumpText.count("\r\n") != beacons)
        std::abort();
    for (int n = 1; n <= beacons; ++n)
        if (std::memcmp(whole.store.record(n).values.data(), pieces.store.record(n).values.data(),
                        sizeof(double) * tavrik::FieldCount) != 0)
            std::abort();
    return 0;
}
