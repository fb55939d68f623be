#pragma once

#include <QObject>

class QAction;
class QMenu;

namespace tavrik {

class FieldChart;

// The chart's menu, opened by the right button or the keys: "Save Chart as PNG…" and "Save Chart as
// SVG…" (left to the program, which picks the file), "Copy Values" (the values in view onto the
// clipboard), the switch between "Record Axis" and "Time Axis (UTC)", "Show Events" (the marks of
// reboots, latch-ups and silences on the time axis), and "Show" with the time axis' quick ranges and "From – To…",
// which asks for a range in UTC.
class ChartMenu : public QObject
{
    Q_OBJECT
public:
    explicit ChartMenu(FieldChart& chart);

    // Checks "Time Axis (UTC)" when timeAxis is set, else "Record Axis".
    void checkAxis(bool timeAxis);
    // Checks "Show Events", which switches the event marks of the time axis.
    void checkEvents(bool shown);

    QMenu* menu() const { return m_menu; }
    QAction* savePngAction() const { return m_savePng; }
    QAction* saveSvgAction() const { return m_saveSvg; }
    QAction* copyValuesAction() const { return m_copyValues; }
    QAction* recordAxisAction() const { return m_recordAxis; }
    QAction* timeAxisAction() const { return m_timeAxis; }
    QAction* eventsAction() const { return m_events; }
    QMenu* rangeMenu() const { return m_rangeMenu; }

private:
    void buildAxisSwitch();
    void buildRangeMenu();
    // Switches to the time axis and shows the range the operator enters, starting from the view.
    void showEnteredRange();

    FieldChart& m_chart;
    QMenu* m_menu = nullptr;
    QAction* m_savePng = nullptr;
    QAction* m_saveSvg = nullptr;
    QAction* m_copyValues = nullptr;
    QAction* m_recordAxis = nullptr;
    QAction* m_timeAxis = nullptr;
    QAction* m_events = nullptr;
    QMenu* m_rangeMenu = nullptr;
};

} // namespace tavrik
