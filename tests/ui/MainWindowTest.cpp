/*
 * Checks MainWindow on its own, with a WindowSession built for the German locale, so decimal
 * values read with a comma and timestamps as day.month.year. Records reach the store in one of two
 * ways: fillStore writes them straight in, or readKiss parses framed bytes. The window is then
 * driven through its public setters, slider, option buttons and check boxes. Each test reads back
 * widget texts, palettes, geometry and the chart's state. Google Test builds a new fixture for
 * every test, so each one starts from a fresh session and window.
 */
#include "ui/MainWindow.h"

#include "../QtPrinters.h"
#include "../TestBeacons.h"
#include "chart/FieldSeries.h"
#include "input/KissReader.h"
#include "ui/AboutDialog.h"
#include "ui/CaptionFrame.h"
#include "ui/FieldChart.h"
#include "ui/HexDumpView.h"
#include "ui/TabContainer.h"
#include "ui/WindowSession.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QRadioButton>
#include <QScrollBar>

#include <gtest/gtest.h>

using namespace tavrik;

namespace {

// Base colour a value box gets once its field is selected; highlighted() and the selection test
// compare against it, and every other box is expected to stay plain white.
const QColor Yellow(255, 255, 192);

// A menu text as the menu shows it, without the "&" that marks its mnemonic.
QString shownText(const QAction* action)
{
    // text() is copied first because remove() changes the string in place; every '&' is dropped,
    // so "&File" reads as "File".
    return QString(action->text()).remove(QLatin1Char('&'));
}

class MainWindowTest : public ::testing::Test
{
protected:
    // The window is built from session, so session has to stay declared above window: members are
    // initialised in declaration order. The German locale is why the expected numbers below use
    // decimal commas.
    MainWindowTest() : session(QLocale(QLocale::German, QLocale::Germany)), window(session) {}

    // Records 1..count with field 21 = r and beacon times 30 s apart.
    void fillStore(int count)
    {
        // Reset first so each call replaces the store rather than extending it; fillStore(0)
        // therefore leaves it empty, which the category-axis test relies on.
        session.store.reset();
        for (int r = 1; r <= count; ++r) {
            BeaconRecord* record = session.store.append();
            // Field 21 holds the record's own number, so a shown value of "12" proves that record
            // 12 is on screen.
            record->values[21] = r;
            // Record r gets the base plus 30*r, so record 1 lies 30 s after the base and
            // neighbouring records differ by 30 s.
            record->beaconTime = 1513485602 + 30 * r;
        }
    }

    // True only while the window has painted this field's box with the selection colour.
    bool highlighted(int field) const { return window.valueBox(field)->palette().color(QPalette::Base) == Yellow; }

    // The checked option buttons of all 95 fields.
    std::vector<int> checkedFields() const
    {
        std::vector<int> fields;
        // Asks every button rather than the group, so a second checked button would show up in the
        // result instead of being hidden by checkedId().
        for (int i = 0; i < FieldCount; ++i) {
            if (window.optionButton(i)->isChecked())
                fields.push_back(i);
        }
        return fields;
    }

    WindowSession session;
    MainWindow window;
};

} // namespace

