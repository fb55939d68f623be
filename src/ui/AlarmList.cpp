#include "AlarmList.h"

#include "decode/FieldTable.h"
#include "decode/UtcTime.h"

#include <QAccessible>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace tavrik {

namespace {

enum Column { Time, Field, Value, Limit, Level, ColumnCount };

// A value in the field's unit: "8.9 V"; the shortest text of seven significant digits.
QString valueText(int fieldIndex, double value)
{
    const FieldDef& field = FieldTable[static_cast<size_t>(fieldIndex)];
    QString text = QString::number(value, 'g', 7);
    if (!field.unit.empty())
        text += QLatin1Char(' ') + QString::fromUtf8(field.unit.data(), static_cast<qsizetype>(field.unit.size()));
    return text;
}

QString captionText(int fieldIndex)
{
    const std::string_view caption = FieldTable[static_cast<size_t>(fieldIndex)].caption;
    return QString::fromUtf8(caption.data(), static_cast<qsizetype>(caption.size()));
}

QString levelText(LimitLevel level)
{
    return level == LimitLevel::Red ? QStringLiteral("red") : QStringLiteral("yellow");
}

} // namespace

AlarmList::AlarmList(QWidget* parent) : QWidget(parent)
{
    m_table = new QTableWidget(0, ColumnCount, this);
    m_table->setObjectName(QStringLiteral("AlarmTable"));
    m_table->setAccessibleName(QStringLiteral("Alarms"));
    m_table->setHorizontalHeaderLabels({QStringLiteral("Time (UTC)"), QStringLiteral("Field"), QStringLiteral("Value"),
                                        QStringLiteral("Limit"), QStringLiteral("Level")});
    m_table->verticalHeader()->hide();
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    m_table->horizontalHeader()->setStretchLastSection(true);

    m_acknowledge = new QPushButton(QStringLiteral("Acknowledge"), this);
    m_acknowledgeAll = new QPushButton(QStringLiteral("Acknowledge All"), this);
    connect(m_acknowledge, &QPushButton::clicked, this, &AlarmList::acknowledgeSelected);
    connect(m_acknowledgeAll, &QPushButton::clicked, this, &AlarmList::acknowledgeAll);
    connect(m_table, &QTableWidget::itemSelectionChanged, this, &AlarmList::updateButtons);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_acknowledge);
    buttons->addWidget(m_acknowledgeAll);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_table);
    layout->addLayout(buttons);
    updateButtons();
}

QString AlarmList::alarmText(const LimitAlarm& alarm)
{
    const bool above = alarm.value > alarm.limit;
    return QStringLiteral("%1 %2 is %3 its %4 limit %5")
        .arg(captionText(alarm.fieldIndex), valueText(alarm.fieldIndex, alarm.value),
             above ? QStringLiteral("above") : QStringLiteral("below"), levelText(alarm.level),
             valueText(alarm.fieldIndex, alarm.limit));
}

void AlarmList::add(const LimitAlarm& alarm)
{
    m_table->insertRow(0);
    const QString texts[ColumnCount] = {utcMillisecondsText(static_cast<quint64>(alarm.beaconTime) * 1000),
                                        captionText(alarm.fieldIndex), valueText(alarm.fieldIndex, alarm.value),
                                        valueText(alarm.fieldIndex, alarm.limit), levelText(alarm.level)};
    QFont bold = m_table->font();
    bold.setBold(true);
    for (int column = 0; column < ColumnCount; ++column) {
        auto* item = new QTableWidgetItem(texts[column]);
        item->setFont(bold);
        if (column == Level)
            item->setForeground(alarm.level == LimitLevel::Red ? QColor(0xC0, 0, 0) : QColor(0x80, 0x66, 0));
        m_table->setItem(0, column, item);
    }
    ++m_unacknowledged;
    updateButtons();
    // A screen reader reads a new alarm out wherever the focus is.
    m_table->setAccessibleDescription(alarmText(alarm));
    QAccessibleEvent announced(m_table, QAccessible::Alert);
    QAccessible::updateAccessibility(&announced);
    emit unacknowledgedChanged(m_unacknowledged);
}

int AlarmList::count() const
{
    return m_table->rowCount();
}

bool AlarmList::isAcknowledged(int row) const
{
    const QTableWidgetItem* item = m_table->item(row, Time);
    return item && !item->font().bold();
}

void AlarmList::acknowledge(int row)
{
    if (isAcknowledged(row))
        return;
    for (int column = 0; column < ColumnCount; ++column) {
        QTableWidgetItem* item = m_table->item(row, column);
        QFont font = item->font();
        font.setBold(false);
        item->setFont(font);
    }
    --m_unacknowledged;
}

void AlarmList::acknowledgeSelected()
{
    const int before = m_unacknowledged;
    for (const QModelIndex& index : m_table->selectionModel()->selectedRows())
        acknowledge(index.row());
    updateButtons();
    if (m_unacknowledged != before)
        emit unacknowledgedChanged(m_unacknowledged);
}

void AlarmList::acknowledgeAll()
{
    const int before = m_unacknowledged;
    for (int row = 0; row < m_table->rowCount(); ++row)
        acknowledge(row);
    updateButtons();
    if (m_unacknowledged != before)
        emit unacknowledgedChanged(m_unacknowledged);
}

void AlarmList::updateButtons()
{
    m_acknowledge->setEnabled(m_table->selectionModel()->hasSelection() && m_unacknowledged > 0);
    m_acknowledgeAll->setEnabled(m_unacknowledged > 0);
}

} // namespace tavrik
