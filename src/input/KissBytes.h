#pragma once

#include <QtGlobal>

namespace tavrik::kiss {

// The bytes of KISS framing, the same for recordings and live streams: FEND opens and closes a
// frame; inside one, FESC TFEND stands for a FEND byte and FESC TFESC for a FESC byte.
constexpr quint8 Fend = 0xC0;
constexpr quint8 Fesc = 0xDB;
constexpr quint8 Tfend = 0xDC;
constexpr quint8 Tfesc = 0xDD;
// The type byte of a frame that holds a reception time: milliseconds since 1970 (UTC), 8 bytes,
// most significant first.
constexpr quint8 TimestampType = 9;

} // namespace tavrik::kiss
