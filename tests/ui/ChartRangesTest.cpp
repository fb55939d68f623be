#include "../QtPrinters.h"
#include "chart/TimeAxis.h"
#include "ui/ChartMenu.h"
#include "ui/FieldChart.h"
#include "ui/MainWindow.h"
#include "ui/WindowSession.h"

#include <QAction>
#include <QApplication>
#include <QDateTimeEdit>
#include <QDialog>
#include <QDialogButtonBox>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

using namespace tavrik;

namespace {

constexpr qint64 Last = 1514201400; // 2017-12-25 11:30:00 UTC, the newest beacon
constexpr qint64 Day = 86400;
constexpr double GapSeconds = 300;

// Beacon times over nine days, as offsets from the newest beacon, in passes apart by more than the
// gap threshold. The last pass has a step of exactly the threshold in it.
const QVector<QVector<qint64>> Passes = {
    {-9 * Day, -9 * Day + 30, -9 * Day + 60},       // rows 1-3: more than a week back
    {-5 * Day, -5 * Day + 30},                      // rows 4-5
    {-Day - 7200, -Day - 7170},                     // rows 6-7: two hours more than a day back
    {-20 * 3600, -20 * 3600 + 30, -20 * 3600 + 60}, // rows 8-10
    {-901},                                         // row 11: alone, 301 s before the last pass
    {-600, -570, -270, -240, 0},                    // rows 12-16: the last pass
};

// The offsets of the passes, one after another.
QVector<qint64> offsetsOf(const QVector<QVector<qint64>>& passes)
{
    QVector<qint64> offsets;
    for (const QVector<qint64>& pass : passes)
        offsets += pass;
    return offsets;
}

// The main window over beacons at Last + offsets, field 21 charted, passes GapSeconds apart.
class ChartRangesTest : public ::testing::Test
{
protected:
    ChartRangesTest() : session(QLocale::c()), window(session)
    {
        window.show();
        QApplication::processEvents();
    }

    void load(const QVector<qint64>& offsets)
    {
        session.store.reset();
        for (qsizetype r = 0; r < offsets.size(); ++r) {
            BeaconRecord* record = session.store.append();
            record->values[21] = static_cast<double>(r + 1);
            record->beaconTime = static_cast<qint32>(Last + offsets[r]);
        }
        window.setRecordCount(static_cast<int>(offsets.size()));
        window.drawFieldChart(21);
        chart().setGapSeconds(GapSeconds);
        QApplication::processEvents();
    }

    FieldChart& chart() { return *window.chart(); }

    // The command of the chart menu's "Show" with this text.
    QAction* rangeAction(const QString& text)
    {
        for (QAction* action : chart().menu().rangeMenu()->actions())
            if (action->text() == text)
                return action;
        ADD_FAILURE() << "no Show command " << text.toStdString();
        return nullptr;
    }

