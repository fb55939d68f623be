#pragma once

#include <QVector>

#include <memory>

namespace tavrik {

class ArchiveBeacons;
class BeaconStore;
class LocaleFormat;
struct BeaconRecord;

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

private:
    struct Decoded;

    const BeaconStore* m_store = nullptr;
    const ArchiveBeacons* m_archive = nullptr;
    const LocaleFormat* m_format = nullptr;
    std::shared_ptr<Decoded> m_decoded; // the archive row decoded last
};

} // namespace tavrik
