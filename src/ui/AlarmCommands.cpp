#include "AlarmCommands.h"

#include "AlarmList.h"
#include "LiveCommands.h"
#include "MainWindow.h"
#include "TabContainer.h"
#include "decode/BeaconDecode.h"

namespace tavrik {

namespace {

constexpr int FiveTabWidth = 147; // five equal tab headers across the 737-pixel container
// More alarms at once than this are told in one notification.
constexpr int NotifiedOneByOne = 3;

} // namespace

AlarmCommands::AlarmCommands(MainWindow& window, LiveCommands& live) : QObject(&window), m_window(window)
{
    TabContainer* tabs = window.tabs();
    m_list = new AlarmList;
    m_list->setObjectName(QStringLiteral("AlarmList"));
    tabs->setHeaderWidth(FiveTabWidth);
    m_tabIndex = tabs->count();
    tabs->addPage(QStringLiteral("Alarms"));
    tabs->place(m_tabIndex, m_list, QRect(8, 32, 721, 377));
    connect(m_list, &AlarmList::unacknowledgedChanged, this, &AlarmCommands::updateTabCaption);

    // Decoding a beacon once more costs about a microsecond, and only while there are limits.
    live.setBeaconWatcher([this](const FrameBuffer& buffer, int base, const LocaleFormat& format) {
        const Limits& limits = m_window.limits();
        if (limits.isEmpty())
            return;
        decodeBeacon(buffer, base, format, m_record);
        const std::vector<LimitAlarm> raised = m_watch.check(limits, m_record);
        m_raised.insert(m_raised.end(), raised.begin(), raised.end());
    });
    connect(&live, &LiveCommands::caughtUp, this, &AlarmCommands::showRaised);
    connect(&live, &LiveCommands::started, this, [this] { m_watch.reset(); });
}

void AlarmCommands::showRaised()
{
    if (m_raised.empty())
        return;
    for (const LimitAlarm& alarm : m_raised)
        m_list->add(alarm);
    const QString title = QStringLiteral("TAVRIK-1: out of limits");
    if (m_raised.size() <= NotifiedOneByOne) {
        for (const LimitAlarm& alarm : m_raised)
            m_notifier.notify(title, AlarmList::alarmText(alarm));
    } else {
        m_notifier.notify(title,
                          QStringLiteral("%1 values left their limits; see the Alarms tab.").arg(m_raised.size()));
    }
    m_raised.clear();
}

void AlarmCommands::updateTabCaption(int unacknowledged)
{
    m_window.tabs()->setTabText(m_tabIndex, unacknowledged > 0 ? QStringLiteral("Alarms (%1)").arg(unacknowledged)
                                                               : QStringLiteral("Alarms"));
}

} // namespace tavrik
