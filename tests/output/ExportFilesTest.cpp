/*
 * Checks the pure functions behind file export: deriving an export path from the loaded file's
 * name, padding fixed-width fields, the CSV and TLM texts of two decoded beacons compared byte for
 * byte with stored expected files, whole-file saving, reading configuration text, and screenshot
 * file names with converter arguments. The decoded beacons come from a KISS fixture read into a
 * ReaderState under a German locale. Each test builds its own state, so no test depends on another
 * running first.
 */
#include "output/ExportFiles.h"

#include "../QtPrinters.h"
#include "SampleGenerator.h"
#include "decode/FieldText.h"
#include "input/KissReader.h"
#include "input/ReaderState.h"
#include "output/CsvExport.h"
#include "output/Screenshot.h"
#include "settings/Config.h"
#include "settings/ProgramFiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace tavrik;

namespace {

// A missing or unreadable fixture yields an empty array, so a comparison against it fails instead
// of the test crashing.
QByteArray fixture(const char* name)
{
    QFile file(QStringLiteral(TAVRIK_TEST_DATA "/") + QLatin1String(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Two beacons of the sample pass, decoded under a German locale.
struct TwoBeacons : ReaderState
{
    // The expected files are compared byte for byte, and number and date texts depend on this
    // locale, so changing it changes every expected file.
    TwoBeacons() : ReaderState(QLocale(QLocale::German, QLocale::Germany))
    {
        readKiss(fixture("two-beacons.kss"), *this, ReadOptions{false, "two-beacons.kss"});
    }
};

} // namespace

// Only the suffix after the last dot of the file name is replaced: "/rec/pass.2017.12.txt" keeps
// ".2017.12", dots in folder names such as "/set.2" are ignored, and a name with no dot, or only a
// leading one like ".hidden", gets the suffix appended.
TEST(ExportFiles, ExportPathReplacesOnlyTheFileNamesExtension)
{
    const struct
    {
        const char* loaded;
        const char* csv;
    } cases[] = {
        {"/passes/pass7.kss", "/passes/pass7.csv"},
        {"/set.2/a.kss", "/set.2/a.csv"},
        {"./pass.kss", "./pass.csv"},
        {"/rec/pass.2017.12.txt", "/rec/pass.2017.12.csv"},
        {"/rec/pass", "/rec/pass.csv"},
        {"/rec.d/pass", "/rec.d/pass.csv"},
        {"/rec/.hidden", "/rec/.hidden.csv"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(exportPath(c.loaded, ".csv"), c.csv) << c.loaded;
}

// Longer text is cut to the width and shorter text is filled with spaces on the right: "V" at
// width 8 becomes "V" and seven spaces, and width 0 always gives an empty result.
TEST(ExportFiles, PadFieldCutsOrFills)
{
    EXPECT_EQ(padField("0.100000001490116", 10), "0.10000000");
    EXPECT_EQ(padField("17.12.2017 04:40:02", 10), "17.12.2017");
    EXPECT_EQ(padField("V", 8), "V       ");
    EXPECT_EQ(padField("", 3), "   ");
    EXPECT_EQ(padField("abc", 0), "");
}

TEST(ExportFiles, CsvMatchesTheExpectedFile)
{
    const TwoBeacons session;
    // Checking the count first makes an empty decode fail here rather than show up only as a long
    // text mismatch.
    ASSERT_EQ(session.store.count(), 2);
    EXPECT_EQ(csvText(session.store, session.format), fixture("two-beacons.csv"));
}

TEST(ExportFiles, TlmMatchesTheExpectedFile)
{
    const TwoBeacons session;
    std::array<TlmField, FieldCount> fields;
    for (int i = 0; i < FieldCount; ++i) {
        // The window has no unit label for field 59.
        fields[size_t(i)] = {fieldCaption(i), fieldValueText(session.store.record(1), i, session.format),
                             i == IcaoField ? QString() : fieldUnit(i)};
    }
    // Of the split pieces, 3 through 49 are the 47 field lines; each is 127 bytes because
    // splitting at LF leaves the CR on it, and the text stops before Sun Sensor #8.
    const QByteArray text = tlmText(QStringLiteral("  #1 / 2"), fields);
    EXPECT_EQ(text, fixture("two-beacons-1.tlm"));
    const QList<QByteArray> lines = text.split('\n');
    ASSERT_EQ(lines.size(), 51);
    for (int i = 3; i < 50; ++i)
        EXPECT_EQ(lines[i].size(), 127) << i; // 126 characters and the CR
    EXPECT_TRUE(lines[3].startsWith("Flags"));
    EXPECT_TRUE(lines[49].contains("Sun Sensor #7"));
    EXPECT_FALSE(text.contains("Sun Sensor #8"));
}

// An empty result means the save succeeded; a failure returns its message, and the directory
// listing includes hidden files so that a leftover temporary would show.
TEST(ExportFiles, AtomicWriteReplacesWholeOrNothing)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("pass.csv");
    ASSERT_FALSE(saveFile(path, "first", {}));
    ASSERT_FALSE(saveFile(path, "second", {}));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), "second");
    EXPECT_EQ(saveFile(dir.filePath("missing/pass.csv"), "x", {}),
              dir.filePath("missing/pass.csv") + " cannot be written: no such file or directory");
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"pass.csv"}); // no temporary left
}

