/*
 * Keeps the alarm episodes and events as entries, in the order added, and shows a filtered,
 * newest-first table of them with acknowledge and shelve controls. Each entry is known by key(),
 * which ties it to its episode slot, its state in m_states and its selection across refills. Table
 * rows map to entries through m_rowEntries, which fillTable rebuilds. refresh rebuilds the field
 * filter, refills the table and recounts the unacknowledged, and state changes go into m_states
 * and out through stateChanged one key at a time.
 */
#include "AlarmList.h"

#include "decode/FieldTable.h"
#include "decode/UtcTime.h"
#include "mission/AlarmLines.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QComboBox>
#include <QDateTime>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSet>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <numeric>
#include <set>

namespace tavrik {

namespace {

// A value in the field's unit: "8.9 V"; the shortest text of seven significant digits.
QString valueText(int fieldIndex, double value)
{
    const FieldDef& field = FieldTable[static_cast<size_t>(fieldIndex)];
    // Seven significant digits in the shortest form: 8.9 gives "8.9", and 12345678 gives
    // "1.234568e+07".
    QString text = QString::number(value, 'g', 7);
    if (!field.unit.empty())
        text += QLatin1Char(' ') + QString::fromUtf8(field.unit.data(), static_cast<qsizetype>(field.unit.size()));
    return text;
}

QString captionText(int fieldIndex)
{
    // A negative field index is shown as "(no beacon)" rather than looked up.
    if (fieldIndex < 0)
        return QStringLiteral("(no beacon)");
    const std::string_view caption = FieldTable[static_cast<size_t>(fieldIndex)].caption;
    return QString::fromUtf8(caption.data(), static_cast<qsizetype>(caption.size()));
}

QString levelText(LimitLevel level)
{
    // Any level but Red, Normal included, reads "yellow".
    return level == LimitLevel::Red ? QStringLiteral("red") : QStringLiteral("yellow");
}

QString timeText(qint64 time)
{
    // Times are seconds; the formatter takes milliseconds.
    return utcMillisecondsText(static_cast<quint64>(time) * 1000);
}

// The most rows the table shows, the newest: a table cell costs memory, and a mission can have
// hundreds of thousands of events. The filters reach the older ones.
constexpr int MostRows = 10000;

// The shelving times offered, in hours.
constexpr double ShelveHours[] = {1, 8, 24, 24 * 7};

} // namespace

QString AlarmEntry::key() const
{
    // The key is the kind word, field index and start time, such as "alarm 12 1500000000". Every
    // call about one episode gives the same key, so updates find the same entry and states carry
    // over to a rescan.
    return QStringLiteral("%1 %2 %3")
        .arg(QLatin1String(isEpisode ? "alarm" : eventName(event.kind)))
        .arg(fieldIndex())
        .arg(time());
}

AlarmList::AlarmList(QWidget* parent) : QWidget(parent)
{
    m_table = new QTableWidget(0, ColumnCount, this);
    m_table->setObjectName(QStringLiteral("AlarmTable"));
    m_table->setHorizontalHeaderLabels({QStringLiteral("Start (UTC)"), QStringLiteral("Field"), QStringLiteral("Worst"),
                                        QStringLiteral("End (UTC)"), QStringLiteral("Severity"),
                                        QStringLiteral("Beacons"), QStringLiteral("State")});
    m_table->setAccessibleName(QStringLiteral("Alarms"));
    m_table->verticalHeader()->hide();
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    m_table->horizontalHeader()->setStretchLastSection(true);

    m_show = new QComboBox(this);
    m_show->addItems({QStringLiteral("All"), QStringLiteral("Open only"), QStringLiteral("Unacknowledged")});
    m_field = new QComboBox(this);
    // "Every field" is -2 because -1 is a real choice: the field of entries that have none.
    m_field->addItem(QStringLiteral("Every field"), -2);
    m_shelveFor = new QComboBox(this);
    m_shelveFor->addItems(
        {QStringLiteral("1 hour"), QStringLiteral("8 hours"), QStringLiteral("1 day"), QStringLiteral("1 week")});
    // A screen reader names the boxes and their lists by what they choose.
    const std::pair<QComboBox*, QString> names[] = {{m_show, QStringLiteral("Show")},
                                                    {m_field, QStringLiteral("Field")},
                                                    {m_shelveFor, QStringLiteral("Shelve for")}};
    for (const auto& [box, name] : names) {
        box->setAccessibleName(name);
        box->view()->setAccessibleName(name);
    }
    m_acknowledge = new QPushButton(QStringLiteral("Acknowledge"), this);
    m_acknowledgeAll = new QPushButton(QStringLiteral("Acknowledge All"), this);
    m_shelve = new QPushButton(QStringLiteral("Shelve"), this);
    connect(m_acknowledge, &QPushButton::clicked, this, &AlarmList::acknowledgeSelected);
    connect(m_acknowledgeAll, &QPushButton::clicked, this, &AlarmList::acknowledgeAll);
    connect(m_shelve, &QPushButton::clicked, this, [this] {
        // The duration follows the box's item order through ShelveHours. A box with no current
        // item (-1) falls back to 1 hour.
        shelveSelected(QDateTime::currentSecsSinceEpoch(), ShelveHours[std::max(0, m_shelveFor->currentIndex())]);
    });
    connect(m_table, &QTableWidget::itemSelectionChanged, this, &AlarmList::updateButtons);
    connect(m_table, &QTableWidget::cellClicked, this, [this](int row) {
        // A click maps the table row to its entry; a row with no entry, as after clear(), emits
        // nothing.
        if (const int entry = entryAt(row); entry >= 0)
            emit entryChosen(entry);
    });
    for (QComboBox* box : {m_show, m_field})
        connect(box, &QComboBox::currentIndexChanged, this, &AlarmList::fillTable);
    // layOut creates m_more, which fillTable uses, so it must run before any refill.
    layOut();
    updateButtons();
}

void AlarmList::layOut()
{
    auto* filter = new QHBoxLayout;
    filter->addWidget(new QLabel(QStringLiteral("Show:"), this));
    filter->addWidget(m_show);
    filter->addWidget(m_field);
    m_more = new QLabel(this);
    m_more->setObjectName(QStringLiteral("AlarmRowsLeftOut"));
    m_more->hide();
    filter->addWidget(m_more);
    filter->addStretch();
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_acknowledge);
    buttons->addWidget(m_acknowledgeAll);
    buttons->addWidget(m_shelveFor);
    buttons->addWidget(m_shelve);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(filter);
    layout->addWidget(m_table);
    layout->addLayout(buttons);
}

