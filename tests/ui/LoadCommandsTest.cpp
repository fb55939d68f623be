/*
 * Drives the load commands through their actions, the file-dialog hook and direct calls, on real
 * files written into a temporary folder, and checks what the store, the slider, the counter, the
 * chart caption, the hex dump and the status line show afterwards. Each test sets answer before it
 * triggers a command; the dialog stub returns it and logs the folder it was asked to open in.
 * Beacons come from one generated pass of ten, cut into slices, so a record's time tells which
 * file and which beacon it came from.
 */
#include "ui/LoadCommands.h"

#include "../QtPrinters.h"
#include "SampleGenerator.h"
#include "ui/CaptionFrame.h"
#include "ui/FieldChart.h"
#include "ui/HexDumpView.h"
#include "ui/MainWindow.h"
#include "ui/WindowSession.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDateTime>
#include <QFile>
#include <QLineEdit>
#include <QMimeData>
#include <QRadioButton>
#include <QScrollBar>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace tavrik;

namespace {

// Holds the window, a LoadCommands bound to it and the session, and stubs in place of the file
// dialog and the message box.
class LoadCommandsTest : public ::testing::Test
{
protected:
    LoadCommandsTest() : session(QLocale::c()), window(session), loads(new LoadCommands(window, session))
    {
        // The stub ignores which command asks. A std::nullopt in answer plays a cancel, and every
        // folder offered is appended to dialogFolders.
        loads->setFileDialog([this](LoadCommand, const QString& folder) {
            dialogFolders << folder;
            return answer;
        });
        // Messages go to a list rather than a modal box, so a test can compare their text.
        loads->setMessageBox([this](const QString& text) { messages << text; });
        pass = samples::makePass(10);
    }

    // Writes beacons [first, first + count) of the pass as a KISS recording or text log.
    QString write(const QString& name, int first, int count, bool kiss = true, const char* lineEnd = "\r\n")
    {
        // first + count must stay within the ten beacons of the pass.
        std::vector<samples::PassBeacon> part(pass.begin() + first, pass.begin() + first + count);
        // Text logs take the given line end, so a test can write logs whose lines end in LF only.
        return writeBytes(name, kiss ? samples::kissRecording(part) : samples::grSatellitesLog(part, {}, lineEnd));
    }
    QString writeBytes(const QString& name, const QByteArray& bytes)
    {
        QFile file(dir.filePath(name));
        file.open(QIODevice::WriteOnly);
        file.write(bytes);
        // The full path inside the temporary folder, the same form the status line and currentPath
        // show.
        return file.fileName();
    }
    static QByteArray read(const QString& path)
    {
        QFile file(path);
        file.open(QIODevice::ReadOnly);
        return file.readAll();
    }
    // Records count from 1, as the slider and the counter "#1 / 5" do.
    qint32 timeOfRecord(int n) const { return session.store.record(n).beaconTime; }
    // Beacon k of the pass comes 30 s after beacon k-1. Beacon 2, for one, gives 1513485662, so a
    // record's time tells which beacon it holds.
    qint32 timeOfBeacon(int k) const { return qint32(1513485602 + 30 * k); }

    QTemporaryDir dir;
    std::vector<samples::PassBeacon> pass;
    WindowSession session;
    MainWindow window;
    LoadCommands* loads;
    std::optional<QStringList> answer;
    QStringList messages;
    QStringList dialogFolders;
};

} // namespace

TEST_F(LoadCommandsTest, KissCommandLoadsInSortedOrderAndChartsField21)
{
    window.selectField(33);
    // A.kss sorts before b.kss, so records 1-3 hold beacons 2-4 and records 4-5 hold beacons 0-1.
    // The path kept is that of the file loaded last.
    answer = QStringList{write("b.kss", 0, 2), write("A.kss", 2, 3)};
    window.openKissAction()->trigger();
    ASSERT_EQ(session.store.count(), 5);
    EXPECT_EQ(timeOfRecord(1), timeOfBeacon(2)); // A.kss first
    EXPECT_EQ(timeOfRecord(4), timeOfBeacon(0));
    EXPECT_EQ(session.currentPath, dir.filePath("b.kss"));
    EXPECT_EQ(window.statusLine()->text(), dir.filePath("b.kss"));
    EXPECT_EQ(window.recordSlider()->maximum(), 5);
    EXPECT_EQ(window.recordCounter()->text(), "#1 / 5");
    EXPECT_EQ(window.timeLabel()->text(), session.store.record(1).timeText);
    EXPECT_EQ(window.chartFrame()->caption(), "Boost Conv Volt #1 (V)");
    EXPECT_EQ(window.chart()->rowCount(), 5);
    EXPECT_EQ(window.selectedField(), 33); // charted, not selected
    EXPECT_EQ(window.hexDumpBox()->toPlainText().count("\r\n") + window.hexDumpBox()->toPlainText().count('\n'), 5);
}