TEST_F(MainWindowTest, StartStateShowsCaptionsAndUnitsWithoutValues)
{
    EXPECT_EQ(window.windowTitle(), "TAVRIK-1 Telemetry Decoder (QX0ZZ)");
    EXPECT_EQ(window.clientArea()->size(), QSize(750, 768));
    EXPECT_EQ(window.tabs()->count(), 3);
    EXPECT_EQ(window.tabs()->tabText(0), "OBC / COM / EPS");
    EXPECT_EQ(window.tabs()->tabText(1), "PLOVIR / HUB /ADCS");
    EXPECT_EQ(window.tabs()->tabText(2), "Hexdump");
    EXPECT_EQ(window.tabs()->currentIndex(), 0);

    const QWidget* firstTab = window.tabs()->widget(0);
    const QWidget* secondTab = window.tabs()->widget(1);
    // Every field is checked against FieldTable: the caption matches, the value box is empty and
    // the unit label matches, except for the ICAO field.
    for (int i = 0; i < FieldCount; ++i) {
        const FieldDef& field = FieldTable[static_cast<size_t>(i)];
        EXPECT_EQ(window.optionButton(i)->text(), QString::fromLatin1(field.caption.data(), field.caption.size()));
        EXPECT_EQ(window.valueBox(i)->text(), "") << i;
        // WA_SetPalette is set only once setPalette() has been called on the box, so its absence
        // shows that no field starts highlighted.
        EXPECT_FALSE(window.valueBox(i)->testAttribute(Qt::WA_SetPalette)) << "field " << i << " is coloured";
        if (i != IcaoField) {
            ASSERT_NE(window.unitLabel(i), nullptr) << i;
            EXPECT_EQ(window.unitLabel(i)->text(), QString::fromLatin1(field.unit.data(), field.unit.size())) << i;
        }
        // Field 0 is skipped because it lies on neither tab; fields 1 to 53 sit on the first tab
        // and the rest on the second.
        if (i >= 1) {
            EXPECT_TRUE((i <= 53 ? firstTab : secondTab)->isAncestorOf(window.optionButton(i))) << i;
        }
    }
    EXPECT_EQ(window.unitLabel(IcaoField), nullptr);
    EXPECT_EQ(window.optionButton(5)->objectName(), "Option1_5");
    EXPECT_EQ(window.optionButton(5)->width(), 113);
    EXPECT_EQ(window.valueBox(TimestampField)->width(), 121);
    // Field 0 starts selected with its button checked, although that row is never visible.
    EXPECT_EQ(window.selectedField(), 0);
    EXPECT_EQ(checkedFields(), std::vector<int>{0});
    EXPECT_EQ(window.recordCounter()->text(), "");
    EXPECT_EQ(window.timeLabel()->text(), "");
    EXPECT_EQ(window.chartFrame()->caption(), "");
    EXPECT_EQ(window.recordSlider()->minimum(), 1);
    // Before any load the slider already spans 1 to 32767, so it can move over slots that hold no
    // record, as the next test shows.
    EXPECT_EQ(window.recordSlider()->maximum(), 32767);
    EXPECT_EQ(window.recordSlider()->value(), 1);
    EXPECT_TRUE(window.barCheck()->isChecked());
    EXPECT_FALSE(window.addTimestamp());
}

TEST_F(MainWindowTest, MenuHidesTheTlmMenuAndMakesInfoACommand)
{
    const QList<QAction*> bar = window.menuBar()->actions();
    // Three top-level entries: File, the TLM menu kept invisible and disabled, and Info as a plain
    // action with no submenu.
    ASSERT_EQ(bar.size(), 3);
    EXPECT_EQ(shownText(bar[0]), "File");
    EXPECT_EQ(bar[1], window.tlmMenu()->menuAction());
    EXPECT_FALSE(bar[1]->isVisible());
    EXPECT_FALSE(bar[1]->isEnabled());
    EXPECT_EQ(bar[2], window.infoAction());
    EXPECT_EQ(bar[2]->menu(), nullptr);
    EXPECT_EQ(shownText(bar[2]), "Info");

    QList<QAction*> file = bar[0]->menu()->actions();
    // Separators are dropped so that the indices below count commands only.
    file.removeIf([](const QAction* action) { return action->isSeparator(); });
    ASSERT_EQ(file.size(), 10);
    EXPECT_EQ(file[0], window.openKissAction());
    EXPECT_EQ(shownText(file[0]), "Open KISS File");
    EXPECT_EQ(shownText(file[1]), "Open Text File (gr-satellites)");
    EXPECT_EQ(file[1]->objectName(), "MenuFileOpen");
    EXPECT_EQ(file[2], window.openSatnogsAction());
    EXPECT_EQ(shownText(file[2]), "Open SatNOGS DB Export…");
    EXPECT_EQ(file[3], window.openArchiveAction());
    EXPECT_EQ(shownText(file[3]), "Open Archive…");
    EXPECT_EQ(file[4], window.connectKissAction());
    EXPECT_EQ(shownText(file[4]), "Connect to KISS Server…");
    EXPECT_EQ(file[5], window.disconnectKissAction());
    EXPECT_EQ(shownText(file[5]), "Disconnect");
    EXPECT_EQ(file[6], window.exportCsvAction());
    EXPECT_EQ(shownText(file[6]), "Export CSV\u2026");
    EXPECT_EQ(file[7], window.exportJsonAction());
    EXPECT_EQ(shownText(file[7]), "Export JSON Lines\u2026");
    EXPECT_EQ(file[8], window.exportAction(u"table"));
    EXPECT_EQ(shownText(file[8]), "Export Table\u2026");
    EXPECT_EQ(file[8]->objectName(), "MnuExportTable");
    EXPECT_EQ(shownText(file[9]), "Exit");
    // The TLM menu still holds its two actions, which code can trigger even though the menu itself
    // is hidden.
    EXPECT_EQ(window.tlmMenu()->actions(), (QList<QAction*>{window.writeCsvAction(), window.writeTlmAction()}));
    EXPECT_EQ(window.writeCsvAction()->text(), "Write CSV File");
    EXPECT_EQ(window.writeTlmAction()->objectName(), "WriteTLMFile");
}