// With caseSensitive false the value is upper-cased; keys match in any case, the last duplicate
// wins, a later unrecognised SCREENSHOT value gives false, "#" comments only in the first column,
// and lines without a key before "=" are skipped.
TEST(Config, LinesKeysAndValues)
{
    const struct
    {
        const char* text;
        bool caseSensitive;
        const char* imagePath;
        std::optional<bool> button;
    } cases[] = {
        {"", true, "/prog/", std::nullopt},
        {" image_path = d:\\shots\\ \r\n", false, "D:\\SHOTS\\", std::nullopt},
        {" image_path = /home/Op/Shots/ \n", true, "/home/Op/Shots/", std::nullopt},
        {"IMAGE_PATH=/a/\nIMAGE_PATH=/b/\n", true, "/b/", std::nullopt},
        {"SCREENSHOT=yes", true, "/prog/", true},
        {"SCREENSHOT = no", true, "/prog/", false},
        {"SCREENSHOT=YES\nSCREENSHOT=maybe", true, "/prog/", false},
        {"#SCREENSHOT=NO", true, "/prog/", std::nullopt},
        {" #SCREENSHOT=NO", true, "/prog/", std::nullopt}, // the unknown key "#SCREENSHOT"
        {"IMAGE_PATH /x/\nCOLOUR=red\n=\n", true, "/prog/", std::nullopt},
        {"Image_Path=/x=y/", true, "/x=y/", std::nullopt}, // split at the first "="
    };
    for (const auto& c : cases) {
        // The program folder "/prog" becomes the default image path "/prog/", as the empty-text
        // case expects.
        Config config = defaultConfig("/prog");
        applyConfigText(QByteArrayView(c.text), config, c.caseSensitive);
        EXPECT_EQ(config.imagePath, c.imagePath) << c.text;
        EXPECT_EQ(config.screenshotButton, c.button) << c.text;
    }
    Config config = defaultConfig("/prog");
    applyConfigText("tcp_address = ::1\n", config, false);
    EXPECT_EQ(config.tcpAddress, "::1");
}

// The first IMAGE_PATH line exceeds MaxConfigLineLength and is skipped; the second is 12 + (Max −
// 13) + 1 = Max bytes, so it is kept and gives a path of Max − 11 characters; a skipped overlong
// line is not reported as a problem.
TEST(Config, OverlongLinesAreIgnored)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("conf.ini");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("IMAGE_PATH=/" + QByteArray(MaxConfigLineLength, 'x') + "/\n");
    file.write("IMAGE_PATH=/" + QByteArray(MaxConfigLineLength - 13, 'y') + "/\n"); // 64 KiB in all
    file.write("SCREENSHOT=" + QByteArray(3 * MaxConfigLineLength, 'N') + "\r\nSCREENSHOT=YES");
    file.close();
    const LoadedConfig loaded = loadConfigFiles({path}, "/prog");
    EXPECT_EQ(loaded.config.imagePath.size(), MaxConfigLineLength - 11);
    EXPECT_EQ(loaded.config.screenshotButton, true);
    EXPECT_TRUE(loaded.problems.isEmpty());

    Config text = defaultConfig("/prog");
    // An overlong first line is dropped without swallowing the line after it.
    applyConfigText("SCREENSHOT=" + QByteArray(MaxConfigLineLength, 'N') + "\nIMAGE_PATH=/a/", text, true);
    EXPECT_EQ(text.imagePath, "/a/");
    EXPECT_FALSE(text.screenshotButton.has_value());
}

// The image path is used as a plain prefix, so "/shots" without a slash yields "/shotspass.bmp";
// the path with spaces, ";" and "$(" stays one unaltered last argument.
TEST(Screenshot, FileNamesAndConverterArguments)
{
    EXPECT_EQ(screenshotFiles("/shots/", "/rec/pass.kss").bitmap, "/shots/pass.bmp");
    EXPECT_EQ(screenshotFiles("/shots/", "/rec/pass.kss").png, "/shots/pass.png");
    EXPECT_EQ(screenshotFiles("/shots", "/rec/pass.kss").bitmap, "/shotspass.bmp"); // used unchanged
    EXPECT_EQ(screenshotFiles("/prog/", "/rec/pass.2017.txt").bitmap, "/prog/pass.2017.bmp");
    EXPECT_EQ(screenshotFiles("/prog/", "/rec/pass").bitmap, "/prog/pass.bmp");
    const QStringList arguments = converterArguments("/my shots/a;b $(x).bmp");
    EXPECT_EQ(arguments.join(' '), "-out png -transpcolor 240 240 240 -colors 256 -quiet -D /my shots/a;b $(x).bmp");
    EXPECT_EQ(arguments.last(), "/my shots/a;b $(x).bmp");
}
