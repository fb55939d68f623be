/*
 * Lays out how the 216-byte beacon is decoded into 95 housekeeping values: each FieldDef row names
 * the first beacon byte, how to read it, which scale to apply, how to show the result and which
 * panel lists it. Rows sit in field order, so row i has index i, and code looks rows up by
 * position, as fieldValueText does for both the table and a record's values. readerWidth gives
 * each reader's byte count, and a compile-time check uses it to prove that every row fits inside
 * the beacon.
 */
#pragma once

#include <algorithm>
#include <array>
#include <string_view>

namespace tavrik {

// Sizes FieldTable: more rows than this fail to compile, while fewer would leave zero-filled rows
// at the end (index 0, offset 0, Reader::U8) that still pass the bounds check below.
inline constexpr int FieldCount = 95;
// Field 59 carries no number: its text is the record's ICAO address (beacon bytes 125-127).
inline constexpr int IcaoField = 59;
// Field 60 stores seconds since 1970 and is shown as a time text.
inline constexpr int TimestampField = 60;

// The panel that lists a field; Panel::None is used by field 0 alone.
enum class Panel { None, Obc, Com, Eps, Plovir, Hub, Adcs };
// How a field's bytes become a value: big-endian unsigned or two's complement integers, a
// big-endian IEEE single, or the three ICAO bytes; readerWidth gives the byte count of each.
enum class Reader { U8, U16BE, S16BE, S32BE, F32BE, IcaoBytes };
// Scales in use: Div4 for fields 2-9, Div100 for field 18, Milli for fields 21-24 and Div256 for
// field 67; every other row uses None.
enum class Scale { None, Div4, Div100, Div256, Milli };
// fieldValueText picks the text by this: Hex gives "0x" and upper-case digits (fields 42, 70, 81,
// 85 and 86), IcaoText shows the record's ICAO text instead of its number, TimeText the locale's
// time text of the stored seconds, and Number the general number text.
enum class ShownAs { Number, Hex, IcaoText, TimeText };

// One housekeeping value of the beacon. offset counts beacon bytes from 0.
struct FieldDef
{
    // Equals the row's position in FieldTable; fieldValueText and the caption functions look rows
    // up by position, not by this member.
    int index;
    // Read as Latin-1 by fieldCaption. Captions repeat across panels (fields 1, 20, 65 and 68 all
    // say "Boot Count"), so a caption alone does not name one field.
    std::string_view caption;
    // Read as Latin-1; fieldChartCaption appends " (unit)" only when this is non-empty.
    std::string_view unit; // empty when the field has none
    Panel panel;
    // The first byte read; the value spans readerWidth(reader) bytes from here, so field 58 at 120
    // covers 120-123. Rows need not abut: field 59 starts at 125.
    int offset;
    // Also fixes the width that the bounds check below tests.
    Reader reader;
    Scale scale;
    ShownAs shownAs;
};

// The 95 fields of the 216-byte beacon. Irregular places that are exactly as the satellite sends
// them: field 67 is a signed 16-bit value over bytes 152-153, and byte 153 is also the high byte
// of field 68; all other 16-bit fields are unsigned, temperatures and currents included; byte 151
// and byte 124 are read by no field.
// clang-format off
inline constexpr std::array<FieldDef, FieldCount> FieldTable{{
    {0, "Flags", "", Panel::None, 8, Reader::U8, Scale::None, ShownAs::Number},
    {1, "Boot Count", "", Panel::Obc, 9, Reader::U16BE, Scale::None, ShownAs::Number},
    {2, "Board Temp #1", "C", Panel::Obc, 11, Reader::U16BE, Scale::Div4, ShownAs::Number},
    {3, "Board Temp #2", "C", Panel::Obc, 13, Reader::U16BE, Scale::Div4, ShownAs::Number},
    {4, "Panel X+ Temp", "C", Panel::Obc, 15, Reader::U16BE, Scale::Div4, ShownAs::Number},
    {5, "Panel X- Temp", "C", Panel::Obc, 17, Reader::U16BE, Scale::Div4, ShownAs::Number},
    {6, "Panel Y+ Temp", "C", Panel::Obc, 19, Reader::U16BE, Scale::Div4, ShownAs::Number},
    {7, "Panel Y- Temp", "C", Panel::Obc, 21, Reader::U16BE, Scale::Div4, ShownAs::Number},
    {8, "Panel Z+ Temp", "C", Panel::Obc, 23, Reader::U16BE, Scale::Div4, ShownAs::Number},
    {9, "Panel Z- Temp", "C", Panel::Obc, 25, Reader::U16BE, Scale::Div4, ShownAs::Number},
    {10, "bytes corr", "", Panel::Com, 27, Reader::U16BE, Scale::None, ShownAs::Number},
    {11, "RX packets", "", Panel::Com, 29, Reader::U16BE, Scale::None, ShownAs::Number},
    {12, "TX errors", "", Panel::Com, 31, Reader::U16BE, Scale::None, ShownAs::Number},
    {13, "TX packets", "", Panel::Com, 33, Reader::U16BE, Scale::None, ShownAs::Number},
    {14, "last Temp A", "C", Panel::Com, 35, Reader::U16BE, Scale::None, ShownAs::Number},
    {15, "last Temp B", "C", Panel::Com, 37, Reader::U16BE, Scale::None, ShownAs::Number},
    {16, "last  RSSI", "dBm", Panel::Com, 39, Reader::U16BE, Scale::None, ShownAs::Number},
    {17, "last RF Err", "Hz", Panel::Com, 41, Reader::U16BE, Scale::None, ShownAs::Number},
    {18, "last Batt Volt", "V", Panel::Com, 43, Reader::U16BE, Scale::Div100, ShownAs::Number},
    {19, "last TX Curr", "mA", Panel::Com, 45, Reader::U16BE, Scale::None, ShownAs::Number},
    {20, "Boot Count", "", Panel::Com, 47, Reader::U16BE, Scale::None, ShownAs::Number},
    {21, "Boost Conv Volt #1", "V", Panel::Eps, 49, Reader::U16BE, Scale::Milli, ShownAs::Number},
    {22, "Boost Conv Volt #2", "V", Panel::Eps, 51, Reader::U16BE, Scale::Milli, ShownAs::Number},
    {23, "Boost Conv Volt #3", "V", Panel::Eps, 53, Reader::U16BE, Scale::Milli, ShownAs::Number},
    {24, "Batt Voltage", "V", Panel::Eps, 55, Reader::U16BE, Scale::Milli, ShownAs::Number},
    {25, "Curr Out #1", "mA", Panel::Eps, 57, Reader::U16BE, Scale::None, ShownAs::Number},
    {26, "Curr Out #2", "mA", Panel::Eps, 59, Reader::U16BE, Scale::None, ShownAs::Number},
    {27, "Curr Out #3", "mA", Panel::Eps, 61, Reader::U16BE, Scale::None, ShownAs::Number},
    {28, "Curr Out #4", "mA", Panel::Eps, 63, Reader::U16BE, Scale::None, ShownAs::Number},
    {29, "Curr Out #5", "mA", Panel::Eps, 65, Reader::U16BE, Scale::None, ShownAs::Number},
    {30, "Curr Out #6", "mA", Panel::Eps, 67, Reader::U16BE, Scale::None, ShownAs::Number},
    {31, "Curr In #1", "mA", Panel::Eps, 69, Reader::U16BE, Scale::None, ShownAs::Number},
    {32, "Curr In #2", "mA", Panel::Eps, 71, Reader::U16BE, Scale::None, ShownAs::Number},
    {33, "Curr In #3", "mA", Panel::Eps, 73, Reader::U16BE, Scale::None, ShownAs::Number},
    {34, "Boost Conv Curr", "mA", Panel::Eps, 75, Reader::U16BE, Scale::None, ShownAs::Number},
    {35, "Batt Curr", "mA", Panel::Eps, 77, Reader::U16BE, Scale::None, ShownAs::Number},
    {36, "Temp Sensor #1", "C", Panel::Eps, 79, Reader::U16BE, Scale::None, ShownAs::Number},
    {37, "Temp Sensor #2", "C", Panel::Eps, 81, Reader::U16BE, Scale::None, ShownAs::Number},
    {38, "Temp Sensor #3", "C", Panel::Eps, 83, Reader::U16BE, Scale::None, ShownAs::Number},
    {39, "Temp Sensor #4", "C", Panel::Eps, 85, Reader::U16BE, Scale::None, ShownAs::Number},
    {40, "Temp Sensor #5", "C", Panel::Eps, 87, Reader::U16BE, Scale::None, ShownAs::Number},
    {41, "Temp Sensor #6", "C", Panel::Eps, 89, Reader::U16BE, Scale::None, ShownAs::Number},
    {42, "Output Status", "", Panel::Eps, 91, Reader::U8, Scale::None, ShownAs::Hex},
    {43, "EPS Reboots", "", Panel::Eps, 92, Reader::U16BE, Scale::None, ShownAs::Number},
    {44, "WDT I2C Reboots", "", Panel::Eps, 94, Reader::U16BE, Scale::None, ShownAs::Number},
    {45, "WDT GND Reboots", "", Panel::Eps, 96, Reader::U16BE, Scale::None, ShownAs::Number},
    {46, "Boot Cause", "", Panel::Eps, 98, Reader::U8, Scale::None, ShownAs::Number},
    {47, "Latchup #1", "", Panel::Eps, 99, Reader::U16BE, Scale::None, ShownAs::Number},
    {48, "Latchup #2", "", Panel::Eps, 101, Reader::U16BE, Scale::None, ShownAs::Number},
    {49, "Latchup #3", "", Panel::Eps, 103, Reader::U16BE, Scale::None, ShownAs::Number},
    {50, "Latchup #4", "", Panel::Eps, 105, Reader::U16BE, Scale::None, ShownAs::Number},
    {51, "Latchup #5", "", Panel::Eps, 107, Reader::U16BE, Scale::None, ShownAs::Number},
    {52, "Latchup #6", "", Panel::Eps, 109, Reader::U16BE, Scale::None, ShownAs::Number},
    {53, "Battery Mode", "", Panel::Eps, 111, Reader::U8, Scale::None, ShownAs::Number},
    {54, "Avg FPS 5min", "", Panel::Plovir, 112, Reader::U16BE, Scale::None, ShownAs::Number},
    {55, "Avg FPS 1min", "", Panel::Plovir, 114, Reader::U16BE, Scale::None, ShownAs::Number},
    {56, "Avg FPS 10sec", "", Panel::Plovir, 116, Reader::U16BE, Scale::None, ShownAs::Number},
    {57, "Plane Count", "", Panel::Plovir, 118, Reader::U16BE, Scale::None, ShownAs::Number},
    {58, "Frame Count", "", Panel::Plovir, 120, Reader::S32BE, Scale::None, ShownAs::Number},
    {59, "Last ICAO", "", Panel::Plovir, 125, Reader::IcaoBytes, Scale::None, ShownAs::IcaoText},
    {60, "last Timestamp", "", Panel::Plovir, 128, Reader::S32BE, Scale::None, ShownAs::TimeText},
    {61, "last Latitude", "deg", Panel::Plovir, 132, Reader::F32BE, Scale::None, ShownAs::Number},
    {62, "last Longitude", "deg", Panel::Plovir, 136, Reader::F32BE, Scale::None, ShownAs::Number},
    {63, "last Altitude", "ft", Panel::Plovir, 140, Reader::S32BE, Scale::None, ShownAs::Number},
    {64, "CRC corr", "", Panel::Plovir, 144, Reader::S32BE, Scale::None, ShownAs::Number},
    {65, "Boot Count", "", Panel::Plovir, 148, Reader::U16BE, Scale::None, ShownAs::Number},
    {66, "Boot Cause", "", Panel::Plovir, 150, Reader::U8, Scale::None, ShownAs::Number},
    {67, "Temperature", "C", Panel::Hub, 152, Reader::S16BE, Scale::Div256, ShownAs::Number},
    {68, "Boot Count", "", Panel::Hub, 153, Reader::U16BE, Scale::None, ShownAs::Number},
    {69, "Reset Cause", "", Panel::Hub, 155, Reader::U8, Scale::None, ShownAs::Number},
    {70, "Switch Status", "", Panel::Hub, 156, Reader::U8, Scale::None, ShownAs::Hex},
    {71, "Burn tries #1", "", Panel::Hub, 157, Reader::U16BE, Scale::None, ShownAs::Number},
    {72, "Burn tries #2", "", Panel::Hub, 159, Reader::U16BE, Scale::None, ShownAs::Number},
    {73, "Tumble Rate X", "", Panel::Adcs, 161, Reader::F32BE, Scale::None, ShownAs::Number},
    {74, "Tumble Rate Y", "", Panel::Adcs, 165, Reader::F32BE, Scale::None, ShownAs::Number},
    {75, "Tumble Rate Z", "", Panel::Adcs, 169, Reader::F32BE, Scale::None, ShownAs::Number},
    {76, "Tumble Norm #1", "", Panel::Adcs, 173, Reader::F32BE, Scale::None, ShownAs::Number},
    {77, "Tumble Norm #2", "", Panel::Adcs, 177, Reader::F32BE, Scale::None, ShownAs::Number},
    {78, "Magnetometer X", "", Panel::Adcs, 181, Reader::F32BE, Scale::None, ShownAs::Number},
    {79, "Magnetometer Y", "", Panel::Adcs, 185, Reader::F32BE, Scale::None, ShownAs::Number},
    {80, "Magnetometer Z", "", Panel::Adcs, 189, Reader::F32BE, Scale::None, ShownAs::Number},
    {81, "Status", "", Panel::Adcs, 193, Reader::U8, Scale::None, ShownAs::Hex},
    {82, "Torquer duty X", "", Panel::Adcs, 194, Reader::F32BE, Scale::None, ShownAs::Number},
    {83, "Torquer duty Y", "", Panel::Adcs, 198, Reader::F32BE, Scale::None, ShownAs::Number},
    {84, "Torquer duty Z", "", Panel::Adcs, 202, Reader::F32BE, Scale::None, ShownAs::Number},
    {85, "ADS State", "", Panel::Adcs, 206, Reader::U8, Scale::None, ShownAs::Hex},
    {86, "ACS State", "", Panel::Adcs, 207, Reader::U8, Scale::None, ShownAs::Hex},
    {87, "Sun Sensor #1", "", Panel::Adcs, 208, Reader::U8, Scale::None, ShownAs::Number},
    {88, "Sun Sensor #2", "", Panel::Adcs, 209, Reader::U8, Scale::None, ShownAs::Number},
    {89, "Sun Sensor #3", "", Panel::Adcs, 210, Reader::U8, Scale::None, ShownAs::Number},
    {90, "Sun Sensor #4", "", Panel::Adcs, 211, Reader::U8, Scale::None, ShownAs::Number},
    {91, "Sun Sensor #5", "", Panel::Adcs, 212, Reader::U8, Scale::None, ShownAs::Number},
    {92, "Sun Sensor #6", "", Panel::Adcs, 213, Reader::U8, Scale::None, ShownAs::Number},
    {93, "Sun Sensor #7", "", Panel::Adcs, 214, Reader::U8, Scale::None, ShownAs::Number},
    {94, "Sun Sensor #8", "", Panel::Adcs, 215, Reader::U8, Scale::None, ShownAs::Number},
}};
// clang-format on

// The beacon's own time: seconds since 1970 as a signed 32-bit value at bytes 4-7.
inline constexpr int BeaconTimeOffset = 4;

// The beacon's length in bytes. Every field lies within it.
inline constexpr int BeaconSize = 216;

// Bytes each reader consumes; constexpr so that the static_assert below can call it while
// compiling.
constexpr int readerWidth(Reader reader)
{
    switch (reader) {
    case Reader::U8: return 1;
    case Reader::U16BE:
    case Reader::S16BE: return 2;
    case Reader::IcaoBytes: return 3;
    case Reader::S32BE:
    case Reader::F32BE: return 4;
    }
    // Reached only for a value outside the enumerators; every listed reader returns above.
    return 0;
}

// Checks bounds only: overlapping rows such as 67 and 68, which share byte 153, pass, and so would
// two rows at the same offset.
static_assert(std::all_of(FieldTable.begin(), FieldTable.end(),
                          [](const FieldDef& field) {
                              // Offsets are 0-based, so the last byte is BeaconSize - 1 = 215:
                              // field 94 at 215 with width 1 ends at 216 and passes, while a
                              // 4-byte read at 213 would end at 217 and fail to compile.
                              return field.offset >= 0 && field.offset + readerWidth(field.reader) <= BeaconSize;
                          }),
              "a field reaches outside the beacon");

} // namespace tavrik
