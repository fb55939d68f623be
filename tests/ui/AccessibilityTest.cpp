// The window as a screen reader finds it: every control it can move to has a name and a role,
// value boxes and the chart say what they show, and new values and alarms are announced.

#include "ArchiveWindowFixture.h"
#include "mission/AlarmEngine.h"
#include "ui/AlarmCommands.h"
#include "ui/AlarmList.h"
#include "ui/ValueBox.h"

#include <QAccessible>
#include <QApplication>
#include <QLineEdit>
#include <QTableWidget>
#include <QTest>

#include <vector>

using namespace tavrik;
using namespace tavrik::testing;

namespace {

constexpr int BattVoltage = 24;

// The focusable controls under iface without a name or a role, by class and object name.
void findUnnamed(QAccessibleInterface* iface, QStringList& unnamed, int depth = 0)
{
    if (iface == nullptr || depth > 64)
        return;
    const QAccessible::State state = iface->state();
    if (state.focusable &&
        (iface->text(QAccessible::Name).trimmed().isEmpty() || iface->role() == QAccessible::NoRole)) {
        const QObject* object = iface->object();
        unnamed << (object ? QString::fromLatin1(object->metaObject()->className()) + QLatin1Char(' ') +
                                 object->objectName()
                           : QStringLiteral("role %1").arg(iface->role()));
    }
    for (int i = 0; i < iface->childCount(); ++i)
        findUnnamed(iface->child(i), unnamed, depth + 1);
}

// The events the program sends to assistive technology, kept while a test runs.
std::vector<std::pair<QAccessible::Event, QObject*>> sentEvents;
void keepEvent(QAccessibleEvent* event)
{
    sentEvents.emplace_back(event->type(), event->object());
}

class AccessibilityTest : public ArchiveWindowTest
{
protected:
    void SetUp() override
    {
        ArchiveWindowTest::SetUp();
        sentEvents.clear();
        m_handler = QAccessible::installUpdateHandler(&keepEvent);
        QAccessible::setActive(true);
    }
    void TearDown() override
    {
        QAccessible::installUpdateHandler(m_handler);
        QAccessible::setActive(false);
    }
    QStringList unnamedControls()
    {
        QStringList unnamed;
        findUnnamed(QAccessible::queryAccessibleInterface(&window()), unnamed);
        return unnamed;
    }
    bool sent(QAccessible::Event type, const QObject* object) const
    {
        for (const auto& [sentType, sentObject] : sentEvents)
            if (sentType == type && sentObject == object)
                return true;
        return false;
    }

private:
    QAccessible::UpdateHandler m_handler = nullptr;
};

TEST_F(AccessibilityTest, EveryFocusableControlHasANameAndARoleWithTheArchiveOpenAndWhileLive)
{
    startWindow();
    for (int tab = 0; tab < window().tabs()->count(); ++tab) {
        window().tabs()->setCurrentIndex(tab);
        QApplication::processEvents();
        EXPECT_EQ(unnamedControls(), QStringList()) << "tab " << tab;
    }
    QTcpServer server;
    const std::unique_ptr<QTcpSocket> peer = connectLive(server);
    ASSERT_TRUE(peer);
    peer->write(samples::kissBeaconFrame(samples::makePass(1, Start + 40 * Hour, 30, 4)[0].bytes));
    ASSERT_TRUE(waitFor([&] { return program->liveCommands().source().beacons() == 1; }));
    program->liveCommands().refresh();
    for (int tab = 0; tab < window().tabs()->count(); ++tab) {
        window().tabs()->setCurrentIndex(tab);
        QApplication::processEvents();
        EXPECT_EQ(unnamedControls(), QStringList()) << "live, tab " << tab;
    }
}

TEST_F(AccessibilityTest, ValueBoxesAndTheChartSayWhatTheyShow)
{
    startWindow();
    Limits limits;
    limits.set(BattVoltage, {0, 1, 2, 1e9});
    window().setLimits(limits);
    slider().setValue(3);
    const QString value = window().valueBox(BattVoltage)->text();
    ASSERT_FALSE(value.isEmpty());
    EXPECT_EQ(window().valueBox(BattVoltage)->accessibleName(), "Batt Voltage " + value + " V, yellow");
    EXPECT_EQ(window().valueBox(2)->accessibleName(), "Board Temp #1 " + window().valueBox(2)->text() + " C");

    window().selectField(BattVoltage);
    const QString newest = program->session().format.numberText(window().rows().fieldValues(BattVoltage).last());
    const QString name = chart().accessibleName();
    EXPECT_TRUE(name.startsWith("Chart of Batt Voltage (V), 17.12.2017 04:40")) << name.toStdString();
    EXPECT_TRUE(name.endsWith(", newest " + newest + " V")) << name.toStdString();
}

// An alarm's text is what a screen reader reads out when it comes (the event itself reaches only
// a platform with an accessibility bridge, which the offscreen platform has not).
TEST_F(AccessibilityTest, ANewAlarmCarriesItsTextForTheScreenReader)
{
    startWindow();
    AlarmList& alarms = program->alarmCommands().list();
    AlarmEpisode episode;
    episode.fieldIndex = BattVoltage;
    episode.severity = LimitLevel::Red;
    episode.start = Start;
    episode.worst = 9.1;
    episode.beacons = 1;
    alarms.announce(AlarmList::episodeText(episode));
    EXPECT_EQ(alarms.table().accessibleDescription(), "Batt Voltage is red: 9.1 V");
    EXPECT_EQ(alarms.table().accessibleName(), "Alarms");
}

} // namespace