QString AlarmList::episodeText(const AlarmEpisode& episode)
{
    // Reads like "Batt Voltage is red: 8.9 V".
    return QStringLiteral("%1 is %2: %3")
        .arg(captionText(episode.fieldIndex), levelText(episode.severity),
             valueText(episode.fieldIndex, episode.worst));
}

QString AlarmList::eventText(const MissionEvent& event)
{
    // A Silence is told by its hours alone: "No beacon for 30 hours".
    if (event.kind == EventKind::Silence)
        return QStringLiteral("No beacon for %1 hours").arg(event.hours);
    return QStringLiteral("%1: %2 (%3 to %4)")
        .arg(captionText(event.fieldIndex), QLatin1String(eventName(event.kind)))
        .arg(event.from)
        .arg(event.to);
}

void AlarmList::announce(const QString& text)
{
    // The text becomes the table's accessible description, and an Alert event asks a screen reader
    // to speak it.
    m_table->setAccessibleDescription(text);
    QAccessibleEvent announced(m_table, QAccessible::Alert);
    QAccessible::updateAccessibility(&announced);
}

void AlarmList::clear()
{
    // m_states stays, so acknowledgements and shelving carry over to the entries of a rescan that
    // have the same keys.
    m_entries.clear();
    m_episodeIndex.clear();
    // The rows shown name entries no more, until the next refresh.
    m_rowEntries.clear();
}

int AlarmList::addEpisode(const AlarmEpisode& episode)
{
    AlarmEntry entry;
    entry.episode = episode;
    const QString key = entry.key();
    // An episode already listed is updated in place and keeps its index.
    if (const auto found = m_episodeIndex.constFind(key); found != m_episodeIndex.constEnd()) {
        m_entries[static_cast<size_t>(*found)].episode = episode;
        return *found;
    }
    m_entries.push_back(entry);
    m_episodeIndex.insert(key, int(m_entries.size()) - 1);
    return int(m_entries.size()) - 1;
}

int AlarmList::addEvent(const MissionEvent& event)
{
    // Events are appended without a search for an equal one.
    AlarmEntry entry;
    entry.isEpisode = false;
    entry.event = event;
    m_entries.push_back(entry);
    return int(m_entries.size()) - 1;
}

int AlarmList::count() const
{
    // Counts the rows shown, after the filters and the MostRows cap, not the entries.
    return m_table->rowCount();
}

int AlarmList::entryAt(int row) const
{
    // -1 for a row outside the map, such as any row between clear() and the next refill.
    return row >= 0 && row < int(m_rowEntries.size()) ? m_rowEntries[static_cast<size_t>(row)] : -1;
}