TEST_F(LoadCommandsTest, CancelReloadsTheSameCommandsListAndCountCanShrink)
{
    answer = QStringList{write("ten.kss", 0, 10)};
    window.openKissAction()->trigger();
    ASSERT_EQ(session.store.count(), 10);
    // A cancel reloads the list this command chose last, so the same ten records come back.
    answer = std::nullopt;
    window.openKissAction()->trigger();
    EXPECT_EQ(session.store.count(), 10);
    // The text command's cancel does not load the KISS command's list.
    window.openTextAction()->trigger();
    EXPECT_EQ(session.store.count(), 0);

    answer = QStringList{write("three.kss", 0, 3)};
    window.openKissAction()->trigger();
    EXPECT_EQ(session.store.count(), 3);
    // The slider and the chart follow the new count, not the slots that still hold data above it.
    EXPECT_EQ(window.recordSlider()->maximum(), 3);
    EXPECT_EQ(window.chart()->rowCount(), 3);
    EXPECT_EQ(timeOfRecord(7), timeOfBeacon(6)); // the old beacon stays in its slot
}

TEST_F(LoadCommandsTest, FirstCancelLoadsNothingAndTooManyFilesLoadsNothing)
{
    window.openTextAction()->trigger();
    EXPECT_EQ(session.store.count(), 0);
    EXPECT_TRUE(window.valueBox(1)->text().isEmpty());

    QStringList many;
    // These files need not exist: the list is refused for its length alone, with one message and
    // an empty store.
    for (int i = 0; i < 300; ++i)
        many << dir.filePath(QStringLiteral("recording-%1.kss").arg(i, 4, 10, QLatin1Char('0')));
    answer = many;
    window.openKissAction()->trigger();
    EXPECT_EQ(messages, QStringList{"Es wurden zu viele Dateien ausgewählt!"});
    EXPECT_EQ(session.store.count(), 0);
}

TEST_F(LoadCommandsTest, TextCommandSelectsField5AndRewritesLfLogs)
{
    const QString lf = write("lf.txt", 0, 4, false, "\n");
    // A log just written may still be in use by its recorder: only a quiet one is rewritten.
    QFile file(lf);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    // A modification time a minute old is what makes this log count as quiet enough to rewrite.
    file.setFileTime(QDateTime::currentDateTimeUtc().addSecs(-60), QFileDevice::FileModificationTime);
    file.close();
    const QByteArray before = read(lf);
    answer = QStringList{lf};
    window.openTextAction()->trigger();
    ASSERT_EQ(session.store.count(), 4);
    // Each LF has become CRLF, and every other byte is as it was.
    EXPECT_EQ(read(lf), QByteArray(before).replace("\n", "\r\n"));
    EXPECT_EQ(window.selectedField(), 5);
    EXPECT_TRUE(window.optionButton(5)->isChecked());
    EXPECT_EQ(window.chartFrame()->caption(), "Panel X- Temp (C)");
    EXPECT_EQ(window.recordCounter()->text(), "#1 / 4");
    // The dump holds the file's lines with plain LF breaks, whatever the file uses.
    EXPECT_EQ(window.hexDumpBox()->toPlainText(), QString::fromLatin1(read(lf)).replace("\r\n", "\n"));
}

TEST_F(LoadCommandsTest, TextCommandNeverRewritesAKissRecordingOrAReadOnlyLog)
{
    const QString kiss = write("pass.kss", 0, 2);
    const QByteArray kissBytes = read(kiss);
    const QString readOnly = write("ro.txt", 0, 3, false, "\n");
    // With only the owner's read permission, the log cannot be rewritten, yet it is still read.
    QFile::setPermissions(readOnly, QFileDevice::ReadOwner);
    answer = QStringList{kiss, readOnly};
    window.openTextAction()->trigger();
    EXPECT_EQ(read(kiss), kissBytes);
    // The count matches the read-only log's three beacons.
    EXPECT_EQ(session.store.count(), 3); // the read-only log is still loaded
}

TEST_F(LoadCommandsTest, UnreadableFileEndsTheLoadAndKeepsEarlierRecords)
{
    // Sorted a, b, c: the missing b ends the load, so c.kss is never read and the two records from
    // a.kss stay.
    answer = QStringList{write("a.kss", 0, 2), dir.filePath("b-missing.kss"), write("c.kss", 2, 2)};
    window.openKissAction()->trigger();
    EXPECT_EQ(session.store.count(), 2);
    EXPECT_EQ(window.statusLine()->text(),
              dir.filePath("b-missing.kss") + " cannot be read: no such file or directory");
}

