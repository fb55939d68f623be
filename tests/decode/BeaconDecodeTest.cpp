#include "decode/BeaconDecode.h"

#include "../QtPrinters.h"
#include "../TestBeacons.h"
#include "decode/FieldText.h"
#include "input/ReaderState.h"

#include <gtest/gtest.h>

using namespace tavrik;
using tavrik::test::beacon;

namespace {

// Decodes a beacon placed at buffer position base + k, as the KISS reader (base 2) does.
BeaconRecord decoded(const tavrik::test::BeaconBytes& bytes, int base = 2)
{
    FrameBuffer buffer;
    for (size_t k = 0; k < bytes.size(); ++k)
        buffer.set(base + qint64(k), bytes[k]);
    BeaconRecord record;
    decodeBeacon(buffer, base, LocaleFormat(QLocale(QLocale::German, QLocale::Germany)), record);
    return record;
}

} // namespace

TEST(BeaconDecode, ScalesAndIrregularPlaces)
{
    const BeaconRecord r = decoded(
        beacon({{4, 0x5A},   {5, 0x35},   {6, 0xF5},   {7, 0x22}, // beacon time
                {11, 0x00},  {12, 0x5A},                          // Board Temp #1
                {39, 0xFF},  {40, 0x9C},                          // last  RSSI
                {43, 0x03},  {44, 0x20},                          // last Batt Volt
                {55, 0x1F},  {56, 0x40},                          // Batt Voltage
                {120, 0xFF}, {121, 0xFF}, {122, 0xFF}, {123, 0xFE}, {125, 0x4B}, {126, 0x0A}, {127, 0xC3}, // ICAO
                {132, 0x3F}, {133, 0x80},                 // last Latitude 1.0
                {152, 0xFF}, {153, 0x80}, {154, 0x02}})); // Temperature
    EXPECT_EQ(r.values[2], 22.5);
    EXPECT_EQ(r.values[16], 65436); // unsigned, as the satellite's value is read
    EXPECT_EQ(r.values[18], 8);
    EXPECT_EQ(r.values[24], 8);
    EXPECT_EQ(r.values[58], -2);
    EXPECT_EQ(r.values[61], 1.0);
    EXPECT_EQ(r.values[67], -0.5);
    EXPECT_EQ(r.values[68], 0x8002); // byte 153 is also the high byte of field 68
    EXPECT_EQ(r.values[IcaoField], 0);
    EXPECT_EQ(r.icaoText, "4B0AC3");
    EXPECT_EQ(r.beaconTime, 1513485602);
    EXPECT_EQ(r.timeText, "17.12.2017 04:40:02");
}

// Fields whose bytes lie in the buffer read the same wherever the beacon stands; the last three,
// past position 512 here, keep what the record held.
TEST(BeaconDecode, FieldsPastTheBufferKeepTheirValues)
{
    tavrik::test::BeaconBytes bytes{};
    for (size_t k = 0; k < bytes.size(); ++k)
        bytes[k] = static_cast<quint8>(k * 7 + 3);
    const BeaconRecord inside = decoded(bytes, 2);
    FrameBuffer buffer;
    const int base = FrameBuffer::Size - 212; // bytes 213 to 215 fall outside
    for (size_t k = 0; k < bytes.size(); ++k)
        buffer.set(base + qint64(k), bytes[k]);
    BeaconRecord record;
    record.values.fill(-1);
    decodeBeacon(buffer, base, LocaleFormat(QLocale(QLocale::German, QLocale::Germany)), record);
    for (const FieldDef& field : FieldTable) {
        const auto i = static_cast<size_t>(field.index);
        if (field.offset >= 213) {
            EXPECT_EQ(record.values[i], -1) << field.caption;
        } else if (field.reader != Reader::IcaoBytes) {
            EXPECT_EQ(record.values[i], inside.values[i]) << field.caption;
        }
    }
    EXPECT_EQ(record.timeText, inside.timeText);
    EXPECT_EQ(record.icaoText, inside.icaoText);
}