void AlarmList::setStates(const QHash<QString, AlarmState>& states)
{
    m_states = states;
    refresh();
}

bool AlarmList::isShelved(const AlarmEntry& entry, qint64 now) const
{
    // A shelving ends once now reaches shelvedUntil.
    return stateOf(entry).shelvedUntil > now;
}

bool AlarmList::isAcknowledged(int row) const
{
    const int entry = entryAt(row);
    return entry >= 0 && stateOf(m_entries[static_cast<size_t>(entry)]).acknowledged;
}

void AlarmList::setShow(Show show, int fieldIndex)
{
    m_show->setCurrentIndex(static_cast<int>(show));
    // A negative field index chooses "Every field". A field that has no rows is not in the box, so
    // it falls back to "Every field" too.
    const int at = m_field->findData(fieldIndex < 0 ? -2 : fieldIndex);
    m_field->setCurrentIndex(std::max(0, at));
}

bool AlarmList::isShown(const AlarmEntry& entry) const
{
    // -2 means every field; any other value keeps only the entries of that field, -1 included.
    const int field = m_field->currentData().toInt();
    if (field != -2 && entry.fieldIndex() != field)
        return false;
    switch (static_cast<Show>(m_show->currentIndex())) {
    case Show::All: return true;
    case Show::OpenOnly: return entry.isOpen();
    case Show::Unacknowledged: return !stateOf(entry).acknowledged;
    }
    // Reached only for a Show index outside the enum, such as -1 when nothing is chosen.
    return true;
}

void AlarmList::fillRow(int row, const AlarmEntry& entry)
{
    // Columns that an entry has no value for stay empty: events fill neither End nor Beacons.
    QString texts[ColumnCount];
    texts[Start] = timeText(entry.time());
    texts[Field] = captionText(entry.fieldIndex());
    if (entry.isEpisode) {
        const AlarmEpisode& e = entry.episode;
        texts[Worst] = valueText(e.fieldIndex, e.worst);
        // An open episode has no end yet and shows "now".
        texts[End] = e.end ? timeText(*e.end) : QStringLiteral("now");
        texts[Severity] = levelText(e.severity);
        texts[Beacons] = QString::number(e.beacons);
    } else {
        const MissionEvent& e = entry.event;
        texts[Worst] = e.kind == EventKind::Silence ? QStringLiteral("%1 h").arg(e.hours)
                                                    : QStringLiteral("%1 \u2192 %2").arg(e.from).arg(e.to);
        texts[Severity] = QLatin1String(eventName(e.kind));
    }
    const AlarmState state = stateOf(entry);
    // A shelving in force is shown in place of the acknowledgement, judged against the clock at
    // fill time.
    if (state.shelvedUntil > QDateTime::currentSecsSinceEpoch())
        texts[State] = QStringLiteral("shelved until ") + timeText(state.shelvedUntil);
    else
        texts[State] = state.acknowledged ? QStringLiteral("acknowledged") : QString();
    QFont font = m_table->font();
    // Unacknowledged rows are bold.
    font.setBold(!state.acknowledged);
    for (int column = 0; column < ColumnCount; ++column) {
        auto* item = new QTableWidgetItem(texts[column]);
        if (texts[column].isEmpty())
            item->setData(Qt::AccessibleTextRole, QStringLiteral("none"));
        item->setFont(font);
        if (column == Severity && entry.isEpisode)
            item->setForeground(entry.episode.severity == LimitLevel::Red ? QColor(0xC0, 0, 0) : QColor(0x80, 0x66, 0));
        m_table->setItem(row, column, item);
    }
}