TEST_F(MainWindowTest, ShownWindowPlacesPanelsFromTheContainerCornerAndHidesFieldZero)
{
    window.show();
    // Lets the show and layout settle before positions are read.
    QApplication::processEvents();
    const struct
    {
        const char* name;
        QPoint at;
    } panels[] = {{"Frame2", {8, 32}}, {"Frame3", {8, 112}}, {"Frame4", {8, 208}}};
    for (const auto& panel : panels) {
        const auto* frame = window.findChild<CaptionFrame*>(QLatin1String(panel.name));
        ASSERT_NE(frame, nullptr) << panel.name;
        // Mapping the origin into the tab container measures each panel's corner from the
        // container, whatever the window frame adds around it.
        EXPECT_EQ(frame->mapTo(window.tabs(), QPoint()), panel.at) << panel.name;
        EXPECT_EQ(frame->width(), 721);
    }
    EXPECT_EQ(window.hexDumpBox()->mapTo(window.tabs(), QPoint()), QPoint(8, 32));
    EXPECT_EQ(window.optionButton(4)->mapTo(window.tabs(), QPoint()), QPoint(16, 64));
    EXPECT_FALSE(window.optionButton(4)->visibleRegion().isEmpty());
    // Field 0's row and field 60's unit label exist but lie outside the client area.
    for (QWidget* hidden : std::initializer_list<QWidget*>{window.optionButton(0), window.valueBox(0),
                                                           window.unitLabel(0), window.unitLabel(TimestampField)}) {
        // These widgets are parented to the client area, not to a tab, and placed at x of 750 or
        // more, the client width, so code can reach them but nothing of them shows.
        EXPECT_EQ(hidden->parentWidget(), window.clientArea());
        EXPECT_GE(hidden->x(), 750);
        EXPECT_TRUE(hidden->visibleRegion().isEmpty());
    }
}

TEST_F(MainWindowTest, ShowRecordWritesEveryFieldsText)
{
    using tavrik::test::beacon;
    const auto bytes = beacon({{4, 0x5A},   {5, 0x35},   {6, 0xF5},   {7, 0x22},   // beacon time
                               {11, 0x00},  {12, 0x5A},                            // Board Temp #1 = 22.5
                               {39, 0xFF},  {40, 0x9C},                            // last  RSSI, unsigned
                               {43, 0x03},  {44, 0x20},                            // last Batt Volt = 8
                               {55, 0x10},  {56, 0x1B},                            // Batt Voltage = 4.123
                               {91, 0xC8},                                         // Output Status
                               {125, 0x4B}, {126, 0x0A}, {127, 0xC3},              // ICAO
                               {128, 0x5A}, {129, 0x35}, {130, 0xF5}, {131, 0x22}, // last Timestamp
                               {132, 0x3D}, {133, 0xCC}, {134, 0xCC}, {135, 0xCD}, // single nearest 0.1
                               {152, 0xFF}, {153, 0x80}});                         // Temperature
    // readKiss puts the decoded beacon straight into session.store; the window learns of it only
    // through setRecordCount.
    readKiss(tavrik::test::kissFrame(bytes), session, {});
    ASSERT_EQ(session.store.count(), 1);
    window.setRecordCount(1);
    // Writes the record the slider points at, record 1, into every value box and the time label.
    window.showSliderRecord();

    // Field 16 shows the raw unsigned value. Fields 42 and 70 are hex with a 0x prefix, field 59
    // is hex without one, and field 1, absent from the bytes, shows 0. Field 61 shows a 32-bit
    // float widened to double, hence the digits past 0.1.
    const std::pair<int, const char*> texts[] = {
        {2, "22,5"},
        {16, "65436"},
        {18, "8"},
        {24, "4,123"},
        {42, "0xC8"},
        {70, "0x0"},
        {59, "4B0AC3"},
        {60, "17.12.2017 04:40:02"},
        {61, "0,100000001490116"},
        {67, "-0,5"},
        {1, "0"},
    };
    for (auto [field, text] : texts)
        EXPECT_EQ(window.valueBox(field)->text(), QString::fromUtf8(text)) << "field " << field;
    EXPECT_EQ(window.timeLabel()->text(), "17.12.2017 04:40:02");
    EXPECT_EQ(window.recordCounter()->text(), "#1 / 1");
}

