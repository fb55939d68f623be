#pragma once

#include <QVector>

#include <memory>

namespace tavrik {

class ArchiveBeacons;
class BeaconStore;
class LocaleFormat;
struct BeaconRecord;

// A column of numbers over the rows (their times, or a field's values) kept from one chart to the
// next, with what it was read from.
struct RowColumn
{
    QVector<double> values;
    const ArchiveBeacons* archive = nullptr; // nullptr: read from the store, so never extended
    quint64 revision = 0;
    int field = -1; // the field's index; -1: the beacon times
};

// The records the window browses and charts, rows 1..count(): the store of the last load or live
// reception, or the beacons of an open mission archive, which are decoded as they are asked for.
// Cheap to copy; what it views must outlive it.
class BeaconRows
{
public:
    // The store's records (a load or live reception without an archive).
    BeaconRows(const BeaconStore& store); // NOLINT: a store is the common case, passed as it is
    // The archive's beacons in beacon-time order, decoded with format.
    BeaconRows(const ArchiveBeacons& archive, const LocaleFormat& format);

    int count() const;
    bool isArchive() const { return m_archive != nullptr; }
    const ArchiveBeacons* archive() const { return m_archive; }

    // The record of row; the store's slot as it is (0..15000), an archive row outside 1..count()
    // as an empty record. An archive's record stays valid until the next call.
    const BeaconRecord& record(int row) const;
    qint64 beaconTime(int row) const;
    // The stored number of a field in row, as record(row).values holds it.
    double value(int row, int fieldIndex) const;
    // The beacon times of rows 1..count() at index row - 1.
    QVector<double> times() const;
    // The stored numbers of a field in rows 1..count(); a value that is not finite is NaN.
    QVector<double> fieldValues(int fieldIndex) const;
    // Bring column, as an earlier call left it, up to times() or fieldValues(fieldIndex). When it
    // was read from these archive rows and they have only gained rows at their end since (live
    // beacons into an open archive), only the new rows are read and the result is true.
    bool updateTimes(RowColumn& column) const;
    bool updateFieldValues(int fieldIndex, RowColumn& column) const;

private:
    struct Decoded;

    // Whether column holds field's numbers (-1: times) in the first rows of this archive as they
    // still are.
    bool extends(const RowColumn& column, int field) const;

    const BeaconStore* m_store = nullptr;
    const ArchiveBeacons* m_archive = nullptr;
    const LocaleFormat* m_format = nullptr;
    std::shared_ptr<Decoded> m_decoded; // the archive row decoded last
};

} // namespace tavrik
