#include "ArchiveSink.h"

#include "decode/FrameBuffer.h"
#include "input/FileSafety.h"

#include <QDateTime>

namespace tavrik {

ArchiveSink::ArchiveSink(Archive& archive, const QString& receptionTimeText, ReceptionTime time, int batch)
    : m_archive(archive), m_receptionTimeText(receptionTimeText), m_time(time), m_batch(std::max(batch, 1))
{
}

ArchiveSink::~ArchiveSink()
{
    commit();
}

bool ArchiveSink::fail()
{
    m_ok = false;
    if (m_error.isEmpty())
        m_error = QStringLiteral("%1 cannot be written: %2").arg(displayPath(m_archive.path()), m_archive.error());
    return false;
}

bool ArchiveSink::setOrigin(const QString& station, const QString& source)
{
    if (!m_ok)
        return false;
    // Names are stored in a transaction of their own, so that they are there for any batch.
    const bool wasOpen = m_archive.inTransaction();
    if (!m_archive.begin())
        return fail();
    m_station = m_archive.stationId(station);
    m_source = m_archive.sourceId(source);
    if (m_station < 0 || m_source < 0)
        return fail();
    if (!wasOpen && m_pending == 0 && !m_archive.commit())
        return fail();
    return true;
}

bool ArchiveSink::takeBeacon(const FrameBuffer& buffer, int base, const LocaleFormat&, const QString&, QByteArrayView)
{
    if (!m_ok || m_station < 0)
        return false;
    // Every reader places the whole beacon in the buffer; byte 0 of a packet at base 0 is kept in
    // element 0.
    if (base < 0 || base + Archive::BeaconBytes > FrameBuffer::Size + 1)
        return false;
    const qint64 time =
        m_time == ReceptionTime::Arrival ? QDateTime::currentSecsSinceEpoch() : receptionSeconds(m_receptionTimeText);
    if (!m_archive.begin())
        return fail();
    int station = m_station;
    if (m_receptionStation && !m_receptionStation->isEmpty()) {
        if (m_namedStationId < 0 || *m_receptionStation != m_namedStation) {
            m_namedStation = *m_receptionStation;
            m_namedStationId = m_archive.stationId(m_namedStation);
            if (m_namedStationId < 0)
                return fail();
        }
        station = m_namedStationId;
    }
    const Archive::Added added = m_archive.add(buffer.data() + base, time, station, m_source);
    if (added == Archive::Added::Failed)
        return fail();
    ++m_beacons;
    if (added == Archive::Added::NewBeacon)
        ++m_new;
    if (added != Archive::Added::Known)
        ++m_newReceptions;
    if (++m_pending >= m_batch)
        return commit();
    return true;
}

bool ArchiveSink::commit()
{
    m_pending = 0;
    if (!m_ok)
        return false;
    return m_archive.commit() || fail();
}

} // namespace tavrik
