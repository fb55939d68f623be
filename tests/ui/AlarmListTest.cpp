#include "ui/AlarmList.h"

#include <QComboBox>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTest>

#include <gtest/gtest.h>

using namespace tavrik;

namespace {

constexpr int Voltage = 24;      // Batt Voltage, in V
constexpr int ObcBoots = 1;      // Boot Count of the OBC
constexpr qint64 T = 1513485602; // 2017-12-17 04:40:02

QStringList column(const AlarmList& list, int column)
{
    QStringList texts;
    for (int row = 0; row < list.count(); ++row)
        texts << list.table().item(row, column)->text();
    return texts;
}

// An ended red episode, a reboot, a silence and an open yellow episode, in that order.
void fill(AlarmList& list)
{
    list.addEpisode({Voltage, LimitLevel::Yellow, T, std::nullopt, 6.9, 1});
    list.addEpisode({Voltage, LimitLevel::Red, T, T + 90, 6.2, 4}); // the same episode, ended
    list.addEvent({EventKind::Reboot, T + 120, ObcBoots, 1233, 1234, 0});
    list.addEvent({EventKind::Silence, T + 180000, -1, 0, 0, 49.95});
    list.addEpisode({Voltage, LimitLevel::Yellow, T + 180030, std::nullopt, 8.3, 2});
    list.refresh();
}

} // namespace

TEST(AlarmList, EpisodesAndEventsNewestFirstWithTheirFilter)
{
    AlarmList list;
    fill(list);
    ASSERT_EQ(list.count(), 4);
    EXPECT_EQ(column(list, AlarmList::Start), (QStringList{"2017-12-19 06:40:32", "2017-12-19 06:40:02",
                                                           "2017-12-17 04:42:02", "2017-12-17 04:40:02"}));
    EXPECT_EQ(column(list, AlarmList::Field),
              (QStringList{"Batt Voltage", "(no beacon)", "Boot Count", "Batt Voltage"}));
    EXPECT_EQ(column(list, AlarmList::Worst), (QStringList{"8.3 V", "49.95 h", "1233 \u2192 1234", "6.2 V"}));
    EXPECT_EQ(column(list, AlarmList::End), (QStringList{"now", "", "", "2017-12-17 04:41:32"}));
    EXPECT_EQ(column(list, AlarmList::Severity), (QStringList{"yellow", "silence", "reboot", "red"}));
    EXPECT_EQ(column(list, AlarmList::Beacons), (QStringList{"2", "", "", "4"}));
    EXPECT_EQ(list.unacknowledged(), 4);

    list.setShow(AlarmList::Show::OpenOnly);
    EXPECT_EQ(column(list, AlarmList::Start), QStringList{"2017-12-19 06:40:32"});
    list.setShow(AlarmList::Show::All, ObcBoots);
    EXPECT_EQ(column(list, AlarmList::Severity), QStringList{"reboot"});
    // The field filter offers the fields that have rows.
    EXPECT_EQ(list.fieldBox().count(), 4);

    EXPECT_EQ(AlarmList::episodeText({Voltage, LimitLevel::Red, T, T + 90, 6.2, 4}), "Batt Voltage is red: 6.2 V");
    EXPECT_EQ(AlarmList::eventText({EventKind::Reboot, T, ObcBoots, 1233, 1234, 0}),
              "Boot Count: reboot (1233 to 1234)");
    EXPECT_EQ(AlarmList::eventText({EventKind::Silence, T, -1, 0, 0, 48.5}), "No beacon for 48.5 hours");
}

// Acknowledging and shelving change a row's state, told by key; the states outlive the rows, so a
// list filled again shows them.
TEST(AlarmList, AcknowledgeAndShelveAreKeptByKey)
{
    AlarmList list;
    fill(list);
    QSignalSpy changed(&list, &AlarmList::stateChanged);
    QSignalSpy counted(&list, &AlarmList::unacknowledgedChanged);
    EXPECT_FALSE(list.acknowledgeButton().isEnabled());
    EXPECT_FALSE(list.shelveButton().isEnabled());
    list.table().selectRow(3);
    QTest::mouseClick(&list.acknowledgeButton(), Qt::LeftButton);
    EXPECT_TRUE(list.isAcknowledged(3));
    EXPECT_FALSE(list.isAcknowledged(0));
    EXPECT_EQ(list.unacknowledged(), 3);
    EXPECT_FALSE(list.table().item(3, 0)->font().bold());
    EXPECT_EQ(list.table().item(3, AlarmList::State)->text(), "acknowledged");
    ASSERT_EQ(changed.size(), 1);
    EXPECT_EQ(changed.last().at(0).toString(), QStringLiteral("alarm 24 %1").arg(T));

    // Shelved for a day from a time far ahead: not counted, and shown as shelved.
    const qint64 now = 4000000000;
    list.table().selectRow(2);
    list.shelveSelected(now, 24);
    EXPECT_EQ(list.unacknowledged(), 2);
    EXPECT_TRUE(list.isShelved(list.entries()[1], now + 3600));
    EXPECT_FALSE(list.isShelved(list.entries()[1], now + 86400));
    EXPECT_TRUE(list.table().item(2, AlarmList::State)->text().startsWith("shelved until 2096-10-03"));
    ASSERT_EQ(changed.size(), 2);
    EXPECT_EQ(changed.last().at(0).toString(), QStringLiteral("reboot 1 %1").arg(T + 120));

    list.setShow(AlarmList::Show::Unacknowledged);
    EXPECT_EQ(list.count(), 3); // shelving does not acknowledge
    QTest::mouseClick(&list.acknowledgeAllButton(), Qt::LeftButton);
    EXPECT_EQ(list.count(), 0);
    EXPECT_EQ(list.unacknowledged(), 0);
    EXPECT_EQ(counted.last().at(0).toInt(), 0);

    AlarmList later;
    QHash<QString, AlarmState> states;
    states.insert(QStringLiteral("silence -1 %1").arg(T + 180000), {true, 0});
    later.setStates(states);
    fill(later);
    EXPECT_EQ(later.unacknowledged(), 3);
    EXPECT_TRUE(later.isAcknowledged(1));
}

// A mission's worth of events fills no more than the newest 10,000 rows, and says how many it
// leaves out; a filter that lets fewer through shows them all.
TEST(AlarmList, AMissionOfEventsShowsTheNewestRowsAndSaysHowManyItLeavesOut)
{
    AlarmList list;
    const int reboots = 10500;
    for (int i = 0; i < reboots; ++i)
        list.addEvent({EventKind::Reboot, T + 30 * i, ObcBoots, double(i), double(i + 1), 0});
    list.addEpisode({Voltage, LimitLevel::Red, T, T + 90, 6.2, 4});
    list.refresh();
    const auto* more = list.findChild<QLabel*>("AlarmRowsLeftOut");
    ASSERT_NE(more, nullptr);
    ASSERT_EQ(list.count(), 10000);
    EXPECT_EQ(list.table().item(0, AlarmList::Worst)->text(), "10499 → 10500");
    EXPECT_EQ(list.table().item(9999, AlarmList::Worst)->text(), "500 → 501");
    EXPECT_EQ(list.entryAt(0), reboots - 1);
    EXPECT_FALSE(more->isHidden());
    EXPECT_EQ(more->text(), QStringLiteral("the newest %1 of %2: choose a field for older ones")
                                .arg(QLocale().toString(10000), QLocale().toString(10501)));

    list.setShow(AlarmList::Show::All, Voltage);
    EXPECT_EQ(list.count(), 1);
    EXPECT_TRUE(more->isHidden());
}
