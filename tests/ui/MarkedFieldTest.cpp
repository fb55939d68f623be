// The counter, the shown beacon, the marked option button and the charted field agree, whichever
// command put them there.

#include "../QtPrinters.h"
#include "ArchiveWindowFixture.h"
#include "decode/FieldText.h"
#include "ui/AlarmCommands.h"
#include "ui/AlarmList.h"
#include "ui/CaptionFrame.h"
#include "ui/FieldFinder.h"
#include "ui/LoadCommands.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QLineEdit>
#include <QRadioButton>

#include <algorithm>
#include <functional>
#include <limits>

using namespace tavrik;
using namespace tavrik::testing;

namespace {

// Field indices named for the cases below; a KISS load moves the chart to BoostVolt, whatever was
// selected before it.
constexpr int BattVoltage = 24;
constexpr int BoostVolt = 21; // what a KISS load charts
constexpr int BoardTemp = 2;

class MarkedFieldTest : public ArchiveWindowTest
{
protected:
    // A window started without a file, as `tavrik-decoder` alone.
    void startEmpty()
    {
        // A command line holding only the program name gives no input file, so the window starts
        // with an empty store.
        line = parseCommandLine({"tavrik-decoder"});
        program = std::make_unique<WindowProgram>(line, dir.path());
        program->start();
    }
    void loadKiss() { program->loadCommands().loadFiles({QStringLiteral(TAVRIK_TEST_DATA "/two-beacons.kss")}); }

    // The field whose option button is set; -1 for none.
    int markedField() { return window().optionButton(0)->group()->checkedId(); }
};

TEST_F(MarkedFieldTest, TheMarkedFieldIsTheChartedOneWhateverChartedIt)
{
    const struct
    {
        const char* path;
        std::function<void()> act;
        int charted;
    } cases[] = {
        {"first file load", [this] { startEmpty(), loadKiss(); }, BoostVolt},
        {"file load after a field was chosen",
         [this] {
             startWindow();
             window().optionButton(BattVoltage)->click();
             loadKiss();
         },
         BoostVolt},
        {"archive opened again after a file load",
         [this] {
             startWindow();
             window().optionButton(BattVoltage)->click();
             loadKiss();
             // Reopening the archive restores the field chosen in it, replacing the BoostVolt that
             // the load charted.
             ASSERT_TRUE(archive().open(path));
         },
         BattVoltage},
        {"field finder after a file load",
         [this] {
             startEmpty();
             loadKiss();
             ASSERT_TRUE(program->fieldFinder().choose(QStringLiteral("Board Temp #1")));
         },
         BoardTemp},
        {"view remembered from the last run",
         [this] {
             startWindow();
             window().optionButton(BoardTemp)->click();
             // Closing the window and dropping program ends the run; the second startWindow() must
             // bring BoardTemp back.
             window().close();
             program.reset();
             startWindow();
         },
         BoardTemp},
        {"alarm chosen",
         [this] {
             startEmpty();
             Limits limits;
             const double inf = std::numeric_limits<double>::infinity();
             // Limits are set so that the loaded voltages produce an alarm entry for BattVoltage,
             // which the find_if below requires.
             limits.set(BattVoltage, {-inf, -inf, -1e300, inf});
             window().setLimits(limits);
             loadKiss();
             const std::vector<AlarmEntry>& entries = program->alarmCommands().list().entries();
             const auto voltage = std::find_if(entries.begin(), entries.end(),
                                               [](const AlarmEntry& e) { return e.fieldIndex() == BattVoltage; });
             ASSERT_NE(voltage, entries.end());
             // choose() takes the entry's position in the list, hence the iterator difference.
             program->alarmCommands().choose(int(voltage - entries.begin()));
         },
         BattVoltage},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        c.act();
        EXPECT_EQ(window().view().chartedField, c.charted);
        EXPECT_EQ(markedField(), c.charted);
        EXPECT_EQ(window().chartFrame()->caption(), fieldChartCaption(c.charted));
        // The counter names the beacon shown.
        EXPECT_EQ(window().recordCounter()->text(),
                  QStringLiteral("#%1 / %2").arg(window().view().shownRecord).arg(window().rows().count()));
        // Closing and dropping the program after each case keeps one case's state out of the next.
        window().close();
        program.reset();
    }
}

// A click on the button a load marked selects its field: "B" then redraws it, not the field chosen
// before the load.
TEST_F(MarkedFieldTest, AClickOnTheMarkedButtonSelectsIt)
{
    startEmpty();
    window().optionButton(BattVoltage)->click();
    loadKiss();
    ASSERT_EQ(markedField(), BoostVolt);
    // The load marked BoostVolt while BattVoltage was still selected; clicking the marked button
    // must make it the selection, so B redraws BoostVolt.
    window().optionButton(BoostVolt)->click();
    EXPECT_EQ(window().selectedField(), BoostVolt);
    window().barCheck()->click();
    EXPECT_EQ(window().view().chartedField, BoostVolt);
    EXPECT_EQ(markedField(), BoostVolt);
}

} // namespace
