/*
 * Stores decoded beacons in an Archive, either written straight into batched transactions (Import)
 * or copied into an in-memory hold and written in one short transaction per commit() (Live).
 * setOrigin() fixes the station and source ids that beacons take, takeBeacon() takes each beacon
 * from its reader, and commit() or finish() ends the batch through store(). Any failure clears
 * m_ok and keeps the first error message, and every later call then returns false. Notices about a
 * busy archive build up in m_notice until takeNotice() hands them over.
 */
#include "ArchiveSink.h"

#include "decode/FrameBuffer.h"
#include "input/FileSafety.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace tavrik {

namespace {

// How long a live commit waits for another writer before it leaves the beacons held: short, so
// that the run's event loop goes on.
constexpr int LiveWaitMs = 20;

} // namespace

// A batch below 1 is raised to 1, so 0 or a negative number commits every beacon.
ArchiveSink::ArchiveSink(Archive& archive, Mode mode, int batch)
    : m_archive(archive), m_mode(mode), m_batch(std::max(batch, 1))
{
}

ArchiveSink::~ArchiveSink()
{
    // Waits for a busy archive, so held live beacons are not lost when the sink goes.
    finish();
}

// Only the first error is kept, so later failures do not hide its cause; returns false so callers
// can end with return fail().
bool ArchiveSink::fail()
{
    m_ok = false;
    if (m_error.isEmpty())
        m_error = QStringLiteral("%1 cannot be written: %2").arg(displayPath(m_archive.path()), m_archive.error());
    return false;
}

void ArchiveSink::notice(const QString& line)
{
    if (!m_notice.isEmpty())
        m_notice += QLatin1Char('\n');
    m_notice += line;
}

QString ArchiveSink::takeNotice()
{
    // The busy notice is given once for each wait, and only after the archive has stayed busy for
    // WaitNoticeMs.
    if (m_waiting.isValid() && !m_waitTold && m_waiting.hasExpired(WaitNoticeMs)) {
        m_waitTold = true;
        notice(QStringLiteral("%1 is busy: another program is writing it. Beacons are held in memory until it is "
                              "free (%2 beacons held)")
                   .arg(displayPath(m_archive.path()))
                   .arg(m_held.size()));
    }
    // Returns the lines gathered and leaves the notice empty for the next call.
    return std::exchange(m_notice, QString());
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
    // When a batch transaction was already open or beacons are pending, the names join that batch
    // and are committed with it.
    if (!wasOpen && m_pending == 0 && !m_archive.commit())
        return fail();
    return true;
}

bool ArchiveSink::add(const quint8* bytes, qint64 time, int station, int source, FrameForm form)
{
    const Archive::Added added =
        m_archive.add(bytes, time, station, source, form == FrameForm::Beacon ? nullptr : frameFormName(form));
    if (added == Archive::Added::Failed)
        return fail();
    ++m_beacons;
    if (added == Archive::Added::NewBeacon)
        ++m_new;
    // Known means neither the beacon nor its reception was new, and NewBeacon counts toward both
    // totals.
    if (added != Archive::Added::Known)
        ++m_newReceptions;
    return true;
}

bool ArchiveSink::takeBeacon(const FrameBuffer& buffer, int base, const LocaleFormat&, const Reception& reception,
                             QByteArrayView)
{
    if (!m_ok || m_station < 0)
        return false;
    // Every reader places the whole beacon in the buffer; byte 0 of a packet at base 0 is kept in
    // element 0.
    if (base < 0 || base + Archive::BeaconBytes > FrameBuffer::Size + 1)
        return false;
    const quint8* bytes = buffer.data() + base;
    const qint64 time = reception.hasTime() ? reception.utcSeconds() : Archive::UnknownTime;
    // Live beacons only go into memory here; the archive is touched at commit().
    if (m_mode == Mode::Live)
        return hold(bytes, time, reception.form);
    if (!m_archive.begin())
        return fail();
    const int station = stationOf(reception);
    if (station < 0)
        return fail();
    if (!add(bytes, time, station, m_source, reception.form))
        return false;
    // Reaching the batch size commits, and store() sets m_pending back to 0.
    if (++m_pending >= m_batch)
        return commit();
    return true;
}

bool ArchiveSink::hold(const quint8* bytes, qint64 time, FrameForm form)
{
    if (m_held.size() >= size_t(MaxHeld)) {
        // Only the first dropped beacon gives a notice; storeHeld() sets m_notHeld back to 0 once
        // the hold is stored.
        if (m_notHeld++ == 0)
            notice(QStringLiteral("%1 is still busy and %2 beacons are held, as many as are kept: beacons "
                                  "arriving now are not stored")
                       .arg(displayPath(m_archive.path()))
                       .arg(m_held.size()));
        return true;
    }
    HeldBeacon& held = m_held.emplace_back();
    std::memcpy(held.bytes.data(), bytes, held.bytes.size());
    held.time = time;
    // Records the origin as it is now, so a later setOrigin() does not change beacons that are
    // already held.
    held.station = m_station;
    held.source = m_source;
    held.form = form;
    return true;
}

int ArchiveSink::stationOf(const Reception& reception)
{
    if (reception.station.isEmpty())
        return m_station;
    // Looks the id up again when the name changes or when the last lookup failed (-1); otherwise
    // the cached id is used.
    if (m_namedStationId < 0 || reception.station != m_namedStation) {
        m_namedStation = reception.station;
        m_namedStationId = m_archive.stationId(m_namedStation);
    }
    return m_namedStationId;
}

bool ArchiveSink::storeHeld(bool wait)
{
    if (m_held.empty())
        return true;
    // finish() waits without limit, while a live commit waits LiveWaitMs and then gives up.
    const Archive::Begun begun = m_archive.tryBegin(wait ? -1 : LiveWaitMs);
    if (begun == Archive::Begun::Busy && !wait) {
        // The timer starts at the first busy attempt and keeps running across later attempts, so
        // takeNotice() measures the whole wait.
        if (!m_waiting.isValid())
            m_waiting.start();
        return true;
    }
    // Any result other than Yes or a busy archive during a live commit is a failure.
    if (begun != Archive::Begun::Yes)
        return fail();
    QElapsedTimer hold;
    hold.start();
    for (const HeldBeacon& held : m_held)
        if (!add(held.bytes.data(), held.time, held.station, held.source, held.form))
            return false;
    if (!m_archive.commit())
        return fail();
    m_longestHoldMs = std::max(m_longestHoldMs, hold.elapsed());
    // The all-clear is given only when the busy notice was given before.
    if (m_waitTold) {
        notice(QStringLiteral("%1 is free again: the %2 beacons held are stored")
                   .arg(displayPath(m_archive.path()))
                   .arg(m_held.size()));
        if (m_notHeld > 0)
            notice(QStringLiteral("%1 beacons that arrived while the hold was full are not in the archive")
                       .arg(m_notHeld));
    }
    m_held.clear();
    m_waiting.invalidate();
    m_waitTold = false;
    m_notHeld = 0;
    return true;
}

bool ArchiveSink::commit()
{
    return store(false);
}

bool ArchiveSink::finish()
{
    return store(true);
}

bool ArchiveSink::store(bool wait)
{
    // Cleared even after a failure, so the batch count starts again.
    m_pending = 0;
    if (!m_ok)
        return false;
    if (m_mode == Mode::Live)
        return storeHeld(wait);
    return m_archive.commit() || fail();
}

} // namespace tavrik