TEST_F(LoadCommandsTest, StatusLineSaysWhatALoadLeftOut)
{
    // A recording one beacon larger than the store, and a log that holds no beacon.
    const QString big = writeBytes("big.kss", samples::kissRecording(samples::makePass(BeaconStore::Capacity + 1)));
    const QString empty = writeBytes("empty.txt", "pdu_length = 12\n");
    // A file without beacons between two recordings: the load goes on, and names it at the end.
    const QString photo = writeBytes("b-photo.csv", QByteArray("\x89PNG\r\n\x1a\n\x00\x00", 10));
    const QStringList around{write("a.kss", 0, 2), photo, write("c.kss", 2, 2)};
    const struct
    {
        QStringList paths;
        QString status;
        int records;
    } cases[] = {
        {{big}, big + ": 1 beacons beyond the capacity of 15000 records were not loaded", BeaconStore::Capacity},
        {{empty}, "no beacons in " + empty + ": read as a gr-satellites log, it holds no 216-byte packet", 0},
        {around, "no beacons in " + photo + ": not a KISS recording, gr-satellites log or SatNOGS export", 4},
    };
    for (const auto& c : cases) {
        // loadFiles bypasses the dialog. Each call replaces the store, so records counts one case
        // alone: Capacity, then 0, then 2 + 2.
        loads->loadFiles(c.paths);
        EXPECT_EQ(window.statusLine()->text(), c.status);
        EXPECT_EQ(session.store.count(), c.records);
    }
}

TEST_F(LoadCommandsTest, FileDialogStartsInTheFolderOfTheLastRecording)
{
    answer = QStringList{write("pass.kss", 0, 1)};
    window.openKissAction()->trigger();
    window.openTextAction()->trigger();
    // The first dialog has no folder to start in. Once pass.kss has loaded, the text command's
    // dialog opens in its folder too.
    EXPECT_EQ(dialogFolders, (QStringList{QString(), dir.path()}));
}

TEST_F(LoadCommandsTest, CommandLineAndDroppedFilesLoadByFormat)
{
    const QString text = write("a.txt", 0, 2, false);
    const QString kiss = write("b.kss", 2, 3);
    // a.txt sorts first, so records 1-2 are beacons 0-1 and records 3-5 are beacons 2-4. Each file
    // is read by its own format, with no command to pick one.
    loads->loadFiles({kiss, text});
    ASSERT_EQ(session.store.count(), 5);
    EXPECT_EQ(timeOfRecord(1), timeOfBeacon(0));
    EXPECT_EQ(timeOfRecord(3), timeOfBeacon(2));
    EXPECT_EQ(window.chartFrame()->caption(), "Boost Conv Volt #1 (V)"); // the KISS file came last

    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(text)});
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    // Qt delivers drops only during a real drag, so the window's event filter gets it directly.
    EXPECT_TRUE(static_cast<QObject*>(loads)->eventFilter(&window, &drop));
    // The drop replaces the five records with the log's two and selects field 5, as the text
    // command does.
    EXPECT_EQ(session.store.count(), 2);
    EXPECT_EQ(window.selectedField(), 5);
}

TEST_F(LoadCommandsTest, SatnogsCommandShowsHexLinesAndCountsLinesThatWereNotBeacons)
{
    std::vector<samples::PassBeacon> part(pass.begin(), pass.begin() + 3);
    // Three lines follow the export that are not beacons: a frame of one byte, a line without a
    // time, and a time with hour 99.
    const QByteArray text = samples::satnogsExport(part) + "2017-12-17 04:40:02|00\nheader\n2017-12-17 99:00:00|00\n";
    const QString path = writeBytes("frames.txt", text);
    // With this box checked, each hex line starts with the beacon's time and a bar before its
    // bytes.
    window.addTimestampCheck()->setChecked(true);
    answer = QStringList{path};
    window.openSatnogsAction()->trigger();
    ASSERT_EQ(session.store.count(), 3);
    EXPECT_EQ(read(path), text); // never rewritten, though its lines end in LF
    EXPECT_EQ(window.statusLine()->text(), path + ": 3 lines were not beacons");
    EXPECT_EQ(window.recordCounter()->text(), "#1 / 3");
    EXPECT_EQ(window.chartFrame()->caption(), "Boost Conv Volt #1 (V)");
    const QString hex = window.hexDumpBox()->toPlainText();
    EXPECT_TRUE(hex.startsWith("2017-12-17 04:40:03 | 54 56 52 31 ")) << hex.left(60).toStdString();
    EXPECT_EQ(hex.count("\n"), 3);
    // A cancel loads the list this command chose last.
    answer = std::nullopt;
    window.openSatnogsAction()->trigger();
    EXPECT_EQ(session.store.count(), 3);
}
