#include "ui/OutputCommands.h"

#include "../QtPrinters.h"
#include "decode/Session.h"
#include "ui/LoadCommands.h"
#include "ui/MainWindow.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

using namespace tavrik;

namespace {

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
          loads(new LoadCommands(window, session)), outputs(new OutputCommands(window, session, *loads))
    {
        outputs->setConverterMissing([this] { ++converterMissing; });
    }

    // Loads a copy of the two-beacon fixture through the KISS command.
    QString loadFixture()
    {
        const QString path = dir.filePath("two-beacons.kss");
        QFile::copy(QStringLiteral(TAVRIK_TEST_DATA "/two-beacons.kss"), path);
        loads->setFileDialog([path](LoadCommand) { return QStringList{path}; });
        window.openKissAction()->trigger();
        return path;
    }
    QString status() const { return window.statusLine()->text(); }

    QTemporaryDir dir;
    Session session;
    MainWindow window;
    LoadCommands* loads;
    OutputCommands* outputs;
    int converterMissing = 0;
};

// Puts a stand-in converter first on PATH that writes its arguments, one per line, to a file.
class StandInConverter
{
public:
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
        script.setPermissions(script.permissions() | QFileDevice::ExeOwner);
        qputenv("PATH", folder.toUtf8() + ':' + m_path);
    }
    ~StandInConverter() { qputenv("PATH", m_path); }
    // The arguments it was given, once it has run.
    QStringList arguments() const
    {
        for (int i = 0; i < 1000 && !QFile::exists(m_log); ++i)
            QThread::msleep(10);
        return QString::fromUtf8(read(m_log)).split('\n', Qt::SkipEmptyParts);
    }

private:
    QString m_log;
    QByteArray m_path;
};

} // namespace

TEST_F(OutputCommandsTest, NothingIsWrittenBeforeALoad)
{
    for (QAction* action : {window.writeCsvAction(), window.writeTlmAction()}) {
        window.statusLine()->clear();
        action->trigger();
        EXPECT_EQ(status(), "no input file");
    }
    window.statusLine()->clear();
    window.screenshotButton()->click();
    EXPECT_EQ(status(), "no input file");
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
    EXPECT_EQ(status(), dir.filePath("two-beacons.csv") + " cannot be written");
    ASSERT_TRUE(QDir(dir.path()).mkdir("two-beacons.tlm"));
    window.writeTlmAction()->trigger();
    EXPECT_EQ(status(), dir.filePath("two-beacons.tlm") + " cannot be written");
}

TEST_F(OutputCommandsTest, ScreenshotSavesABitmapAndStartsTheConverterWithOneArgumentPerItem)
{
    const QString recording = loadFixture();
    QTemporaryDir shots;
    const QString folder = shots.path() + "/my shots; $(touch x)/";
    ASSERT_TRUE(QDir().mkpath(folder));
    Config config;
    config.imagePath = folder;
    outputs->applyConfig(config);
    StandInConverter converter(dir.path());

    window.screenshotButton()->click();
    const QString bitmap = folder + "two-beacons.bmp";
    EXPECT_EQ(status(), folder + "two-beacons.png converted and saved");
    const QImage image(bitmap, "BMP");
    EXPECT_EQ(image.size(), QSize(MainWindow::ClientWidth, MainWindow::ClientHeight));
    EXPECT_EQ(converter.arguments(), (QStringList{"-out", "png", "-transpcolor", "240", "240", "240", "-colors", "256",
                                                  "-quiet", "-D", bitmap}));
    EXPECT_FALSE(QFile::exists(dir.path() + "/x"));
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
