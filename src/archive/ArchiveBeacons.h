#pragma once

#include "Archive.h"

#include <QString>
#include <QVector>

#include <memory>
#include <span>
#include <vector>

namespace tavrik {

class LocaleFormat;
struct BeaconRecord;

// The beacons of a mission archive held in memory for browsing, in beacon-time order: per beacon
// its 216 bytes, its first known reception time and the stations that heard it, about 240 bytes in
// all. Nothing is decoded ahead: a record is decoded when it is shown, and a field over all beacons
// when it is charted. Rows count from 1, as the window's records do.
class ArchiveBeacons
{
public:
    ArchiveBeacons();
    ~ArchiveBeacons();
    ArchiveBeacons(const ArchiveBeacons&) = delete;
    ArchiveBeacons& operator=(const ArchiveBeacons&) = delete;

    // Reads every beacon of the archive, replacing what was held. False, with error, when reading
    // failed; what was held is then gone.
    bool load(Archive& archive, QString& error);
    void clear();

    // A beacon heard at receptionTime (seconds since 1970 or Archive::UnknownTime) by station (an
    // id of the archive). A beacon already held only gains the station; a new one takes its place
    // in beacon-time order. Returns its row.
    int add(const quint8* bytes, qint64 receptionTime, int station);

    int count() const { return static_cast<int>(m_order.size()); }
    // Row 1..count(): its bytes, beacon time (bytes 4-7), first reception time (UnknownTime when
    // none is known) and its stations' ids, first heard first.
    const quint8* bytes(int row) const;
    qint32 beaconTime(int row) const;
    qint64 firstReception(int row) const;
    std::span<const quint16> stations(int row) const;

    // Every beacon time, rows 1..count() at index row - 1.
    QVector<double> times() const;
    // The stored number of field fieldIndex in every beacon, as a decoded record holds it; a value
    // that is not finite becomes NaN.
    QVector<double> fieldValues(int fieldIndex) const;
    // Extend times or values, which hold rows 1..size() as times() or fieldValues() gave them, to
    // every row.
    void appendTimes(QVector<double>& times) const;
    void appendFieldValues(int fieldIndex, QVector<double>& values) const;

    // Changes whenever a row other than the last changes: a load, a clear, a beacon placed before
    // the last, a station added to one. Rows 1..n-1 read under one revision stay as they were while
    // it lasts.
    quint64 revision() const { return m_revision; }
    // The stored number of one field of one row.
    double value(int row, int fieldIndex) const;
    // Decodes row into record, as a load would have.
    void decode(int row, const LocaleFormat& format, BeaconRecord& record) const;

    // The first row whose beacon time is at or after time; count() + 1 when there is none.
    int firstRowFrom(qint64 time) const;

private:
    static constexpr int BlockBeacons = 4096;
    struct Entry
    {
        qint64 firstReception;
        quint32 stationsAt; // into m_stationPool
        quint16 stationCount;
    };
    struct Block;

    quint8* slot(quint32 index) const;
    quint32 store(const quint8* bytes, qint64 receptionTime, std::span<const quint16> stations);
    int findRow(const quint8* bytes) const;
    // Extends column to every row: the beacon times for a fieldIndex below 0, else that field.
    void appendColumn(QVector<double>& column, int fieldIndex) const;

    std::vector<std::unique_ptr<Block>> m_blocks; // bytes by arrival, never moved
    std::vector<Entry> m_entries;                 // by arrival
    std::vector<quint16> m_stationPool;
    std::vector<quint32> m_order; // arrival index of row r at r - 1, in beacon-time order
    quint64 m_revision = 0;
};

// The stored number of field fieldIndex in a beacon's 216 bytes, scaled as the decoder scales it;
// field 59 (text only) gives 0.
double beaconFieldValue(const quint8* bytes, int fieldIndex);

} // namespace tavrik
