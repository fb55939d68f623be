/*
 * Runs the alarm engine over the window's rows and the live feed, and shows what it finds in the
 * Alarms tab. scanRows replays every row as history with m_live off, so the listener callbacks
 * only fill the list. Live beacons pass through the watcher with m_live on, and the callbacks
 * queue notes that showFound sends once the feed catches up. Alarm states are read from and stored
 * in the open archive, and choosing a row moves the slider and zooms the chart.
 */
#include "AlarmCommands.h"

#include "AlarmList.h"
#include "ChartOverlay.h"
#include "FieldChart.h"
#include "LiveCommands.h"
#include "MainWindow.h"
#include "TabContainer.h"
#include "archive/Archive.h"
#include "decode/BeaconDecode.h"
#include "decode/UtcTime.h"

#include <QDateTime>
#include <QScrollBar>

#include <cstdint>

namespace tavrik {

namespace {

constexpr int FiveTabWidth = 147; // five equal tab headers across the 737-pixel container
// More notifications at once than this are told in one.
constexpr int NotifiedOneByOne = 3;
// Around an episode or event chosen, the chart shows this share of its length on each side, and
// at least this many seconds or rows.
constexpr double ZoomMargin = 0.25;
constexpr double MinimumSeconds = 300;
constexpr double MinimumRows = 5;
// The newest events marked on the chart, at most: more would hide the data.
constexpr size_t MaxEventMarks = 2000;

const QString LimitsTitle = QStringLiteral("TAVRIK-1: out of limits");
const QString EventTitle = QStringLiteral("TAVRIK-1: event");

// The first row whose beacon has time, or 0.
int rowOfTime(const BeaconRows& rows, qint64 time)
{
    // Rows are numbered from 1, so 0 can mean not found. The scan is linear in the row count.
    for (int row = 1; row <= rows.count(); ++row)
        if (rows.beaconTime(row) == time)
            return row;
    return 0;
}

} // namespace

AlarmCommands::AlarmCommands(MainWindow& window, LiveCommands& live) : QObject(&window), m_window(window)
{
    TabContainer* tabs = window.tabs();
    m_list = new AlarmList;
    m_list->setObjectName(QStringLiteral("AlarmList"));
    tabs->setHeaderWidth(FiveTabWidth);
    // The count before addPage is the new page's index.
    m_tabIndex = tabs->count();
    tabs->addPage(QStringLiteral("Alarms"));
    tabs->place(m_tabIndex, m_list, QRect(8, 32, 721, 377));
    connect(m_list, &AlarmList::unacknowledgedChanged, this, &AlarmCommands::updateTabCaption);
    connect(m_list, &AlarmList::entryChosen, this, &AlarmCommands::choose);
    connect(m_list, &AlarmList::stateChanged, this, &AlarmCommands::storeState);
    connect(&window, &MainWindow::recordsReplaced, this, &AlarmCommands::scanRows);

    // Decoding a beacon once more costs about a microsecond.
    live.setBeaconWatcher([this](const FrameBuffer& buffer, int base, const LocaleFormat& format) {
        // Created on the first live beacon when no scan has made one, or after a connection
        // without an archive has dropped it.
        if (!m_engine)
            m_engine = std::make_unique<AlarmEngine>(m_window.limits(), m_silenceHours);
        decodeBeacon(buffer, base, format, m_record);
        m_live = true;
        m_engine->add(m_record, *this);
        m_found = true;
    });
    connect(&live, &LiveCommands::caughtUp, this, &AlarmCommands::showFound);
    // A connection without an archive starts afresh; with one, it goes on after its beacons.
    connect(&live, &LiveCommands::started, this, [this] {
        if (!m_window.rows().isArchive())
            m_engine.reset();
    });
}

AlarmCommands::~AlarmCommands() = default;

void AlarmCommands::scanRows()
{
    const bool live = std::exchange(m_live, false);
    m_list->clear();
    // States are loaded only when the rows shown come from an archive; otherwise the list keeps
    // the states it had.
    if (Archive* archive = m_archive ? m_archive() : nullptr; archive && m_window.rows().isArchive()) {
        QHash<QString, AlarmState> states;
        if (const auto rows = archive->alarmStates())
            for (const Archive::AlarmStateRow& row : *rows)
                states.insert(row.key, {row.acknowledged, row.shelvedUntil});
        m_list->setStates(states);
    }
    // A fresh engine with the current limits and silence hours replays every row as history.
    m_engine = std::make_unique<AlarmEngine>(m_window.limits(), m_silenceHours);
    const BeaconRows& rows = m_window.rows();
    for (int row = 1; row <= rows.count(); ++row)
        m_engine->add(rows.record(row), *this);
    // Open episodes are added again, so that their latest worst value and beacon count are listed.
    for (const AlarmEpisode& episode : m_engine->openEpisodes())
        m_list->addEpisode(episode);
    m_list->refresh();
    // SIZE_MAX never equals a count, so markEvents always sends marks after a scan, even when the
    // number of events is unchanged.
    m_markedEvents = SIZE_MAX;
    markEvents();
    // m_live is restored, so a live feed that was running goes on notifying.
    m_live = live;
}

void AlarmCommands::markEvents()
{
    // Each event becomes a mark at its time, labelled with its UTC time and text. Its second value
    // is the event's hours for a Silence and 0 otherwise; episodes get no mark.
    std::vector<EventMark> marks;
    for (const AlarmEntry& entry : m_list->entries())
        if (!entry.isEpisode)
            marks.push_back({double(entry.event.time), entry.event.kind == EventKind::Silence ? entry.event.hours : 0,
                             utcMillisecondsText(static_cast<quint64>(entry.event.time) * 1000) + QLatin1Char(' ') +
                                 AlarmList::eventText(entry.event)});
    // Only the count is compared, so marks are resent only when the number of events changes.
    if (marks.size() == m_markedEvents)
        return;
    m_markedEvents = marks.size();
    // Keeps the last MaxEventMarks in list order and drops the earliest added.
    if (marks.size() > MaxEventMarks)
        marks.erase(marks.begin(), marks.end() - MaxEventMarks);
    m_window.chart()->setEventMarks(marks);
}

void AlarmCommands::episodeOpened(const AlarmEpisode& episode)
{
    m_list->addEpisode(episode);
    // History found by a scan is listed but never notified.
    if (m_live)
        notifyLater(LimitsTitle, AlarmList::episodeText(episode), episode.fieldIndex);
}

void AlarmCommands::episodeTurnedRed(const AlarmEpisode& episode)
{
    m_list->addEpisode(episode);
    if (m_live)
        notifyLater(LimitsTitle, AlarmList::episodeText(episode), episode.fieldIndex);
}

void AlarmCommands::episodeEnded(const AlarmEpisode& episode)
{
    m_list->addEpisode(episode);
}

void AlarmCommands::eventHappened(const MissionEvent& event)
{
    m_list->addEvent(event);
    if (m_live)
        notifyLater(EventTitle, AlarmList::eventText(event), event.fieldIndex);
}

bool AlarmCommands::isShelved(int fieldIndex) const
{
    // A shelving counts only while its end lies after the current clock time. Any shelved entry of
    // the field silences the whole field.
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    for (const AlarmEntry& entry : m_list->entries())
        if (entry.fieldIndex() == fieldIndex && m_list->isShelved(entry, now))
            return true;
    return false;
}

void AlarmCommands::notifyLater(const QString& title, const QString& text, int fieldIndex)
{
    // Notes wait in m_notes until showFound sends them in one batch.
    if (!isShelved(fieldIndex))
        m_notes.emplace_back(title, text);
}

void AlarmCommands::showFound()
{
    if (!m_found)
        return;
    m_found = false;
    // The open episodes as they stand: their worst value and beacons so far.
    if (m_engine)
        for (const AlarmEpisode& episode : m_engine->openEpisodes())
            m_list->addEpisode(episode);
    m_list->refresh();
    markEvents();
    // More than three waiting notes become one summary under the limits title, so eight notes give
    // a single "8 new alarms and events".
    if (m_notes.size() > NotifiedOneByOne)
        m_notes = {{LimitsTitle, QStringLiteral("%1 new alarms and events; see the Alarms tab.").arg(m_notes.size())}};
    for (const auto& [title, text] : m_notes) {
        m_notifier.notify(title, text);
        m_list->announce(text);
        // Each text goes to the desktop, is spoken through the list's screen-reader alert, and is
        // kept in m_notified.
        m_notified << text;
    }
    m_notes.clear();
}

void AlarmCommands::choose(int entry)
{
    const AlarmEntry& chosen = m_list->entries()[static_cast<size_t>(entry)];
    const BeaconRows& rows = m_window.rows();
    const qint64 start = chosen.time();
    const qint64 end = chosen.isEpisode ? chosen.episode.end.value_or(start) : start;
    const int startRow = rowOfTime(rows, start);
    // A time that no row has leaves the window as it is.
    if (startRow == 0)
        return;
    if (chosen.fieldIndex() >= 0)
        m_window.selectField(chosen.fieldIndex());
    m_window.recordSlider()->setValue(startRow);
    FieldChart& chart = *m_window.chart();
    if (chart.axis() == FieldChart::Axis::Time) {
        // On a time axis, a 3600 s episode gets 900 s on each side. A 600 s one would get 150, so
        // the 300 s minimum applies.
        const double margin = std::max(MinimumSeconds, ZoomMargin * double(end - start));
        chart.setView({double(start) - margin, double(end) + margin});
    } else {
        // On a row axis, the end row is at least the start row and the margin at least 5 rows, so
        // rows 10 to 30 show 5 to 35.
        const int endRow = std::max(startRow, rowOfTime(rows, end));
        const double margin = std::max(MinimumRows, ZoomMargin * (endRow - startRow));
        chart.setView({startRow - margin, endRow + margin});
    }
}

void AlarmCommands::storeState(const QString& key, const AlarmState& state)
{
    Archive* archive = m_archive ? m_archive() : nullptr;
    // Stored only for rows from an open archive; a failed write is reported in the status bar.
    if (archive && m_window.rows().isArchive() &&
        !archive->setAlarmState({key, state.acknowledged, state.shelvedUntil}))
        m_window.setStatus(QStringLiteral("The acknowledgement could not be stored in the archive: ") +
                           archive->error());
}

void AlarmCommands::updateTabCaption(int unacknowledged)
{
    // Three unacknowledged entries give "Alarms (3)"; none gives plain "Alarms".
    m_window.tabs()->setTabText(m_tabIndex, unacknowledged > 0 ? QStringLiteral("Alarms (%1)").arg(unacknowledged)
                                                               : QStringLiteral("Alarms"));
}

} // namespace tavrik