TEST_F(MainWindowTest, SliderBeforeAnyLoadShowsEmptySlotsAndIgnoresNumbersBeyondTheStore)
{
    // With nothing loaded, slot 2 shows default values: zeros, an empty ICAO field and a timestamp
    // of time zero as a date. The time label stays empty.
    window.recordSlider()->setValue(2);
    EXPECT_EQ(window.recordCounter()->text(), "#2 / 32767");
    EXPECT_EQ(window.valueBox(21)->text(), "0");
    EXPECT_EQ(window.valueBox(42)->text(), "0x0");
    EXPECT_EQ(window.valueBox(59)->text(), "");
    EXPECT_EQ(window.valueBox(60)->text(), "01.01.1970");
    EXPECT_EQ(window.timeLabel()->text(), "");

    // Typed text survives the move to 15001: a slot that far past the store changes only the
    // counter, not the boxes.
    window.valueBox(21)->setText("typed");
    window.recordSlider()->setValue(15001);
    EXPECT_EQ(window.recordCounter()->text(), "#15001 / 32767");
    EXPECT_EQ(window.valueBox(21)->text(), "typed");
}

TEST_F(MainWindowTest, SliderMaximumFollowsTheRecordCount)
{
    fillStore(57);
    window.setRecordCount(57);
    window.recordSlider()->setValue(12);
    EXPECT_EQ(window.recordCounter()->text(), "#12 / 57");
    EXPECT_EQ(window.valueBox(21)->text(), "12");

    // A smaller count pulls the slider back, which shows the last record.
    fillStore(3);
    // The maximum drops from 57 to 3 while the value is 12, so the slider clamps to 3, and record
    // 3 is then shown in both the counter and the boxes.
    window.setRecordCount(3);
    EXPECT_EQ(window.recordSlider()->value(), 3);
    EXPECT_EQ(window.recordCounter()->text(), "#3 / 3");
    EXPECT_EQ(window.valueBox(21)->text(), "3");
}

TEST_F(MainWindowTest, OptionButtonsFormOneGroupAcrossPanelsAndTabs)
{
    fillStore(5);
    // Buttons on different panels and tabs still exclude one another, as if they were one group.
    window.optionButton(5)->click();
    EXPECT_EQ(window.selectedField(), 5);
    window.optionButton(33)->click();
    EXPECT_EQ(checkedFields(), std::vector<int>{33});
    window.optionButton(73)->click(); // on the other tab
    EXPECT_EQ(checkedFields(), std::vector<int>{73});
    EXPECT_EQ(window.selectedField(), 73);
    for (int i = 0; i < FieldCount; ++i) {
        // Exactly one box is yellow, the selected field's; all others compare as plain white.
        const QColor expected = i == 73 ? Yellow : QColor(Qt::white);
        EXPECT_EQ(window.valueBox(i)->palette().color(QPalette::Base), expected) << i;
    }
    EXPECT_EQ(window.chartFrame()->caption(), "Tumble Rate X");
    // A click also charts the clicked field over all 5 stored records.
    EXPECT_EQ(window.chart()->rowCount(), 5);

    // Selected by the program, the field charted has its own button marked as well.
    window.selectField(2);
    EXPECT_EQ(checkedFields(), std::vector<int>{2});
    EXPECT_TRUE(highlighted(2));
    EXPECT_EQ(window.chartFrame()->caption(), "Board Temp #1 (C)");
}

TEST_F(MainWindowTest, CheckBoxesRedrawTheSelectedFieldAndBSwitchesBarAndLine)
{
    fillStore(10);
    // drawFieldChart charts a field without selecting it, so the selection stays at field 0.
    window.drawFieldChart(21);
    EXPECT_EQ(window.chartFrame()->caption(), "Boost Conv Volt #1 (V)");
    EXPECT_EQ(window.chart()->style(), FieldChart::Style::Bar);

    // Nothing selected yet: the check boxes chart field 0.
    window.barCheck()->click();
    EXPECT_EQ(window.chartFrame()->caption(), "Flags");
    EXPECT_EQ(window.chart()->style(), FieldChart::Style::Line);
    EXPECT_EQ(window.chart()->rowCount(), 10);

    window.optionButton(21)->click();
    window.barCheck()->click();
    EXPECT_EQ(window.chart()->style(), FieldChart::Style::Bar);
    EXPECT_EQ(window.chart()->rowCount(), 10);

    window.drawFieldChart(59);
    EXPECT_EQ(window.chartFrame()->caption(), "Last ICAO");
    // Toggling the timestamp check redraws the selected field 21, not field 59 that was drawn
    // directly.
    window.addTimestampCheck()->click();
    EXPECT_TRUE(window.addTimestamp());
    EXPECT_EQ(window.chartFrame()->caption(), "Boost Conv Volt #1 (V)");
}

