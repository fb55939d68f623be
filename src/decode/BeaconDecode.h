#pragma once

namespace tavrik {

struct BeaconRecord;
class FrameBuffer;
class LocaleFormat;

// Decodes the beacon whose byte k stands at buffer position base + k into record: the time text,
// every field of the FieldTable in index order (field 59 excepted) and the ICAO text. A field whose
// bytes lie outside the buffer keeps the record's earlier value.
void decodeBeacon(const FrameBuffer& buffer, int base, const LocaleFormat& format, BeaconRecord& record);

} // namespace tavrik
