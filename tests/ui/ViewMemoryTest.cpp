// The window comes back as it was left, from the user's settings store, and a damaged or foreign
// store changes nothing.

#include "ui/ViewMemory.h"

#include "../QtPrinters.h"
#include "ArchiveWindowFixture.h"
#include "ui/LoadCommands.h"
#include "ui/TabContainer.h"
#include "ui/WindowSession.h"

#include <QAction>
#include <QCheckBox>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QSettings>

using namespace tavrik;
using namespace tavrik::testing;

namespace {

// Field numbers used as the selected and the compared field.
constexpr int BattVoltage = 24;
constexpr int BoardTemp = 2;

std::unique_ptr<QSettings> store()
{
    // Opens the user-scope INI store that the program is expected to read at start.
    return std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope, "tavrik-decoder", "view");
}

// What the window shows that the store may bring back.
struct Shown
{
    QRect place;
    int field = 0;
    QVector<int> compared;
    bool bars = true;
    FieldChart::Axis axis = FieldChart::Axis::Record;
    RowRange view;
    int tab = 0;
    // A defaulted `==` lets one assertion compare everything shown.
    bool operator==(const Shown&) const = default;
};

// Lets googletest print a readable `Shown` when an `EXPECT_EQ` fails.
void PrintTo(const Shown& shown, std::ostream* out)
{
    *out << shown.place.x() << "," << shown.place.y() << " " << shown.place.width() << "x" << shown.place.height()
         << " field " << shown.field << " compared " << shown.compared.size() << " bars " << shown.bars << " axis "
         << int(shown.axis) << " [" << shown.view.lower << ", " << shown.view.upper << "] tab " << shown.tab;
}

class ViewMemoryTest : public ArchiveWindowTest
{
protected:
    Shown shown()
    {
        return {window().geometry(),
                window().selectedField(),
                window().comparedFields(),
                window().barCheck()->isChecked(),
                chart().axis(),
                chart().view(),
                window().tabs()->currentIndex()};
    }
    void restart()
    {
        // The window is closed before the program is destroyed, and the next program starts from
        // the store as it was then left.
        window().close();
        program.reset();
        startWindow();
    }
};

TEST_F(ViewMemoryTest, TheWindowComesBackAsItWasLeft)
{
    startWindow();
    program->loadCommands().loadFiles({QStringLiteral(TAVRIK_TEST_DATA "/two-beacons.kss")});
    ASSERT_TRUE(archive().open(path));
    window().optionButton(BattVoltage)->click();
    window().compareField(BoardTemp);
    window().barCheck()->setChecked(false);
    archive().showPass(1);
    window().tabs()->setCurrentIndex(1);
    window().resize(700, 500);
    window().move(15, 25);
    const Shown left = shown();
    // Exactly one field is compared, so the round trip of the list is tested with a non-empty
    // value.
    ASSERT_EQ(left.compared, QVector<int>{BoardTemp});

    restart();
    EXPECT_EQ(shown(), left);
    const QStringList recentFiles = program->viewMemory().recentFiles();
    ASSERT_EQ(recentFiles.size(), 2);
    // The archive was opened last and is listed first. Paths are compared canonically, so a
    // differing spelling of the same file still matches.
    EXPECT_EQ(QFileInfo(recentFiles[0]).canonicalFilePath(), QFileInfo(path).canonicalFilePath());
    EXPECT_EQ(QFileInfo(recentFiles[1]).canonicalFilePath(),
              QFileInfo(QStringLiteral(TAVRIK_TEST_DATA "/two-beacons.kss")).canonicalFilePath());
    QMenu* recent = program->viewMemory().recentMenu();
    // The menu's entries are checked only after its `aboutToShow` is emitted.
    emit recent->aboutToShow();
    ASSERT_EQ(recent->actions().size(), 2);
    EXPECT_EQ(recent->actions()[0]->text(), "&1 mission.sqlite");
    EXPECT_EQ(recent->actions()[1]->text(), "&2 two-beacons.kss");
    // The recording comes back from the menu, and the dialogs open in the last folders.
    recent->actions()[1]->trigger();
    EXPECT_EQ(window().rows().count(), 2);
    // Opening the recording from the menu closes the archive and shows the recording's two rows.
    EXPECT_FALSE(archive().isOpen());

    window().close();
    program.reset();
    // The new program gets no file argument, so nothing is opened at start.
    line = parseCommandLine({"tavrik-decoder"});
    program = std::make_unique<WindowProgram>(line, dir.path());
    program->start();
    QString asked;
    // The dialog hooks only record the folder they are offered and return nothing, so no file is
    // opened.
    program->loadCommands().setFileDialog([&](LoadCommand, const QString& folder) {
        asked = folder;
        return std::nullopt;
    });
    window().openKissAction()->trigger();
    EXPECT_EQ(QDir(asked), QDir(QStringLiteral(TAVRIK_TEST_DATA)));
    QString archiveAsked;
    archive().setFileDialog([&](const QString& folder) {
        archiveAsked = folder;
        return QString();
    });
    archive().openArchive();
    EXPECT_EQ(QDir(archiveAsked), QDir(dir.path()));
    // This run opened nothing: the list stays as it was.
    EXPECT_EQ(program->viewMemory().recentFiles().size(), 2);
}