    WindowSession session;
    MainWindow window;
};

// A row span as text for failure messages.
std::string spanText(const RowSpan& span)
{
    return std::to_string(span.first) + ".." + std::to_string(span.last);
}

TEST_F(ChartRangesTest, QuickRangesShowTheirRowsCountedBackFromTheNewestBeacon)
{
    load(offsetsOf(Passes));
    struct Case
    {
        const char* command;
        RowSpan rows;
        qint64 from; // the offsets the view must hold, with no more than a small margin
        qint64 to;
    };
    const Case cases[] = {
        {"Last Pass", {12, 16}, -600, 0},
        {"Last Day", {8, 16}, -Day, 0},
        {"Last 7 Days", {4, 16}, -7 * Day, 0},
        {"All", {1, 16}, -9 * Day, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        // Each starts on the record axis: the command switches to the time axis.
        chart().menu().recordAxisAction()->trigger();
        ASSERT_EQ(chart().axis(), FieldChart::Axis::Record);
        QAction* action = rangeAction(c.command);
        ASSERT_TRUE(action);
        action->trigger();
        EXPECT_EQ(chart().axis(), FieldChart::Axis::Time);
        EXPECT_TRUE(chart().menu().timeAxisAction()->isChecked());
        EXPECT_EQ(chart().shownRows(), c.rows) << spanText(chart().shownRows());
        const RowRange view = chart().view();
        const double from = static_cast<double>(Last + c.from);
        const double to = static_cast<double>(Last + c.to);
        EXPECT_LE(view.lower, from);
        EXPECT_GE(view.upper, to);
        EXPECT_LE(view.size(), (to - from) * 1.05 + MinimumViewSeconds);
    }

    // A last pass of a single beacon shows that beacon alone, drawn in a view of some width (as a
    // bar: the time axis draws a line unless "B" is ticked there).
    load(offsetsOf(Passes) + QVector<qint64>{static_cast<qint64>(GapSeconds) + 1});
    rangeAction("Last Pass")->trigger();
    window.barCheck()->setChecked(true);
    EXPECT_EQ(chart().shownRows(), (RowSpan{17, 17})) << spanText(chart().shownRows());
    EXPECT_GE(chart().view().size(), MinimumViewSeconds);
    EXPECT_TRUE(chart().drawnBarKeys().contains(static_cast<double>(Last + GapSeconds + 1)));

    // A last pass of two hours, a beacon a minute, and a gap threshold of two minutes: its margin
    // stays short of the beacon just over the threshold before it.
    QVector<qint64> longPass{-7200 - 130};
    for (qint64 t = -7200; t <= 0; t += 60)
        longPass << t;
    load(longPass);
    chart().setGapSeconds(120);
    rangeAction("Last Pass")->trigger();
    EXPECT_EQ(chart().shownRows(), (RowSpan{2, 122})) << spanText(chart().shownRows());
}

// Sets TZ for the scope, so that local time is not UTC, and restores it after.
class LocalZone
{
public:
    explicit LocalZone(const QByteArray& zone) : m_had(qEnvironmentVariableIsSet("TZ")), m_old(qgetenv("TZ"))
    {
        qputenv("TZ", zone);
    }
    ~LocalZone()
    {
        if (m_had)
            qputenv("TZ", m_old);
        else
            qunsetenv("TZ");
    }
    LocalZone(const LocalZone&) = delete;
    LocalZone& operator=(const LocalZone&) = delete;

private:
    bool m_had;
    QByteArray m_old;
};

// What the From – To dialog showed, and what the test entered into it.
struct DialogVisit
{
    QString title;
    QString fromText;
    QString toText;
    bool answered = false;
};

// Types text into a date-time edit as the operator would, section by section.
void typeInto(QDateTimeEdit& edit, const QString& text)
{
    edit.setFocus();
    const QStringList parts = text.split(QRegularExpression("[^0-9]"));
    ASSERT_EQ(parts.size(), edit.sectionCount());
    for (int i = 0; i < edit.sectionCount(); ++i) {
        edit.setSelectedSection(edit.sectionAt(i));
        QTest::keyClicks(&edit, parts[i]);
    }
}

TEST_F(ChartRangesTest, FromToDialogShowsTheViewInUtcAndShowsTheRangeEntered)
{
    // Five and a half hours east of UTC: a local time would show and read differently.
    const LocalZone zone("IST-5:30");
    ASSERT_EQ(QDateTime::fromSecsSinceEpoch(Last).offsetFromUtc(), 19800);
    load(offsetsOf(Passes));

    const RowRange start{Last - 20 * 3600 - 100, Last - 20 * 3600 + 500}; // 15:28:20 .. 15:38:20 UTC
    struct Case
    {
        const char* from; // typed into the edits, or empty to leave them as they open
        const char* to;
        QDialogButtonBox::StandardButton button;
        RowRange view;
    };
    const qint64 at15 = Last - 20 * 3600 - 1800; // 2017-12-24 15:00:00 UTC
    const Case cases[] = {
        {"2017-12-24 15:00:00", "2017-12-24 16:00:00", QDialogButtonBox::Ok, {at15, at15 + 3600}},
        {"2017-12-24 16:00:00", "2017-12-24 15:00:00", QDialogButtonBox::Ok, {at15, at15 + 3600}},
        {"2017-12-24 15:00:00",
         "2017-12-24 15:00:00",
         QDialogButtonBox::Ok,
         {at15 - MinimumViewSeconds / 2, at15 + MinimumViewSeconds / 2}},
        {"", "", QDialogButtonBox::Ok, start},
        {"2017-12-24 15:00:00", "2017-12-24 16:00:00", QDialogButtonBox::Cancel, start},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.from) + " - " + c.to);
        chart().setAxis(FieldChart::Axis::Time);
        chart().setView(start);
        ASSERT_EQ(chart().view(), start);

        DialogVisit visit;
        auto* poll = new QTimer(&chart());
        QObject::connect(poll, &QTimer::timeout, poll, [poll, &visit, &c] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            poll->stop();
            poll->deleteLater();
            visit.title = dialog->windowTitle();
            const QList<QDateTimeEdit*> edits = dialog->findChildren<QDateTimeEdit*>();
            auto* buttons = dialog->findChild<QDialogButtonBox*>();
            if (edits.size() == 2 && buttons) {
                visit.fromText = edits[0]->text();
                visit.toText = edits[1]->text();
                if (*c.from)
                    typeInto(*edits[0], QString::fromLatin1(c.from));
                if (*c.to)
                    typeInto(*edits[1], QString::fromLatin1(c.to));
                visit.answered = true;
                buttons->button(c.button)->click();
            }
            if (dialog->isVisible())
                dialog->reject();
        });
        poll->start(10);
        QAction* action = rangeAction(QStringLiteral("From \u2013 To\u2026"));
        ASSERT_TRUE(action);
        action->trigger();

        EXPECT_EQ(visit.title, "Show Time Range");
        ASSERT_TRUE(visit.answered);
        EXPECT_EQ(visit.fromText, "2017-12-24 15:28:20");
        EXPECT_EQ(visit.toText, "2017-12-24 15:38:20");
        EXPECT_EQ(chart().axis(), FieldChart::Axis::Time);
        EXPECT_EQ(chart().view(), c.view) << chart().view().lower << " .. " << chart().view().upper;
    }
}

} // namespace
