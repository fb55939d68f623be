/*
 * Gives the chart one row interface, with rows from 1, over either a live BeaconStore or an
 * ArchiveBeacons. Store rows are read directly. Archive rows are decoded one at a time into a
 * cache that copies share. Columns of times and field values can be grown in place while the
 * archive keeps its revision, and are rebuilt otherwise.
 */
#include "BeaconRows.h"

#include "archive/ArchiveBeacons.h"
#include "decode/BeaconStore.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace tavrik {

// Cache of the last archive row decoded; held by shared_ptr so that const record() can change it.
struct BeaconRows::Decoded
{
    int row = 0;
    BeaconRecord record;
};

BeaconRows::BeaconRows(const BeaconStore& store) : m_store(&store) {}

BeaconRows::BeaconRows(const ArchiveBeacons& archive, const LocaleFormat& format)
    : m_archive(&archive), m_format(&format), m_decoded(std::make_shared<Decoded>())
{
}

int BeaconRows::count() const
{
    // The store's count is clamped to 0..Capacity.
    return m_archive ? m_archive->count() : std::clamp(m_store->count(), 0, BeaconStore::Capacity);
}

const BeaconRecord& BeaconRows::record(int row) const
{
    if (!m_archive)
        return m_store->record(row);
    static const BeaconRecord empty;
    if (row < 1 || row > m_archive->count())
        return empty;
    if (m_decoded->row != row) {
        m_decoded->row = row;
        m_archive->decode(row, *m_format, m_decoded->record);
    }
    // The reference points into the cache, so decoding a different row overwrites what it shows.
    return m_decoded->record;
}

qint64 BeaconRows::beaconTime(int row) const
{
    if (m_archive)
        return row >= 1 && row <= m_archive->count() ? m_archive->beaconTime(row) : 0;
    return m_store->record(row).beaconTime;
}

double BeaconRows::value(int row, int fieldIndex) const
{
    if (m_archive)
        return row >= 1 && row <= m_archive->count() ? m_archive->value(row, fieldIndex) : 0.0;
    return m_store->record(row).values[static_cast<size_t>(fieldIndex)];
}

QVector<double> BeaconRows::times() const
{
    if (m_archive)
        return m_archive->times();
    QVector<double> times(count());
    for (int r = 1; r <= count(); ++r)
        times[r - 1] = m_store->record(r).beaconTime;
    return times;
}

QVector<double> BeaconRows::fieldValues(int fieldIndex) const
{
    if (m_archive)
        return m_archive->fieldValues(fieldIndex);
    QVector<double> values(count());
    const auto field = static_cast<size_t>(fieldIndex);
    for (int r = 1; r <= count(); ++r) {
        const double value = m_store->record(r).values[field];
        // Non-finite store values become NaN.
        values[r - 1] = std::isfinite(value) ? value : std::numeric_limits<double>::quiet_NaN();
    }
    return values;
}

bool BeaconRows::extends(const RowColumn& column, int field) const
{
    // Only a column built from this same archive, at its current revision and for the same field,
    // and no longer than the rows there are, can be extended.
    return m_archive && column.archive == m_archive && column.revision == m_archive->revision() &&
           column.field == field && column.values.size() <= m_archive->count();
}

bool BeaconRows::updateTimes(RowColumn& column) const
{
    if (extends(column, -1)) {
        m_archive->appendTimes(column.values);
        return true;
    }
    // Field -1 marks the column of times; false tells the caller that the column was rebuilt
    // rather than extended.
    column = {times(), m_archive, m_archive ? m_archive->revision() : 0, -1};
    return false;
}

bool BeaconRows::updateFieldValues(int fieldIndex, RowColumn& column) const
{
    if (extends(column, fieldIndex)) {
        m_archive->appendFieldValues(fieldIndex, column.values);
        return true;
    }
    column = {fieldValues(fieldIndex), m_archive, m_archive ? m_archive->revision() : 0, fieldIndex};
    return false;
}

} // namespace tavrik