TEST(BeaconDecode, IcaoKeepsLeadingZerosAndBaseZeroReadsTheSameFields)
{
    const auto bytes = beacon({{0, 0x77}, {8, 0x05}, {125, 0x00}, {126, 0x0A}, {127, 0xFF}, {215, 0x09}});
    const BeaconRecord kiss = decoded(bytes, 2);
    const BeaconRecord text = decoded(bytes, 0);
    EXPECT_EQ(kiss.icaoText, "000AFF");
    EXPECT_EQ(kiss.values, text.values);
    EXPECT_EQ(kiss.values[0], 5);
    EXPECT_EQ(kiss.values[94], 9);
}

TEST(BeaconDecode, ValueTextsFollowTheFieldsDisplayForm)
{
    const LocaleFormat german(QLocale(QLocale::German, QLocale::Germany));
    BeaconRecord r;
    r.values[42] = 0;
    r.values[70] = 5;
    r.values[81] = 200;
    r.values[60] = 1513485602;
    r.values[24] = 4123 * 0.001;
    r.values[2] = 22.5;
    r.icaoText = "4B0AC3";
    EXPECT_EQ(fieldValueText(r, 42, german), "0x0");
    EXPECT_EQ(fieldValueText(r, 70, german), "0x5");
    EXPECT_EQ(fieldValueText(r, 81, german), "0xC8");
    EXPECT_EQ(fieldValueText(r, 59, german), "4B0AC3");
    EXPECT_EQ(fieldValueText(r, 60, german), "17.12.2017 04:40:02");
    EXPECT_EQ(fieldValueText(r, 24, german), "4,123");
    EXPECT_EQ(fieldValueText(r, 2, german), "22,5");
    // An empty slot: numbers 0, hex 0x0, time of 0 seconds as a date alone.
    const BeaconRecord empty;
    EXPECT_EQ(fieldValueText(empty, 1, german), "0");
    EXPECT_EQ(fieldValueText(empty, 85, german), "0x0");
    EXPECT_EQ(fieldValueText(empty, 60, german), "01.01.1970");
    EXPECT_EQ(fieldValueText(empty, 59, german), "");
}

TEST(BeaconDecode, CaptionsAndLabels)
{
    EXPECT_EQ(fieldChartCaption(21), "Boost Conv Volt #1 (V)");
    EXPECT_EQ(fieldChartCaption(2), "Board Temp #1 (C)");
    EXPECT_EQ(fieldChartCaption(59), "Last ICAO");
    EXPECT_EQ(fieldChartCaption(60), "last Timestamp");
    EXPECT_EQ(fieldCaption(16), "last  RSSI");
    EXPECT_EQ(timeOfDayText(1513485602), "04:40:02");
    EXPECT_EQ(timeOfDayText(1513468800), "00:00:00");
    EXPECT_EQ(timeOfDayText(-1), "23:59:59");
}

TEST(BeaconStore, ResetKeepsOldSlotsAndCapacityIsFifteenThousand)
{
    ReaderState session;
    for (int i = 0; i < 10; ++i)
        session.store.append()->values[1] = i + 1;
    session.store.reset();
    for (int i = 0; i < 3; ++i)
        session.store.append()->values[1] = 100 + i;
    EXPECT_EQ(session.store.count(), 3);
    EXPECT_EQ(session.store.record(3).values[1], 102);
    EXPECT_EQ(session.store.record(4).values[1], 4); // the earlier load's beacon is still there

    session.store.reset();
    for (int i = 0; i < BeaconStore::Capacity; ++i)
        ASSERT_NE(session.store.append(), nullptr);
    EXPECT_TRUE(session.store.isFull());
    EXPECT_EQ(session.store.append(), nullptr);
    EXPECT_EQ(session.store.count(), BeaconStore::Capacity);
}
