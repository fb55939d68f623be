/*
 * Holds a mission archive's beacons in memory for browsing. The raw bytes sit in blocks of
 * BlockBeacons slots that never move once made. Each beacon, by arrival index, has an Entry with
 * its first reception time and a slice of one shared station pool. m_order maps rows to arrival
 * indexes in beacon-time order. load fills all of this from the archive; add either gives a held
 * identical beacon a new station or inserts a new row. Columns for charts are read from the raw
 * bytes only when asked, and only past what the caller already holds.
 */
#include "ArchiveBeacons.h"

#include "decode/BeaconDecode.h"
#include "decode/FieldTable.h"
#include "decode/FrameBuffer.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

namespace tavrik {

struct ArchiveBeacons::Block
{
    std::array<quint8, BlockBeacons * Archive::BeaconBytes> bytes;
};

ArchiveBeacons::ArchiveBeacons() = default;
ArchiveBeacons::~ArchiveBeacons() = default;

void ArchiveBeacons::clear()
{
    // Anything read under the old revision no longer matches the rows.
    ++m_revision;
    m_blocks.clear();
    m_entries.clear();
    m_stationPool.clear();
    m_order.clear();
    m_blocks.shrink_to_fit();
    m_entries.shrink_to_fit();
    m_stationPool.shrink_to_fit();
    m_order.shrink_to_fit();
}

bool ArchiveBeacons::load(Archive& archive, QString& error)
{
    clear();
    // Room for live beacons to come: growing a million entries would hold the window up.
    const auto archived = static_cast<size_t>(std::max<qint64>(archive.beaconCount(), 0));
    // For 80,000 archived beacons: 80,000 + 10,000 + 4,096 = 94,096 reserved.
    const size_t expected = archived + archived / 8 + BlockBeacons;
    m_entries.reserve(expected);
    m_order.reserve(expected);
    m_stationPool.reserve(expected);
    std::vector<quint16> stations;
    const bool read = archive.forEachBeacon(
        std::numeric_limits<qint32>::min(), std::numeric_limits<qint32>::max(),
        [&](const quint8* bytes, std::span<const Archive::Reception> receptions) {
            // Stations are kept once each, in the order the receptions are handed over, so the
            // first heard comes first.
            stations.clear();
            for (const Archive::Reception& reception : receptions)
                if (std::find(stations.begin(), stations.end(), reception.station) == stations.end())
                    stations.push_back(static_cast<quint16>(reception.station));
            const qint64 first = receptions.empty() ? Archive::UnknownTime : receptions[0].time;
            // m_order is appended as it comes, so firstRowFrom's binary search holds only if
            // forEachBeacon hands beacons over in beacon-time order.
            m_order.push_back(store(bytes, first, stations));
            return true;
        });
    if (!read) {
        error = archive.error();
        // A partial load is dropped, so a failed load leaves nothing held.
        clear();
        return false;
    }
    return true;
}

quint8* ArchiveBeacons::slot(quint32 index) const
{
    // Arrival index 5000 is block 1, slot 904, at byte 904 * 216 of that block.
    return m_blocks[index / BlockBeacons]->bytes.data() + (index % BlockBeacons) * Archive::BeaconBytes;
}

quint32 ArchiveBeacons::store(const quint8* bytes, qint64 receptionTime, std::span<const quint16> stations)
{
    const auto index = static_cast<quint32>(m_entries.size());
    // Index 0, 4096, 8192 and so on each open a fresh block.
    if (index % BlockBeacons == 0)
        m_blocks.push_back(std::make_unique<Block>());
    std::memcpy(slot(index), bytes, Archive::BeaconBytes);
    m_entries.push_back(
        {receptionTime, static_cast<quint32>(m_stationPool.size()), static_cast<quint16>(stations.size())});
    m_stationPool.insert(m_stationPool.end(), stations.begin(), stations.end());
    return index;
}

const quint8* ArchiveBeacons::bytes(int row) const
{
    // Rows count from 1 and are not checked, so row must be 1..count().
    return slot(m_order[static_cast<size_t>(row - 1)]);
}

qint32 ArchiveBeacons::beaconTime(int row) const
{
    return Archive::beaconTime(bytes(row));
}

qint64 ArchiveBeacons::firstReception(int row) const
{
    return m_entries[m_order[static_cast<size_t>(row - 1)]].firstReception;
}

std::span<const quint16> ArchiveBeacons::stations(int row) const
{
    const Entry& entry = m_entries[m_order[static_cast<size_t>(row - 1)]];
    return {m_stationPool.data() + entry.stationsAt, entry.stationCount};
}

int ArchiveBeacons::firstRowFrom(qint64 time) const
{
    // partition_point needs m_order sorted by beacon time. For times 10, 20, 20, 30, time 20 gives
    // row 2 and time 40 gives row 5, which is count() + 1.
    const auto at = std::partition_point(m_order.begin(), m_order.end(),
                                         [&](quint32 index) { return Archive::beaconTime(slot(index)) < time; });
    return static_cast<int>(at - m_order.begin()) + 1;
}

int ArchiveBeacons::findRow(const quint8* bytes) const
{
    const qint32 time = Archive::beaconTime(bytes);
    // Only rows of the same beacon time are compared, and a match is byte for byte. 0 is never a
    // row, so add tests the result as a truth value.
    for (int row = firstRowFrom(time); row <= count() && beaconTime(row) == time; ++row)
        if (std::memcmp(this->bytes(row), bytes, Archive::BeaconBytes) == 0)
            return row;
    return 0;
}

int ArchiveBeacons::add(const quint8* bytes, qint64 receptionTime, int station)
{
    const auto id = static_cast<quint16>(station);
    if (const int row = findRow(bytes)) {
        Entry& entry = m_entries[m_order[static_cast<size_t>(row - 1)]];
        const std::span<const quint16> known = stations(row);
        if (std::find(known.begin(), known.end(), id) == known.end()) {
            // A change to the last row leaves the revision alone: rows 1..n-1 read earlier are
            // still right.
            if (row < count())
                ++m_revision;
            // The station list moves to the pool's end with the new station; the old one is left.
            std::vector<quint16> grown(known.begin(), known.end());
            grown.push_back(id);
            // The old slice stays in the pool unused until clear.
            entry.stationsAt = static_cast<quint32>(m_stationPool.size());
            entry.stationCount = static_cast<quint16>(grown.size());
            m_stationPool.insert(m_stationPool.end(), grown.begin(), grown.end());
        }
        // An unknown first reception takes any time given; a known one is replaced only by an
        // earlier known time.
        if (entry.firstReception == Archive::UnknownTime ||
            (receptionTime != Archive::UnknownTime && receptionTime < entry.firstReception))
            entry.firstReception = receptionTime;
        return row;
    }
    // New beacons come mostly in time order, so the place is usually the end.
    const qint32 time = Archive::beaconTime(bytes);
    int row = count() + 1;
    // For times 10, 20, 20, 30, a new beacon of time 20 skips past both 20s and lands at row 4,
    // before 30.
    if (count() > 0 && beaconTime(count()) > time) {
        row = firstRowFrom(time);
        while (row <= count() && beaconTime(row) == time)
            ++row;
    }
    // Inserting before the end moves later rows down, so they change.
    if (row <= count())
        ++m_revision;
    const quint16 one[] = {id};
    // A negative station stores the beacon with no stations.
    const quint32 index =
        store(bytes, receptionTime, station >= 0 ? std::span<const quint16>(one) : std::span<const quint16>());
    m_order.insert(m_order.begin() + (row - 1), index);
    return row;
}

QVector<double> ArchiveBeacons::times() const
{
    QVector<double> out;
    appendTimes(out);
    return out;
}

QVector<double> ArchiveBeacons::fieldValues(int fieldIndex) const
{
    QVector<double> out;
    appendFieldValues(fieldIndex, out);
    return out;
}

void ArchiveBeacons::appendTimes(QVector<double>& times) const
{
    appendColumn(times, -1);
}

void ArchiveBeacons::appendFieldValues(int fieldIndex, QVector<double>& values) const
{
    appendColumn(values, fieldIndex);
}

void ArchiveBeacons::appendColumn(QVector<double>& column, int fieldIndex) const
{
    const qsizetype from = std::min<qsizetype>(column.size(), count());
    // Returning before any non-const access keeps a column whose data is shared with a chart from
    // being copied.
    if (from == count())
        return; // nothing new, and a column shared with a chart stays shared
    // A column of every row grows as beacons come live: with room for them, not each time.
    if (column.capacity() < count())
        column.reserve(count() + count() / 8 + BlockBeacons);
    column.resize(count());
    double* out = column.data();
    for (auto r = static_cast<size_t>(from); r < m_order.size(); ++r) {
        const quint8* bytes = slot(m_order[r]);
        // Only rows from `from` on are written; earlier values are kept as the caller had them.
        out[r] = fieldIndex < 0 ? Archive::beaconTime(bytes) : beaconFieldValue(bytes, fieldIndex);
    }
}

double ArchiveBeacons::value(int row, int fieldIndex) const
{
    return beaconFieldValue(bytes(row), fieldIndex);
}

void ArchiveBeacons::decode(int row, const LocaleFormat& format, BeaconRecord& record) const
{
    FrameBuffer buffer;
    // The bytes are copied to position 1 of the buffer, and decoding starts at position 1.
    std::memcpy(buffer.data() + 1, bytes(row), Archive::BeaconBytes);
    decodeBeacon(buffer, 1, format, record);
}

double beaconFieldValue(const quint8* bytes, int fieldIndex)
{
    // A field outside the table gives 0, not NaN.
    if (fieldIndex < 0 || fieldIndex >= FieldCount)
        return 0;
    const FieldDef& field = FieldTable[static_cast<size_t>(fieldIndex)];
    const quint8* b = bytes + field.offset;
    double raw = 0;
    switch (field.reader) {
    case Reader::U8: raw = b[0]; break;
    case Reader::U16BE: raw = bigEndian16(b); break;
    // The two bytes are read as a signed number: 0xFFFE gives -2.
    case Reader::S16BE: raw = static_cast<qint16>(bigEndian16(b)); break;
    case Reader::S32BE: raw = static_cast<qint32>(bigEndian32(b)); break;
    case Reader::F32BE: raw = std::bit_cast<float>(bigEndian32(b)); break;
    // A field of ICAO bytes has no number, so it returns 0 before any scaling.
    case Reader::IcaoBytes: return 0;
    }
    switch (field.scale) {
    case Scale::None: break;
    // A raw 10 scaled by Div4 gives 2.5.
    case Scale::Div4: raw /= 4; break;
    case Scale::Div100: raw /= 100; break;
    case Scale::Div256: raw /= 256; break;
    case Scale::Milli: raw *= 0.001; break;
    }
    // An infinity read from a float becomes NaN, as a NaN stays.
    return std::isfinite(raw) ? raw : std::numeric_limits<double>::quiet_NaN();
}

} // namespace tavrik