// Each damaged or foreign value is passed over: the window opens as with an empty store.
TEST_F(ViewMemoryTest, ADamagedOrForeignStoreIsPassedOver)
{
    startWindow();
    const Shown fresh = shown();
    const struct
    {
        const char* key;
        QVariant value;
    } cases[] = {
        {"window/width", 100000},
        {"window/width", "wide"},
        {"window/height", -5},
        {"window/x", 50000},
        {"window/y", "top"},
        {"view/field", 95},
        {"view/field", -1},
        {"view/field", "Batt Voltage"},
        {"view/compared", "0 95 x -3"},
        {"view/axis", "sideways"},
        {"view/from", 1e15}, // the range of another mission
        {"view/to", "soon"},
        {"view/bars", "maybe"},
        {"view/tab", 17},
        {"folders/recordings", "/nowhere/at/all"},
        {"recent/files", 42},
    };
    for (const auto& c : cases) {
        {
            // A store with one spoilt value, beside good ones where a value needs others.
            window().close();
            const std::unique_ptr<QSettings> settings = store();
            settings->clear();
            // Window keys are written as a full set of good values, so only the spoilt one can be
            // at fault.
            if (QString(c.key).startsWith("window/")) {
                settings->setValue("window/width", 700);
                settings->setValue("window/height", 500);
                settings->setValue("window/x", 15);
                settings->setValue("window/y", 25);
            }
            // Range keys are written beside a time axis and a good range, which the spoilt value
            // then overrides.
            if (QString(c.key).startsWith("view/from") || QString(c.key).startsWith("view/to")) {
                settings->setValue("view/axis", "time");
                settings->setValue("view/from", Start);
                settings->setValue("view/to", 1e15 + 600);
            }
            settings->setValue(c.key, c.value);
            settings->sync();
        }
        program.reset();
        startWindow();
        EXPECT_EQ(shown(), fresh) << c.key;
        // Clearing the store after each case keeps one case's values out of the next.
        store()->clear();
    }

    // Bytes that are no settings file at all.
    window().close();
    // The raw file path is taken from `QSettings` so that non-INI bytes can be written in its
    // place.
    const QString file = store()->fileName();
    store()->clear();
    program.reset();
    QFile garbage(file);
    ASSERT_TRUE(garbage.open(QIODevice::WriteOnly));
    static const char bytes[] = "\x00\xff[view\nfield=\x01\x02\n=\n[[[";
    // `sizeof bytes - 1` leaves out the string's terminating NUL.
    garbage.write(QByteArray(bytes, sizeof bytes - 1));
    garbage.close();
    startWindow();
    EXPECT_EQ(shown(), fresh);
    // Only the archive this run opened.
    EXPECT_EQ(program->viewMemory().recentFiles(), QStringList{path});
}

} // namespace
