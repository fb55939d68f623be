/*
 * Builds the chart's context menu once and wires each action straight to a chart call; the two
 * save actions are left unconnected so the program can attach them. The axis pair sits in an
 * exclusive action group. checkAxis and checkEvents let the chart mirror its own state in the menu
 * without that state being set back on the chart.
 */
#include "ChartMenu.h"

#include "FieldChart.h"

#include <QActionGroup>
#include <QClipboard>
#include <QDateTimeEdit>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGuiApplication>
#include <QMenu>

#include <algorithm>
#include <optional>

namespace tavrik {

namespace {

QDateTimeEdit* makeUtcEdit(double seconds, QWidget& parent)
{
    // Fractions of a second are dropped, which matches the editor's display format.
    auto* edit = new QDateTimeEdit(QDateTime::fromSecsSinceEpoch(static_cast<qint64>(seconds), Qt::UTC), &parent);
    edit->setTimeSpec(Qt::UTC);
    edit->setDisplayFormat(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    edit->setCalendarPopup(true);
    return edit;
}

// Asks for a from-to range in UTC, starting from current.
std::optional<RowRange> askTimeRange(QWidget* parent, const RowRange& current)
{
    QDialog dialog(parent);
    dialog.setWindowTitle(QStringLiteral("Show Time Range"));
    auto* form = new QFormLayout(&dialog);
    QDateTimeEdit* from = makeUtcEdit(current.lower, dialog);
    QDateTimeEdit* to = makeUtcEdit(current.upper, dialog);
    form->addRow(QStringLiteral("From (UTC):"), from);
    form->addRow(QStringLiteral("To (UTC):"), to);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    form->addRow(buttons);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    // On cancel the caller gets nullopt and leaves the view unchanged.
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    const double a = static_cast<double>(from->dateTime().toSecsSinceEpoch());
    const double b = static_cast<double>(to->dateTime().toSecsSinceEpoch());
    // Ends entered in reverse are swapped, so a From later than To still gives a valid range.
    return RowRange{std::min(a, b), std::max(a, b)};
}

} // namespace

ChartMenu::ChartMenu(FieldChart& chart) : QObject(&chart), m_chart(chart), m_menu(new QMenu(&chart))
{
    m_savePng = m_menu->addAction(QStringLiteral("Save Chart as PNG\u2026"));
    m_saveSvg = m_menu->addAction(QStringLiteral("Save Chart as SVG\u2026"));
    m_copyValues = m_menu->addAction(QStringLiteral("Copy Values"));
    // The clipboard receives the chart's valuesText at the moment the action is triggered.
    connect(m_copyValues, &QAction::triggered, this,
            [this] { QGuiApplication::clipboard()->setText(m_chart.valuesText()); });
    m_menu->addSeparator();
    buildAxisSwitch();
    buildRangeMenu();
}

void ChartMenu::buildAxisSwitch()
{
    // An action group is exclusive by default, so checking one axis unchecks the other.
    auto* axes = new QActionGroup(this);
    m_recordAxis = m_menu->addAction(QStringLiteral("Record Axis"));
    m_timeAxis = m_menu->addAction(QStringLiteral("Time Axis (UTC)"));
    for (QAction* action : {m_recordAxis, m_timeAxis}) {
        action->setCheckable(true);
        axes->addAction(action);
    }
    m_recordAxis->setChecked(true);
    // The axis actions are wired on triggered, which only user activation emits, so checkAxis can
    // set their checks without calling setAxis.
    connect(m_recordAxis, &QAction::triggered, this, [this] { m_chart.setAxis(FieldChart::Axis::Record); });
    connect(m_timeAxis, &QAction::triggered, this, [this] { m_chart.setAxis(FieldChart::Axis::Time); });
    m_events = m_menu->addAction(QStringLiteral("Show Events"));
    m_events->setCheckable(true);
    m_events->setChecked(true);
    // Show Events listens on toggled, which setChecked also emits, so checkEvents has to block its
    // signals.
    connect(m_events, &QAction::toggled, this, [this](bool shown) { m_chart.setEventMarksShown(shown); });
}

void ChartMenu::checkEvents(bool shown)
{
    // Blocking toggled stops the mirrored state from calling setEventMarksShown back on the chart.
    const QSignalBlocker quiet(m_events);
    m_events->setChecked(shown);
}

void ChartMenu::checkAxis(bool timeAxis)
{
    m_recordAxis->setChecked(!timeAxis);
    m_timeAxis->setChecked(timeAxis);
}

void ChartMenu::buildRangeMenu()
{
    m_rangeMenu = m_menu->addMenu(QStringLiteral("Show"));
    const std::pair<const char*, FieldChart::QuickRange> ranges[] = {{"Last Pass", FieldChart::QuickRange::LastPass},
                                                                     {"Last Day", FieldChart::QuickRange::LastDay},
                                                                     {"Last 7 Days", FieldChart::QuickRange::LastWeek},
                                                                     {"All", FieldChart::QuickRange::All}};
    // Each lambda captures its range by value, so it stays valid after the local array is gone.
    for (const auto& [text, range] : ranges)
        connect(m_rangeMenu->addAction(QLatin1String(text)), &QAction::triggered, this,
                [this, range] { m_chart.showQuickRange(range); });
    connect(m_rangeMenu->addAction(QStringLiteral("From \u2013 To\u2026")), &QAction::triggered, this,
            &ChartMenu::showEnteredRange);
}

void ChartMenu::showEnteredRange()
{
    // An entered range is in UTC seconds, which only the time axis uses, so the axis is switched
    // first and the dialog then starts from the time view.
    if (m_chart.axis() != FieldChart::Axis::Time)
        m_chart.setAxis(FieldChart::Axis::Time);
    if (const std::optional<RowRange> range = askTimeRange(&m_chart, m_chart.view()))
        m_chart.setView(*range);
}

} // namespace tavrik
