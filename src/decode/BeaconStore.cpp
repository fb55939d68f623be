#include "BeaconStore.h"

#include "FrameBuffer.h"
#include "HexText.h"
#include "LocaleFormat.h"

namespace tavrik {

namespace {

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

} // namespace

void decodeBeacon(const FrameBuffer& buffer, int base, const LocaleFormat& format, BeaconRecord& record)
{
    if (auto seconds = readS32BE(buffer, base + BeaconTimeOffset)) {
        record.beaconTime = static_cast<qint32>(*seconds);
        record.timeText = format.unixTimeText(record.beaconTime);
    }
    for (const FieldDef& field : FieldTable) {
        if (field.reader == Reader::IcaoBytes) {
            // The aircraft address is kept as text; the field's value slot stays as it is.
            QChar text[6];
            qsizetype length = 0;
            for (int k = 0; k < 3; ++k) {
                if (auto byte = buffer.at(base + field.offset + k)) {
                    text[length++] = QLatin1Char(HexPairs[*byte][0]);
                    text[length++] = QLatin1Char(HexPairs[*byte][1]);
                }
            }
            record.icaoText = QString(text, length);
            continue;
        }
        if (auto value = readField(buffer, field, base + field.offset))
            record.values[static_cast<size_t>(field.index)] = scaled(*value, field.scale);
    }
}

} // namespace tavrik