TEST_F(MainWindowTest, CategoryAxisSpacingFollowsTheRowCount)
{
    // The rule itself is FieldSeries' (its table of row counts); the chart labels by it.
    fillStore(60);
    window.drawFieldChart(21);
    EXPECT_EQ(window.chart()->rowCount(), 60);
    // The test compares against categorySpacing(60) rather than a fixed number, so it follows
    // FieldSeries' table; 60 rows give 30 tick rows.
    EXPECT_EQ(window.chart()->labelSpacing(), categorySpacing(60));
    EXPECT_EQ(window.chart()->tickRows().size(), 30);
    // With no record the chart is empty and still named.
    fillStore(0);
    // An empty store still gives a named chart, just with no rows.
    window.drawFieldChart(60);
    EXPECT_EQ(window.chart()->rowCount(), 0);
    EXPECT_EQ(window.chartFrame()->caption(), "last Timestamp");
}

TEST_F(MainWindowTest, BarsOfAFullStoreAreDrawnAsColumnRanges)
{
    window.show();
    // A store filled to Capacity makes bars show as column ranges; switching to lines turns that
    // off.
    fillStore(BeaconStore::Capacity);
    window.drawFieldChart(21);
    EXPECT_EQ(window.chart()->labelSpacing(), 375);
    EXPECT_TRUE(window.chart()->showsColumnSpread());
    window.barCheck()->click();
    EXPECT_FALSE(window.chart()->showsColumnSpread());
    EXPECT_EQ(window.chart()->rowCount(), BeaconStore::Capacity);

    fillStore(20);
    // With only 20 rows, switching back to bars does not bring the column ranges back.
    window.barCheck()->click();
    EXPECT_FALSE(window.chart()->showsColumnSpread());
}

TEST_F(MainWindowTest, HexDumpTextIsReplacedAsAWhole)
{
    // CRLF line ends come back from toPlainText as plain line feeds, giving two lines; an empty
    // string clears the box completely.
    window.setHexDumpText("C0 00 01\r\nC0 00 02");
    EXPECT_EQ(window.hexDumpBox()->toPlainText(), "C0 00 01\nC0 00 02");
    EXPECT_EQ(window.hexDumpBox()->lineCount(), 2);
    window.setHexDumpText("");
    EXPECT_EQ(window.hexDumpBox()->toPlainText(), "");
}

TEST_F(MainWindowTest, InfoOpensOneAboutWindowThatClosesWithTheMainWindow)
{
    window.show();
    window.infoAction()->trigger();
    window.infoAction()->trigger();
    // The second trigger reuses the open dialog rather than making another, so exactly one
    // AboutDialog child exists.
    EXPECT_EQ(window.findChildren<AboutDialog*>().size(), 1);
    AboutDialog* about = window.aboutWindow();
    ASSERT_NE(about, nullptr);
    EXPECT_TRUE(about->isVisible());
    EXPECT_EQ(about->windowTitle(), "Info");
    EXPECT_EQ(about->size(), QSize(575, 315));
    EXPECT_EQ(about->versionLabel()->text(), "Version 0.6.1    (17 Dec 2017)");
    EXPECT_FALSE(about->disclaimerLabel()->text().isEmpty());
    // Not modal, so the main window stays usable while Info is open.
    EXPECT_FALSE(about->isModal());

    // Its own close box closes only the About window; Info opens it again.
    about->close();
    EXPECT_TRUE(window.isVisible());
    window.infoAction()->trigger();
    EXPECT_TRUE(window.aboutWindow()->isVisible());
    EXPECT_EQ(window.findChildren<AboutDialog*>().size(), 1);

    // Exit hides the main window and the About window along with it.
    window.exitAction()->trigger();
    EXPECT_FALSE(window.isVisible());
    EXPECT_FALSE(window.aboutWindow()->isVisible());
}
