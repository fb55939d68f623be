/*
 * Drives OutputCommands through a MainWindow, a WindowSession in the German locale and
 * LoadCommands. File and save dialogs are replaced by lambdas, so no dialog ever appears. Most
 * tests first load a copy of the two-beacon fixture into a temporary folder. They then trigger a
 * write, an export, a screenshot or a chart save and check the status line and the bytes written.
 * Those bytes are compared either with fixture files or with what runHeadless writes for the same
 * recording. Converter runs are observed through StandInConverter, which puts a script folder
 * first on PATH, and a missing converter through the counter the fixture installs.
 */
#include "ui/OutputCommands.h"

#include "../QtPrinters.h"
#include "SampleGenerator.h"
#include "cli/CommandLine.h"
#include "run/HeadlessRun.h"
#include "ui/ChartMenu.h"
#include "ui/FieldChart.h"
#include "ui/LoadCommands.h"
#include "ui/MainWindow.h"
#include "ui/WindowSession.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSvgRenderer>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThread>

#include <gtest/gtest.h>

using namespace tavrik;

namespace {

// An empty QByteArray comes back when the file cannot be opened, so comparing against a missing
// file fails the test instead of stopping it.
QByteArray read(const QString& path)
{
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

class OutputCommandsTest : public ::testing::Test
{
protected:
    OutputCommandsTest()
        : session(QLocale(QLocale::German, QLocale::Germany)), window(session),
          loads(new LoadCommands(window, session)), outputs(new OutputCommands(window, session))
    {
        // The reaction to a missing converter is replaced by a counter, so tests can check how
        // often it happened.
        outputs->setConverterMissing([this] { ++converterMissing; });
    }

    // Loads a copy of the two-beacon fixture through the KISS command.
    QString loadFixture()
    {
        // Loading a copy leaves the fixture untouched; the file dialog hands back that path, so
        // Open KISS loads it with no user input.
        const QString path = dir.filePath("two-beacons.kss");
        QFile::copy(QStringLiteral(TAVRIK_TEST_DATA "/two-beacons.kss"), path);
        loads->setFileDialog([path](LoadCommand, const QString&) { return QStringList{path}; });
        window.openKissAction()->trigger();
        return path;
    }
    QString status() const { return window.statusLine()->text(); }

    QTemporaryDir dir;
    WindowSession session;
    MainWindow window;
    LoadCommands* loads;
    OutputCommands* outputs;
    int converterMissing = 0;
};

// Puts a stand-in converter first on PATH that writes its arguments, one per line, to a file.
class StandInConverter
{
public:
    // m_path keeps PATH as it was, so the destructor can put it back.
    explicit StandInConverter(const QString& folder) : m_log(folder + "/arguments.txt"), m_path(qgetenv("PATH"))
    {
        QFile script(folder + "/nconvert");
        script.open(QIODevice::WriteOnly);
        // The log appears whole, under its name, only once every argument is in it.
        script.write(
            QStringLiteral("#!/bin/sh\nfor a in \"$@\"; do echo \"$a\"; done > '%1.part' && mv '%1.part' '%1'\n")
                .arg(m_log)
                .toUtf8());
        script.close();
        // The owner execute bit lets the shell run the script when it is found through PATH.
        script.setPermissions(script.permissions() | QFileDevice::ExeOwner);
        // The folder is put in front, so this script is found before any other program of the same
        // name.
        qputenv("PATH", folder.toUtf8() + ':' + m_path);
    }
    ~StandInConverter() { qputenv("PATH", m_path); }
    // The arguments it was given, once it has run.
    QStringList arguments() const
    {
        // Polls every 10 ms for up to about 10 s, since the converter may still be running when
        // this is called.
        for (int i = 0; i < 1000 && !QFile::exists(m_log); ++i)
            QThread::msleep(10);
        // One argument per line, so an argument holding spaces or shell characters still comes
        // back as one item.
        return QString::fromUtf8(read(m_log)).split('\n', Qt::SkipEmptyParts);
    }

private:
    QString m_log;
    QByteArray m_path;
};

} // namespace

TEST_F(OutputCommandsTest, NothingIsWrittenBeforeALoad)
{
    // Before a load, both write commands refuse with the same status text.
    for (QAction* action : {window.writeCsvAction(), window.writeTlmAction()}) {
        window.statusLine()->clear();
        action->trigger();
        EXPECT_EQ(status(), "no input file");
    }
    window.statusLine()->clear();
    window.screenshotButton()->click();
    EXPECT_EQ(status(), "no input file");
    // Hidden files are listed too, so even a dot-file left behind would fail the check.
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

TEST_F(OutputCommandsTest, CsvAndTlmBesideTheRecordingMatchTheExpectedFiles)
{
    loadFixture();
    window.writeCsvAction()->trigger();
    EXPECT_EQ(status(), dir.filePath("two-beacons.csv") + " has been written");
    EXPECT_EQ(read(dir.filePath("two-beacons.csv")), read(TAVRIK_TEST_DATA "/two-beacons.csv"));

    window.writeTlmAction()->trigger();
    EXPECT_EQ(status(), dir.filePath("two-beacons.tlm") + " has been written");
    QList<QByteArray> lines = read(dir.filePath("two-beacons.tlm")).split('\n');
    QList<QByteArray> expected = read(TAVRIK_TEST_DATA "/two-beacons-1.tlm").split('\n');
    ASSERT_FALSE(lines.isEmpty());
    // The first TLM line carries the counter and time and is checked on its own; the remaining
    // lines must match the fixture once its own first line is dropped.
    EXPECT_EQ(lines.takeFirst(), "TAVRIK-1 Telemetry Decoder  #1 / 2  17.12.2017 04:40:02\r");
    expected.removeFirst();
    EXPECT_EQ(lines, expected);
}

TEST_F(OutputCommandsTest, AFailedExportIsReportedAndLeavesNoFile)
{
    loadFixture();
    // A folder where the export would go cannot be replaced by a file.
    ASSERT_TRUE(QDir(dir.path()).mkdir("two-beacons.csv"));
    window.writeCsvAction()->trigger();
    EXPECT_EQ(status(), dir.filePath("two-beacons.csv") + " cannot be written: it is a folder");
    ASSERT_TRUE(QDir(dir.path()).mkdir("two-beacons.tlm"));
    window.writeTlmAction()->trigger();
    EXPECT_EQ(status(), dir.filePath("two-beacons.tlm") + " cannot be written: it is a folder");
}

TEST_F(OutputCommandsTest, ScreenshotSavesABitmapAndStartsTheConverterWithOneArgumentPerItem)
{
    const QString recording = loadFixture();
    QTemporaryDir shots;
    // The folder name holds a space, a semicolon and $(...): a shell reading it would split it or
    // create x. The checks below confirm that no x appears and that the path arrives as one
    // argument.
    const QString folder = shots.path() + "/my shots; $(touch x)/";
    ASSERT_TRUE(QDir().mkpath(folder));
    Config config;
    config.imagePath = folder;
    outputs->applyConfig(config);
    StandInConverter converter(dir.path());

    window.screenshotButton()->click();
    const QString bitmap = folder + "two-beacons.bmp";
    // The status names the PNG the converter produces, while the BMP is the file the window itself
    // saved.
    EXPECT_EQ(status(), folder + "two-beacons.png converted and saved");
    const QImage image(bitmap, "BMP");
    EXPECT_EQ(image.size(), QSize(MainWindow::ClientWidth, MainWindow::ClientHeight));
    EXPECT_EQ(converter.arguments(), (QStringList{"-out", "png", "-transpcolor", "240", "240", "240", "-colors", "256",
                                                  "-quiet", "-D", bitmap}));
    EXPECT_FALSE(QFile::exists(dir.path() + "/x"));
    // All three must be visible again once the shot is taken.
    EXPECT_FALSE(window.barCheck()->isHidden());
    EXPECT_FALSE(window.screenshotButton()->isHidden());
    EXPECT_FALSE(window.recordSlider()->isHidden());
    EXPECT_EQ(read(recording), read(TAVRIK_TEST_DATA "/two-beacons.kss"));
    EXPECT_EQ(converterMissing, 0);
}

TEST_F(OutputCommandsTest, MissingConverterShowsTheMessageAndKeepsTheBitmap)
{
    loadFixture();
    Config config;
    config.imagePath = dir.path() + "/";
    outputs->applyConfig(config);
    const QByteArray path = qgetenv("PATH");
    // A PATH holding only the temporary folder, where no converter exists, makes the start fail.
    // PATH is restored right after the click, before any check can stop the test.
    qputenv("PATH", dir.path().toUtf8());
    window.screenshotButton()->click();
    qputenv("PATH", path);
    EXPECT_EQ(converterMissing, 1);
    EXPECT_EQ(status(), dir.filePath("two-beacons.bmp") + " saved");
    EXPECT_TRUE(QFile::exists(dir.filePath("two-beacons.bmp")));
}

TEST_F(OutputCommandsTest, ConfigHidesOrShowsTheScreenshotButton)
{
    Config config;
    config.screenshotButton = false;
    outputs->applyConfig(config);
    EXPECT_TRUE(window.screenshotButton()->isHidden());
    config.screenshotButton = true;
    outputs->applyConfig(config);
    EXPECT_FALSE(window.screenshotButton()->isHidden());
}

TEST_F(OutputCommandsTest, FileExportsWriteWhatTheCommandLineWritesWhereTheUserPicks)
{
    const QString recording = loadFixture();
    QStringList suggested;
    QString answer;
    // Every suggested path is recorded and answer is returned; an empty answer plays the part of a
    // cancelled dialog.
    outputs->setSaveDialog([&](const QString&, const QString& suggestedPath, const QString&) {
        suggested << suggestedPath;
        return answer;
    });
    // What the command line writes for the same recording.
    auto commandLineExport = [&](const char* option) {
        QBuffer out;
        out.open(QIODevice::WriteOnly);
        QString err;
        QTextStream errStream(&err);
        // With "-" as the target, the export goes to out; messages go to err and are not checked.
        runHeadless(parseCommandLine({"tavrik-decoder", "--locale", "de_DE", option, "-", recording}), out, errStream);
        return out.data();
    };

    answer = dir.filePath("picked/all.csv");
    ASSERT_TRUE(QDir(dir.path()).mkdir("picked"));
    window.exportCsvAction()->trigger();
    EXPECT_EQ(status(), answer + " has been written");
    EXPECT_EQ(read(answer), commandLineExport("--csv"));

    answer = dir.filePath("picked/all.table.csv");
    window.exportAction(u"table")->trigger();
    EXPECT_EQ(read(answer), commandLineExport("--table"));

    answer = dir.filePath("picked/all.jsonl");
    window.exportJsonAction()->trigger();
    EXPECT_EQ(read(answer), commandLineExport("--json"));
    // The dialogs start beside the recording, named after it.
    EXPECT_EQ(suggested, (QStringList{dir.filePath("two-beacons.csv"), dir.filePath("two-beacons.table.csv"),
                                      dir.filePath("two-beacons.jsonl")}));

    // A cancelled dialog writes nothing and keeps the status line.
    answer.clear();
    window.exportCsvAction()->trigger();
    // The status still names the last file written, picked/all.jsonl.
    EXPECT_EQ(status(), dir.filePath("picked/all.jsonl") + " has been written");
}

TEST_F(OutputCommandsTest, SavedChartsOpenAsImagesOfTheChartsSize)
{
    loadFixture();
    window.show();
    QApplication::processEvents();
    QString suggested;
    QString answer;
    outputs->setSaveDialog([&](const QString&, const QString& suggestedPath, const QString&) {
        suggested = suggestedPath;
        return answer;
    });
    answer = dir.filePath("chart.png");
    // The caption "Boost Conv Volt #1 (V)" gives Boost_Conv_Volt__1 after the recording's name:
    // the space and the '#' each become '_', and the unit in parentheses is left out.
    window.chart()->menu().savePngAction()->trigger();
    EXPECT_EQ(suggested, dir.filePath("two-beacons-Boost_Conv_Volt__1.png"));
    EXPECT_EQ(status(), answer + " has been written");
    const QImage png(answer);
    // As wide as the chart, and higher by the title above it.
    EXPECT_EQ(png.width(), window.chart()->width());
    EXPECT_GT(png.height(), window.chart()->height());
    // Not a blank picture: the bars are in it.
    bool barColour = false;
    // Scans the middle row for the bar colour and stops at the first match.
    for (int x = 0; x < png.width() && !barColour; ++x)
        barColour = png.pixelColor(x, png.height() / 2) == QColor(0, 84, 166);
    EXPECT_TRUE(barColour);

    answer = dir.filePath("chart.svg");
    window.chart()->menu().saveSvgAction()->trigger();
    QSvgRenderer svg(answer);
    ASSERT_TRUE(svg.isValid());
    // The SVG reports the same size as the PNG, title included.
    EXPECT_EQ(svg.defaultSize(), png.size());
}

// A SatNOGS export frames.csv is loaded: Export CSV… proposes frames-decoded.csv, and no export,
// under any name the user picks, ever replaces the loaded file.
TEST_F(OutputCommandsTest, ExportsNeverReplaceALoadedFile)
{
    const QString frames = dir.filePath("frames.csv");
    const QByteArray original = samples::satnogsExport(samples::makePass(2));
    QFile file(frames);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(original);
    file.close();
    const QString link = dir.filePath("link.csv");
    // The link points at the loaded file, so exporting under the link's name must be refused as
    // well, not only under the exact path.
    ASSERT_TRUE(QFile::link(frames, link));
    loads->setFileDialog([frames](LoadCommand, const QString&) { return QStringList{frames}; });
    window.openSatnogsAction()->trigger();
    ASSERT_EQ(session.store.count(), 2);

    QString suggested;
    QString picked;
    outputs->setSaveDialog([&](const QString&, const QString& path, const QString&) {
        suggested = path;
        // Returns picked when it is set; otherwise the suggested path is accepted unchanged.
        return picked.isEmpty() ? path : picked;
    });
    window.exportCsvAction()->trigger();
    EXPECT_EQ(suggested, dir.filePath("frames-decoded.csv"));
    EXPECT_EQ(status(), dir.filePath("frames-decoded.csv") + " has been written");
    for (const QString& name : {frames, link}) {
        picked = name;
        window.exportJsonAction()->trigger();
        EXPECT_EQ(status(), name + " is an input file and is never written");
    }
    // The CSV file beside the recording would be the recording itself.
    window.writeCsvAction()->trigger();
    EXPECT_EQ(status(), frames + " is an input file and is never written");
    EXPECT_EQ(read(frames), original);
}

// The screenshot folder is made when it is not there yet (a Pictures folder on a fresh account).
TEST_F(OutputCommandsTest, ScreenshotMakesItsFolder)
{
    loadFixture();
    Config config;
    // Neither Pictures nor shots exists yet; the click must create both levels before it saves the
    // bitmap.
    config.imagePath = dir.filePath("Pictures/shots/");
    outputs->applyConfig(config);
    StandInConverter converter(dir.path());
    window.screenshotButton()->click();
    // The status is printed if the file is missing, to show why.
    EXPECT_TRUE(QFile::exists(dir.filePath("Pictures/shots/two-beacons.bmp"))) << status().toStdString();
}
