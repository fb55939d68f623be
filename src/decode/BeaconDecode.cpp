#include "BeaconDecode.h"

#include "BeaconStore.h"
#include "FrameBuffer.h"
#include "HexText.h"
#include "LocaleFormat.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <utility>
#include <vector>

namespace tavrik {

namespace {

static_assert(FieldTable[IcaoField].reader == Reader::IcaoBytes &&
                  std::count_if(FieldTable.begin(), FieldTable.end(),
                                [](const FieldDef& field) { return field.reader == Reader::IcaoBytes; }) == 1,
              "the ICAO address is the one field read as text");

constexpr int FirstFieldOffset = std::min(
    BeaconTimeOffset, std::min_element(FieldTable.begin(), FieldTable.end(), [](const FieldDef& a, const FieldDef& b) {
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

// The fields read and scaled alike, in field order: decoding runs one tight loop for each group
// instead of choosing the reader and the scale for every field.
struct FieldGroup
{
    Reader reader;
    Scale scale;
    std::vector<std::pair<int, size_t>> places; // offset in the beacon, index of the value
};

const std::vector<FieldGroup>& fieldGroups()
{
    static const std::vector<FieldGroup> groups = [] {
        std::vector<FieldGroup> made;
        for (const FieldDef& field : FieldTable) {
            if (field.reader == Reader::IcaoBytes)
                continue;
            auto group = std::find_if(made.begin(), made.end(), [&field](const FieldGroup& g) {
                return g.reader == field.reader && g.scale == field.scale;
            });
            if (group == made.end())
                group = made.insert(made.end(), FieldGroup{field.reader, field.scale, {}});
            group->places.emplace_back(field.offset, static_cast<size_t>(field.index));
        }
        return made;
    }();
    return groups;
}

// Reads the group's fields from the beacon's bytes with read, scaled by S.
template <Scale S, typename Read>
void readPlaces(const FieldGroup& group, const quint8* beacon, std::array<double, FieldCount>& values, Read read)
{
    for (const auto& [offset, index] : group.places)
        values[index] = scaled(read(beacon + offset), S);
}

// The same with the group's scale chosen once, outside the loop.
template <typename Read>
void readGroup(const FieldGroup& group, const quint8* beacon, std::array<double, FieldCount>& values, Read read)
{
    switch (group.scale) {
    case Scale::None: readPlaces<Scale::None>(group, beacon, values, read); break;
    case Scale::Div4: readPlaces<Scale::Div4>(group, beacon, values, read); break;
    case Scale::Div100: readPlaces<Scale::Div100>(group, beacon, values, read); break;
    case Scale::Div256: readPlaces<Scale::Div256>(group, beacon, values, read); break;
    case Scale::Milli: readPlaces<Scale::Milli>(group, beacon, values, read); break;
    }
}

// Every field but the ICAO address of a beacon whose bytes all lie in the buffer.
void readAllFields(const quint8* beacon, std::array<double, FieldCount>& values)
{
    for (const FieldGroup& group : fieldGroups()) {
        switch (group.reader) {
        case Reader::U8: readGroup(group, beacon, values, [](const quint8* b) { return double(b[0]); }); break;
        case Reader::U16BE:
            readGroup(group, beacon, values, [](const quint8* b) { return double(bigEndian16(b)); });
            break;
        case Reader::S16BE:
            readGroup(group, beacon, values,
                      [](const quint8* b) { return double(static_cast<qint16>(bigEndian16(b))); });
            break;
        case Reader::S32BE:
            readGroup(group, beacon, values,
                      [](const quint8* b) { return double(static_cast<qint32>(bigEndian32(b))); });
            break;
        case Reader::F32BE:
            readGroup(group, beacon, values,
                      [](const quint8* b) { return double(std::bit_cast<float>(bigEndian32(b))); });
            break;
        case Reader::IcaoBytes: break;
        }
    }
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
        readAllFields(beacon, record.values);
    } else {
        if (auto seconds = readS32BE(buffer, base + BeaconTimeOffset)) {
            record.beaconTime = static_cast<qint32>(*seconds);
            format.writeUnixTimeText(record.beaconTime, record.timeText);
        }
        for (const FieldDef& field : FieldTable)
            if (field.reader != Reader::IcaoBytes)
                if (auto value = readField(buffer, field, base + field.offset))
                    record.values[static_cast<size_t>(field.index)] = scaled(*value, field.scale);
    }
    // The aircraft address is kept as text; its value slot stays as it is.
    const int icao = base + FieldTable[IcaoField].offset;
    char16_t text[6];
    qsizetype length = 0;
    for (int k = 0; k < 3; ++k) {
        if (auto byte = buffer.at(icao + k)) {
            text[length++] = static_cast<char16_t>(HexPairs[*byte][0]);
            text[length++] = static_cast<char16_t>(HexPairs[*byte][1]);
        }
    }
    record.icaoText.resize(length);
    std::memcpy(static_cast<void*>(record.icaoText.data()), text, static_cast<size_t>(length) * sizeof(char16_t));
}

} // namespace tavrik
