#include "ui/AlarmList.h"

#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTest>

#include <gtest/gtest.h>

using namespace tavrik;

namespace {

constexpr int Voltage = 24; // Batt Voltage, in V

} // namespace

TEST(AlarmList, NewAlarmsComeFirstInBoldUntilAcknowledged)
{
    AlarmList list;
    QSignalSpy changed(&list, &AlarmList::unacknowledgedChanged);
    list.add({1513485602, Voltage, 8.9, 8.8, LimitLevel::Red});
    list.add({1513485662, Voltage, 6.95, 7.0, LimitLevel::Red});
    list.add({1513485722, Voltage, 7.3, 7.4, LimitLevel::Yellow});
    ASSERT_EQ(list.count(), 3);
    EXPECT_EQ(list.unacknowledged(), 3);
    const QTableWidget& table = list.table();
    EXPECT_EQ(table.item(0, 0)->text(), "2017-12-17 04:42:02");
    EXPECT_EQ(table.item(0, 1)->text(), "Batt Voltage");
    EXPECT_EQ(table.item(0, 2)->text(), "7.3 V");
    EXPECT_EQ(table.item(0, 3)->text(), "7.4 V");
    EXPECT_EQ(table.item(0, 4)->text(), "yellow");
    EXPECT_EQ(table.item(2, 4)->text(), "red");
    EXPECT_TRUE(table.item(1, 2)->font().bold());

    // The selected alarm, then the rest.
    EXPECT_FALSE(list.acknowledgeButton().isEnabled());
    list.table().selectRow(1);
    EXPECT_TRUE(list.acknowledgeButton().isEnabled());
    QTest::mouseClick(&list.acknowledgeButton(), Qt::LeftButton);
    EXPECT_TRUE(list.isAcknowledged(1));
    EXPECT_FALSE(list.isAcknowledged(0));
    EXPECT_EQ(list.unacknowledged(), 2);
    QTest::mouseClick(&list.acknowledgeAllButton(), Qt::LeftButton);
    EXPECT_EQ(list.unacknowledged(), 0);
    EXPECT_FALSE(list.acknowledgeAllButton().isEnabled());
    ASSERT_EQ(changed.size(), 5);
    EXPECT_EQ(changed.last().at(0).toInt(), 0);

    EXPECT_EQ(AlarmList::alarmText({1513485602, Voltage, 8.9, 8.8, LimitLevel::Red}),
              "Batt Voltage 8.9 V is above its red limit 8.8 V");
    EXPECT_EQ(AlarmList::alarmText({1513485602, Voltage, 7.3, 7.4, LimitLevel::Yellow}),
              "Batt Voltage 7.3 V is below its yellow limit 7.4 V");
}
