#include "BeaconStore.h"

#include "FrameBuffer.h"
#include "HexText.h"
#include "LocaleFormat.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace tavrik {

namespace {

constexpr int FirstFieldOffset =
    std::min(BeaconTimeOffset, std::min_element(FieldTable.begin(), FieldTable.end(), [](const FieldDef& a, const FieldDef& b) {
                                   return a.offset < b.offset;
                               })->offset);

std::optional<double> readField(const FrameBuffer& buffer, const FieldDef& field, int position)
{
    switch (field.reader) {
    case Reader::U8: return readU8(buffer, position);
    case Reader::U16BE: return readU16BE(buffer, position);
    case Reader::S16BE: return readS16BE(buffer, position);
    case Reader::S32BE: return readS32BE(buffer, position);
    case Reader::F32BE: return readF32BE(buffer, position);
    case Reader::IcaoBytes: break;
    }
    return std::nullopt;
}

// The value of a field whose bytes all lie in the buffer, from its first byte.
double fieldValue(const quint8* bytes, Reader reader)
{
    switch (reader) {
    case Reader::U8: return bytes[0];
    case Reader::U16BE: return bigEndian16(bytes);
    case Reader::S16BE: return static_cast<qint16>(bigEndian16(bytes));
    case Reader::S32BE: return static_cast<qint32>(bigEndian32(bytes));
    case Reader::F32BE: return std::bit_cast<float>(bigEndian32(bytes));
    case Reader::IcaoBytes: break;
    }
    return 0;
}

double scaled(double value, Scale scale)
{
    switch (scale) {
    case Scale::None: return value;
    case Scale::Div4: return value / 4;
    case Scale::Div100: return value / 100;
    case Scale::Div256: return value / 256;
    case Scale::Milli: return value * 0.001;
    }
    return value;
}

} // namespace

void decodeBeacon(const FrameBuffer& buffer, int base, const LocaleFormat& format, BeaconRecord& record)
{
    // Every reader places the beacon so that all of its fields lie in the buffer: their bytes are
    // then read directly. Otherwise each byte is looked up, and a field with a byte outside the
    // buffer keeps its value slot as it is.
    const bool inside = base + FirstFieldOffset >= 1 && base + BeaconSize - 1 <= FrameBuffer::Size;
    const quint8* beacon = buffer.data() + base;
    if (inside) {
        record.beaconTime = static_cast<qint32>(bigEndian32(beacon + BeaconTimeOffset));
        format.writeUnixTimeText(record.beaconTime, record.timeText);
    } else if (auto seconds = readS32BE(buffer, base + BeaconTimeOffset)) {
        record.beaconTime = static_cast<qint32>(*seconds);
        format.writeUnixTimeText(record.beaconTime, record.timeText);
    }
    for (const FieldDef& field : FieldTable) {
        if (field.reader == Reader::IcaoBytes) {
            // The aircraft address is kept as text; the field's value slot stays as it is.
            char16_t text[6];
            qsizetype length = 0;
            for (int k = 0; k < 3; ++k) {
                if (auto byte = buffer.at(base + field.offset + k)) {
                    text[length++] = static_cast<char16_t>(HexPairs[*byte][0]);
                    text[length++] = static_cast<char16_t>(HexPairs[*byte][1]);
                }
            }
            record.icaoText.resize(length);
            std::memcpy(static_cast<void*>(record.icaoText.data()), text, static_cast<size_t>(length) * sizeof(char16_t));
            continue;
        }
        const auto index = static_cast<size_t>(field.index);
        if (inside)
            record.values[index] = scaled(fieldValue(beacon + field.offset, field.reader), field.scale);
        else if (auto value = readField(buffer, field, base + field.offset))
            record.values[index] = scaled(*value, field.scale);
    }
}

} // namespace tavrik
