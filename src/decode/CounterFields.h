#pragma once

#include "FieldTable.h"

#include <algorithm>
#include <array>

namespace tavrik {

// What a rise of a counter field says the satellite did.
enum class CounterKind { Reboot, Latchup, Burn };

struct CounterField
{
    int fieldIndex;
    CounterKind kind;
    // The bits of the value that count. The HUB's boot count (field 68, bytes 153-154) shares its
    // high byte with the HUB temperature's fraction (bytes 152-153), which changes from beacon to
    // beacon: only its low byte counts boots.
    int countedBits = 0xFFFF;
};

// The fields that count things the satellite did: the boot counts of the OBC, COM, PLOVIR and HUB,
// the EPS and watchdog reboots, the six latch-up counters and the two burn-try counters. A counter's
// value is its counted bits (see CounterField::countedBits).
// clang-format off
inline constexpr std::array<CounterField, 15> CounterFields{{
    {1, CounterKind::Reboot},  {20, CounterKind::Reboot}, {43, CounterKind::Reboot}, {44, CounterKind::Reboot},
    {45, CounterKind::Reboot}, {47, CounterKind::Latchup}, {48, CounterKind::Latchup}, {49, CounterKind::Latchup},
    {50, CounterKind::Latchup}, {51, CounterKind::Latchup}, {52, CounterKind::Latchup}, {65, CounterKind::Reboot},
    {68, CounterKind::Reboot, 0xFF}, {71, CounterKind::Burn},    {72, CounterKind::Burn},
}};
// clang-format on

static_assert(std::all_of(CounterFields.begin(), CounterFields.end(),
                          [](const CounterField& counter) {
                              const FieldDef& field = FieldTable[static_cast<size_t>(counter.fieldIndex)];
                              return field.reader == Reader::U16BE && field.scale == Scale::None &&
                                     field.shownAs == ShownAs::Number;
                          }),
              "a counter field is not a whole number");

} // namespace tavrik