void AlarmList::fillTable()
{
    // The rows chosen stay chosen by what they show, wherever new rows push them.
    QSet<QString> chosen;
    for (const int entry : selectedEntries())
        chosen.insert(m_entries[static_cast<size_t>(entry)].key());
    m_rowEntries.clear();
    // Walking backwards puts later-added entries first, and the stable sort keeps that order among
    // equal times.
    for (int i = int(m_entries.size()) - 1; i >= 0; --i)
        if (isShown(m_entries[static_cast<size_t>(i)]))
            m_rowEntries.push_back(i);
    // Newest first; of one time, the one found last first.
    std::stable_sort(m_rowEntries.begin(), m_rowEntries.end(), [this](int a, int b) {
        return m_entries[static_cast<size_t>(a)].time() > m_entries[static_cast<size_t>(b)].time();
    });
    const size_t matching = m_rowEntries.size();
    // The cap is applied after sorting, so the newest MostRows remain.
    if (matching > size_t(MostRows))
        m_rowEntries.resize(MostRows);
    m_more->setVisible(matching > size_t(MostRows));
    // "%L" groups digits by locale, as in "the newest 10,000 of 12,345".
    m_more->setText(
        QStringLiteral("the newest %L1 of %L2: choose a field for older ones").arg(MostRows).arg(qulonglong(matching)));
    // Painting and selection-model signals are held off while every cell is rebuilt, so
    // updateButtons runs once at the end rather than once per row.
    m_table->setUpdatesEnabled(false);
    const QSignalBlocker quiet(m_table->selectionModel());
    m_table->clearSelection();
    m_table->clearContents();
    m_table->setRowCount(int(m_rowEntries.size()));
    for (int row = 0; row < int(m_rowEntries.size()); ++row) {
        const AlarmEntry& entry = m_entries[static_cast<size_t>(m_rowEntries[static_cast<size_t>(row)])];
        fillRow(row, entry);
        // Rows whose key was selected before are selected again.
        if (chosen.contains(entry.key()))
            m_table->selectionModel()->select(m_table->model()->index(row, 0),
                                              QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    m_table->setUpdatesEnabled(true);
    updateButtons();
}

void AlarmList::countUnacknowledged()
{
    const int before = m_unacknowledged;
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    // Counts every entry, whatever the filters show, leaving out the acknowledged ones and those
    // shelved now.
    m_unacknowledged = 0;
    for (const AlarmEntry& entry : m_entries)
        if (!stateOf(entry).acknowledged && !isShelved(entry, now))
            ++m_unacknowledged;
    // Signals only on a change, so the tab caption is not rewritten for nothing.
    if (m_unacknowledged != before)
        emit unacknowledgedChanged(m_unacknowledged);
}

void AlarmList::refresh()
{
    // The field filter offers the fields that have rows.
    std::set<int> fields;
    for (const AlarmEntry& entry : m_entries)
        fields.insert(entry.fieldIndex());
    // The box is rebuilt when the number of fields with entries differs from its items after
    // "Every field". The chosen field is kept if it is still offered, and signals are blocked so
    // that the table is filled only once, below.
    if (int(fields.size()) + 1 != m_field->count()) {
        const int chosen = m_field->currentData().toInt();
        const QSignalBlocker quiet(m_field);
        m_field->clear();
        m_field->addItem(QStringLiteral("Every field"), -2);
        for (const int field : fields)
            m_field->addItem(captionText(field), field);
        m_field->setCurrentIndex(std::max(0, m_field->findData(chosen)));
    }
    fillTable();
    countUnacknowledged();
}

std::vector<int> AlarmList::selectedEntries() const
{
    std::vector<int> entries;
    for (const QModelIndex& index : m_table->selectionModel()->selectedRows())
        if (const int entry = entryAt(index.row()); entry >= 0)
            entries.push_back(entry);
    return entries;
}

void AlarmList::changeState(const std::vector<int>& entries, const std::function<void(AlarmState&)>& change)
{
    for (const int i : entries) {
        const QString key = m_entries[static_cast<size_t>(i)].key();
        // A key with no stored state starts from a default AlarmState.
        AlarmState state = m_states.value(key);
        change(state);
        // An unchanged state is neither stored nor signalled, so acknowledging twice stores the
        // state in the archive only once.
        if (m_states.value(key) == state)
            continue;
        m_states.insert(key, state);
        emit stateChanged(key, state);
    }
    // The table is refreshed once after all the changes, even when none happened.
    refresh();
}

void AlarmList::acknowledgeSelected()
{
    changeState(selectedEntries(), [](AlarmState& state) { state.acknowledged = true; });
}

void AlarmList::acknowledgeAll()
{
    // Every entry, whether the filters hide it or not.
    std::vector<int> entries(m_entries.size());
    std::iota(entries.begin(), entries.end(), 0);
    changeState(entries, [](AlarmState& state) { state.acknowledged = true; });
}

void AlarmList::shelveSelected(qint64 now, double hours)
{
    // Hours become whole seconds, truncated, so 8 hours from now is now + 28800.
    const qint64 until = now + static_cast<qint64>(hours * 3600);
    changeState(selectedEntries(), [until](AlarmState& state) { state.shelvedUntil = until; });
}

void AlarmList::updateButtons()
{
    const bool selected = m_table->selectionModel()->hasSelection();
    // Acknowledge needs a selection and something unacknowledged; Shelve needs only a selection.
    m_acknowledge->setEnabled(selected && m_unacknowledged > 0);
    m_acknowledgeAll->setEnabled(m_unacknowledged > 0);
    m_shelve->setEnabled(selected);
}

} // namespace tavrik
