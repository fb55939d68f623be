// Ctrl+F finds a field by part of its caption or key, and shows, selects and charts it.

#include "ui/FieldFinder.h"

#include "ui/CaptionFrame.h"
#include "ui/MainWindow.h"
#include "ui/TabContainer.h"
#include "ui/WindowSession.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCompleter>
#include <QRadioButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace tavrik;

namespace {

class FieldFinderTest : public ::testing::Test
{
protected:
    FieldFinderTest() : session(QLocale::c()), window(session), finder(new FieldFinder(window))
    {
        window.show();
        window.activateWindow();
        active = QTest::qWaitForWindowActive(&window);
    }

    WindowSession session;
    MainWindow window;
    FieldFinder* finder;
    bool active = false;
};

TEST_F(FieldFinderTest, TypedCaptionOrKeyShowsSelectsAndChartsTheField)
{
    ASSERT_TRUE(active);
    const struct
    {
        const char* typed;
        int field;
        int tab;
    } cases[] = {
        {"batt voltage", 24, 0}, // part of a caption, in any case
        {"board_temp_2", 3, 0},  // a key
        {"sun_sensor_8", 94, 1}, // on the second tab
        {"LAST icao", 59, 1},
    };
    for (const auto& c : cases) {
        window.tabs()->setCurrentIndex(2);
        QTest::keyClick(&window, Qt::Key_F, Qt::ControlModifier);
        ASSERT_TRUE(finder->isVisible()) << c.typed;
        EXPECT_TRUE(finder->hasFocus());
        QTest::keyClicks(finder, QString::fromUtf8(c.typed));
        EXPECT_TRUE(finder->fieldList()->popup()->isVisible()) << c.typed;
        // The first match is taken with Enter once the list is closed.
        QTest::keyClick(finder->fieldList()->popup(), Qt::Key_Escape);
        EXPECT_TRUE(finder->isVisible()) << c.typed;
        QTest::keyClick(finder, Qt::Key_Return);
        EXPECT_FALSE(finder->isVisible()) << c.typed;
        EXPECT_EQ(window.selectedField(), c.field) << c.typed;
        EXPECT_TRUE(window.optionButton(c.field)->isChecked()) << c.typed;
        EXPECT_EQ(window.view().chartedField, c.field) << c.typed;
        EXPECT_EQ(window.tabs()->currentIndex(), c.tab) << c.typed;
        EXPECT_EQ(QApplication::focusWidget(), window.optionButton(c.field)) << c.typed;
    }

    // A text that names no field changes nothing; Esc closes the finder.
    EXPECT_FALSE(finder->choose(QStringLiteral("no such field")));
    EXPECT_EQ(window.selectedField(), 59);
    finder->open();
    QTest::keyClick(finder, Qt::Key_Escape);
    EXPECT_FALSE(finder->isVisible());
}

} // namespace
