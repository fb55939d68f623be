#include "../QtPrinters.h"
#include "../TestFiles.h"
#include "../net/PeerSocket.h"
#include "../net/StandInHttp.h"
#include "ArchiveWindowFixture.h"
#include "SampleGenerator.h"
#include "cli/CommandLine.h"
#include "decode/BeaconDecode.h"
#include "decode/BeaconStore.h"
#include "decode/FrameBuffer.h"
#include "decode/UtcTime.h"
#include "input/HexLine.h"
#include "net/KissTcpSource.h"
#include "net/SidsForwarder.h"
#include "run/HeadlessRun.h"
#include "settings/Config.h"
#include "ui/ArchiveCommands.h"
#include "ui/CaptionFrame.h"
#include "ui/ChartMenu.h"
#include "ui/FieldChart.h"
#include "ui/HexDumpView.h"
#include "ui/LiveCommands.h"
#include "ui/LoadCommands.h"
#include "ui/MainWindow.h"
#include "ui/OutputCommands.h"
#include "ui/PassesTab.h"
#include "ui/TabContainer.h"
#include "ui/WindowProgram.h"
#include "ui/WindowSession.h"

#include <QAction>
#include <QBuffer>
#include <QCheckBox>
#include <QLabel>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

using namespace tavrik;
using namespace tavrik::testing;
using tavrik::test::readFile;
using tavrik::test::writeFile;

namespace {

TEST_F(ArchiveWindowTest, OpensByContentAndBrowsesEveryBeaconWithWhoHeardIt)
{
    startWindow();
    EXPECT_TRUE(window().rows().isArchive());
    EXPECT_EQ(slider().maximum(), 15);
    EXPECT_EQ(slider().value(), 15);
    EXPECT_EQ(window().recordCounter()->text(), "#15 / 15");
    EXPECT_EQ(chart().axis(), FieldChart::Axis::Time);

    // Row 7 is the second beacon of the second pass: its own values, as a load would show them.
    slider().setValue(7);
    FrameBuffer buffer;
    std::memcpy(buffer.data() + 1, passB[1].bytes.data(), 216);
    BeaconRecord loaded;
    decodeBeacon(buffer, 1, program->session().format, loaded);
    EXPECT_EQ(window().timeLabel()->text(), loaded.timeText);
    EXPECT_EQ(window().valueBox(21)->text(), program->session().format.numberText(loaded.values[21]));
    EXPECT_EQ(archive().heardByLabel()->text(),
              "heard by QX0ZZ, Station_22 \u00b7 first " + timeText(passB[1]) + " UTC");
    // The Hexdump tab holds the shown beacon's pass, as --hexdump writes it.
    const HexDumpView* hex = window().hexDumpBox();
    ASSERT_EQ(hex->lineCount(), 6 + 1); // and the empty line after the last line end
    QByteArray line;
    const QString time = utcMillisecondsText(quint64(passB[1].receptionSeconds) * 1000);
    writeHexLine(line, passB[1].bytes.data(), 216, window().addTimestamp() ? &time : nullptr);
    EXPECT_EQ(hex->line(1), QString::fromLatin1(line.chopped(2)));
    slider().setValue(2);
    EXPECT_EQ(archive().heardByLabel()->text(), "heard by QX0ZZ \u00b7 first " + timeText(passA[1]) + " UTC");
    EXPECT_EQ(hex->lineCount(), 5 + 1);
    // In a lower window the line moves up with the beacon row, off the chart.
    window().resize(750, 600);
    QApplication::processEvents();
    EXPECT_EQ(archive().heardByLabel()->y(), window().beaconLabel()->y());
    EXPECT_LE(archive().heardByLabel()->geometry().bottom(), window().chartFrame()->y());

    // Page Down and Page Up go from pass to pass.
    slider().setValue(7);
    slider().setFocus();
    QTest::keyClick(&slider(), Qt::Key_PageDown);
    EXPECT_EQ(slider().value(), 12);
    QTest::keyClick(&slider(), Qt::Key_PageUp);
    EXPECT_EQ(slider().value(), 6);
    QTest::keyClick(&slider(), Qt::Key_PageUp);
    EXPECT_EQ(slider().value(), 1);

    // A load of files closes the archive: the store, its 15000 slots and the record axis again.
    program->loadCommands().loadFiles({QStringLiteral(TAVRIK_TEST_DATA "/two-beacons.kss")});
    EXPECT_FALSE(window().rows().isArchive());
    EXPECT_FALSE(archive().isOpen());
    EXPECT_EQ(window().rows().count(), 2);
    EXPECT_EQ(chart().axis(), FieldChart::Axis::Record);
    EXPECT_TRUE(archive().heardByLabel()->isHidden());
}

TEST_F(ArchiveWindowTest, TimeAxisDrawsAGapAsAGapAndDatesTheLabelsAcrossDays)
{
    startWindow();
    window().barCheck()->setChecked(false);
    QApplication::processEvents();
    const double endA = Archive::beaconTime(passA.back().bytes.data());
    const double startB = Archive::beaconTime(passB.front().bytes.data());
    const QVector<QPointF> line = chart().drawnLine();
    // Every beacon, a break in each of the two gaps and one where pass C misses a beacon.
    ASSERT_EQ(line.size(), 15 + 3);
    int breaks = 0;
    for (const QPointF& point : line) {
        if (point.x() > endA && point.x() < startB) {
            EXPECT_TRUE(std::isnan(point.y())) << point.x();
        }
        breaks += std::isnan(point.y()) ? 1 : 0;
    }
    EXPECT_EQ(breaks, 3);
    // Bars stand only where beacons are.
    window().barCheck()->setChecked(true);
    QApplication::processEvents();
    for (double key : chart().drawnBarKeys())
        EXPECT_FALSE(key > endA + 30 && key < startB - 30) << key;

    // The whole archive spans two UTC days: each label carries the date above the time.
    ASSERT_FALSE(chart().tickLabels().isEmpty());
    for (const QString& label : chart().tickLabels())
        EXPECT_TRUE(QRegularExpression("^1[78]\\.12\\.2017\n\\d\\d:\\d\\d$").match(label).hasMatch())
            << label.toStdString();
    EXPECT_TRUE(chart().rowAxisCaption().startsWith("17.12.2017 04:40")) << chart().rowAxisCaption().toStdString();
    // One pass, within one day: times alone, and the ticks stand at round times inside the view.
    archive().showPass(0);
    EXPECT_EQ(chart().shownRows(), (RowSpan{1, 5}));
    ASSERT_FALSE(chart().tickLabels().isEmpty());
    for (const QString& label : chart().tickLabels())
        EXPECT_TRUE(QRegularExpression("^\\d\\d:\\d\\d(:\\d\\d)?$").match(label).hasMatch()) << label.toStdString();
    for (double key : chart().tickRows())
        EXPECT_TRUE(key >= chart().view().lower && key <= chart().view().upper);

    // The menu switches to the record axis: rows 1..15 side by side, no breaks.
    chart().menu().recordAxisAction()->trigger();
    window().barCheck()->setChecked(false);
    QApplication::processEvents();
    EXPECT_EQ(chart().axis(), FieldChart::Axis::Record);
    const QVector<QPointF> rows = chart().drawnLine();
    ASSERT_EQ(rows.size(), 15);
    EXPECT_EQ(rows.first().x(), 1);
    EXPECT_EQ(rows.last().x(), 15);
}

TEST_F(ArchiveWindowTest, PassListShowsThreePassesAndZoomsIntoTheChosenOne)
{
    startWindow();
    window().tabs()->setCurrentIndex(3);
    QTableWidget* table = archive().passesTab()->table();
    ASSERT_EQ(table->rowCount(), 3);
    auto cell = [&](int row, int column) { return table->item(row, column)->text(); };
    EXPECT_EQ(cell(0, 0), "2017-12-17 04:40:02");
    EXPECT_EQ(cell(0, 1), "2017-12-17 04:42:02");
    EXPECT_EQ(cell(0, 2), "0:02:00");
    const QString beacons[] = {"5", "6", "4"};
    const QString stations[] = {"QX0ZZ", "QX0ZZ, Station_22", "QX0ZZ"};
    const QString missing[] = {"0", "0", "1"};
    for (int r = 0; r < 3; ++r) {
        EXPECT_EQ(cell(r, 3), beacons[r]) << r;
        EXPECT_EQ(cell(r, 4), stations[r]) << r;
        EXPECT_EQ(cell(r, 5), missing[r]) << r;
    }
    // The charted field's range in the pass.
    const QVector<double> values = window().rows().fieldValues(window().view().chartedField);
    const double high = *std::max_element(values.begin() + 5, values.begin() + 11);
    EXPECT_EQ(cell(1, 7), program->session().format.numberText(high));

    // Enter zooms into the second pass and shows its first beacon.
    table->setFocus();
    table->setCurrentCell(1, 0);
    QTest::keyClick(table, Qt::Key_Return);
    EXPECT_EQ(slider().value(), 6);
    EXPECT_EQ(chart().shownRows(), (RowSpan{6, 11}));
    // A double-click does the same for the third.
    const QRect third = table->visualItemRect(table->item(2, 0));
    ASSERT_TRUE(table->viewport()->rect().contains(third.center())) << table->viewport()->height();
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, third.center());
    QTest::mouseDClick(table->viewport(), Qt::LeftButton, {}, third.center());
    EXPECT_EQ(slider().value(), 12);
    EXPECT_EQ(chart().shownRows(), (RowSpan{12, 15}));

    // The table as CSV.
    const QString csv = dir.filePath("passes.csv");
    ASSERT_TRUE(archive().exportPasses(csv));
    QFile file(csv);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = file.readAll().split('\n');
    ASSERT_EQ(lines.size(), 5); // four lines and the end
    EXPECT_TRUE(lines[0].startsWith("Start (UTC);End (UTC);Duration;Beacons;Stations;Missing;Min "))
        << lines[0].toStdString();
    EXPECT_TRUE(lines[2].startsWith("2017-12-17 21:40:02;2017-12-17 21:42:32;0:02:30;6;QX0ZZ, Station_22;0;"))
        << lines[2].toStdString();
    EXPECT_TRUE(lines[3].startsWith("2017-12-18 10:40:02;2017-12-18 10:42:02;0:02:00;4;QX0ZZ;1;"))
        << lines[3].toStdString();
    EXPECT_TRUE(lines[1].endsWith(";\r"));
}

// With the archive open, the file exports hold every beacon of it, as `--archive` writes them on
// the command line, whatever the store holds; the archive itself is never their target.
TEST_F(ArchiveWindowTest, FileExportsWriteTheArchiveAsTheCommandLineDoes)
{
    startWindow();
    const QByteArray archiveBytes = readFile(path);
    auto commandLineExport = [&](const char* option) {
        QBuffer out;
        out.open(QIODevice::WriteOnly);
        QString err;
        QTextStream errStream(&err);
        EXPECT_EQ(runHeadless(parseCommandLine({"tavrik-decoder", "--locale", "de_DE", "--archive", path, option, "-"}),
                              out, errStream),
                  0)
            << err.toStdString();
        return out.data();
    };
    QString answer;
    program->outputCommands().setSaveDialog([&](const QString&, const QString&, const QString&) { return answer; });
    auto status = [&] { return window().statusLine()->text(); };

    answer = dir.filePath("all.csv");
    window().exportCsvAction()->trigger();
    EXPECT_EQ(status(), answer + " has been written");
    const QByteArray csv = readFile(answer);
    EXPECT_EQ(csv, commandLineExport("--csv"));
    EXPECT_EQ(csv.count("\r\n"), 16); // the heading and 15 beacons

    answer = dir.filePath("all.jsonl");
    window().exportJsonAction()->trigger();
    EXPECT_EQ(status(), answer + " has been written");
    const QByteArray json = readFile(answer);
    EXPECT_EQ(json, commandLineExport("--json"));
    EXPECT_EQ(json.count('\n'), 15);
    EXPECT_TRUE(json.contains("\"station\":\"Station_22\"")) << json.toStdString();

    answer = dir.filePath("all.table.csv");
    window().exportAction(u"table")->trigger();
    EXPECT_EQ(status(), answer + " has been written");
    const QByteArray table = readFile(answer);
    EXPECT_EQ(table, commandLineExport("--table"));
    EXPECT_TRUE(table.startsWith("time,station,receptions,"));
    EXPECT_EQ(table.count("\r\n"), 16);

    // "Write CSV" beside the archive.
    window().writeCsvAction()->trigger();
    EXPECT_EQ(status(), dir.filePath("mission.csv") + " has been written");
    EXPECT_EQ(readFile(dir.filePath("mission.csv")), csv);

    // The archive, by its name or through a link, is refused and stays as it was.
    const QString link = dir.filePath("link.sqlite");
    ASSERT_TRUE(QFile::link(path, link));
    for (const QString& target : {path, link}) {
        answer = target;
        for (QAction* action : {window().exportCsvAction(), window().exportJsonAction()}) {
            action->trigger();
            EXPECT_EQ(status(), target + " is the archive and is never written as an export");
        }
    }
    EXPECT_EQ(readFile(path), archiveBytes);
    EXPECT_TRUE(archive().isOpen());
}

TEST_F(ArchiveWindowTest, LiveBeaconsGoIntoTheOpenArchiveAndShowAsTheyCome)
{
    startWindow();
    QTcpServer server;
    const std::unique_ptr<QTcpSocket> peer = connectLive(server);
    ASSERT_TRUE(peer);
    // A new pass of three, and a beacon of the first pass heard again.
    const auto passD = samples::makePass(3, Start + 40 * Hour, 30, 4);
    QByteArray frames;
    for (const samples::PassBeacon& beacon : passD)
        frames += samples::kissBeaconFrame(beacon.bytes);
    frames += samples::kissBeaconFrame(passA[0].bytes);
    peer->write(frames);
    ASSERT_TRUE(waitFor([&] { return program->liveCommands().source().beacons() == 4; }));
    program->liveCommands().refresh();
    EXPECT_EQ(window().rows().count(), 18);
    EXPECT_EQ(slider().maximum(), 18);
    EXPECT_EQ(slider().value(), 18);
    EXPECT_EQ(chart().axis(), FieldChart::Axis::Time);
    EXPECT_EQ(archive().passes().size(), 4u);
    // The first beacon is now heard by the live station (the server) as well.
    const QString server127 = QStringLiteral("127.0.0.1:%1").arg(server.serverPort());
    EXPECT_EQ(archive().heardByText(1).left(QStringLiteral("heard by QX0ZZ, ").size() + server127.size()),
              "heard by QX0ZZ, " + server127);
    program->liveCommands().disconnectFromServer();
    archive().close();

    QString error;
    auto reread = Archive::open(path, error);
    ASSERT_TRUE(reread) << error.toStdString();
    EXPECT_EQ(reread->beaconCount(), 18);
    EXPECT_EQ(reread->receptionCount(), 15 + 6 + 4);
}

// The window's live connection is composed as the command line's: with an archive open, the frames
// SatNOGS DB has not taken yet wait in the archive's sids_queue when the window closes, and the
// next connection that forwards sends each of them once. Beacons are stored as heard by the
// station of the connect dialog.
TEST_F(ArchiveWindowTest, ForwardedFramesWaitInTheArchiveAndBeaconsAreHeardByTheDialogsStation)
{
    StandInHttp http;
    // Refused once; the window closes before the forwarder tries again. Accepted afterwards.
    http.answer({500, "Internal Server Error"});
    Config config;
    config.satnogsNorad = "99999";
    config.sidsCallsign = "QX9ZZ";
    config.sidsLatitude = "45.678";
    config.sidsLongitude = "-12.345";
    config.sidsUrl = http.url() + "/api/telemetry/";
    const auto passD = samples::makePass(2, Start + 40 * Hour, 30, 4);
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress(QHostAddress::LocalHost), 0));
    auto connectForwarding = [&] {
        program->liveCommands().setSidsConfig(config);
        EXPECT_TRUE(program->liveCommands().start({"127.0.0.1", server.serverPort(), QString(), true, "QX9 Hill"}));
        EXPECT_TRUE(waitFor([&] { return server.hasPendingConnections(); }));
        return std::unique_ptr<QTcpSocket>(server.nextPendingConnection());
    };
    auto queued = [&] {
        QString error;
        const auto reread = Archive::open(path, error);
        return reread ? reread->queuedRequestCount() : -1;
    };

    startWindow();
    std::unique_ptr<QTcpSocket> peer = connectForwarding();
    ASSERT_TRUE(peer);
    for (const samples::PassBeacon& beacon : passD)
        peer->write(samples::kissBeaconFrame(beacon.bytes));
    // The window closes once the refusal has come back: a frame whose request is still out when a run
    // stops is not sent again (the server may have it).
    QSignalSpy tries(program->liveCommands().forwarder(), &SidsForwarder::message);
    ASSERT_TRUE(waitFor([&] { return window().rows().count() == 17 && !tries.isEmpty(); }));
    EXPECT_TRUE(archive().heardByText(17).startsWith("heard by QX9 Hill ")) << archive().heardByText(17).toStdString();
    peer.reset();
    program.reset();
    EXPECT_EQ(queued(), 2);
    const size_t refused = http.requests().size();

    startWindow(17);
    peer = connectForwarding();
    ASSERT_TRUE(peer);
    ASSERT_TRUE(waitFor([&] { return program->liveCommands().forwarder()->sent() == 2; }));
    program.reset();
    EXPECT_EQ(queued(), 0);
    ASSERT_EQ(http.requests().size(), refused + 2);
    EXPECT_NE(http.requests()[refused].body, http.requests()[refused + 1].body);
}

TEST_F(ArchiveWindowTest, AZoomedRangeAndThePassListKeepUpWithLiveBeacons)
{
    startWindow();
    window().tabs()->setCurrentIndex(3);
    const int field = window().view().chartedField;
    const LocaleFormat& format = program->session().format;
    const QByteArray listBefore = passesCsvText(archive().passesTab()->lines(), field, format);
    archive().showPass(1);
    const RowRange secondPass = chart().view();
    QTcpServer server;
    const std::unique_ptr<QTcpSocket> peer = connectLive(server);
    ASSERT_TRUE(peer);
    const auto passD = samples::makePass(4, Start + 40 * Hour, 30, 4);
    auto send = [&](size_t first, size_t last) {
        QByteArray frames;
        for (size_t i = first; i <= last; ++i)
            frames += samples::kissBeaconFrame(passD[i].bytes);
        peer->write(frames);
        ASSERT_TRUE(waitFor([&] { return chart().rowCount() == 16 + static_cast<int>(last); }));
    };

    // A range zoomed into stays put as beacons come after it; the pass list gains their pass.
    send(0, 1);
    EXPECT_EQ(chart().view(), secondPass);
    QTableWidget* table = archive().passesTab()->table();
    ASSERT_EQ(table->rowCount(), 4);
    EXPECT_EQ(table->item(3, 0)->text(), "2017-12-18 20:40:02");
    EXPECT_EQ(table->item(3, 3)->text(), "2");
    EXPECT_TRUE(passesCsvText(archive().passesTab()->lines(), field, format).startsWith(listBefore));

    // "Last Pass" grows with the pass as its beacons come.
    chart().showQuickRange(FieldChart::QuickRange::LastPass);
    const RowRange lastPass = chart().view();
    send(2, 2);
    EXPECT_DOUBLE_EQ(chart().view().lower, lastPass.lower);
    EXPECT_DOUBLE_EQ(chart().view().upper, lastPass.upper + 30);
    EXPECT_EQ(chart().shownRows().first, 16);
    EXPECT_EQ(chart().shownRows().last, 18);
    // A range showing the newest beacon but not its pass's start moves along with it.
    const RowRange newest = {chart().view().upper - 70, chart().view().upper};
    chart().setView(newest);
    send(3, 3);
    EXPECT_DOUBLE_EQ(chart().view().lower, newest.lower + 30);
    EXPECT_DOUBLE_EQ(chart().view().upper, newest.upper + 30);
    EXPECT_EQ(chart().shownRows().last, 19);
    program->liveCommands().refresh();
    ASSERT_EQ(table->rowCount(), 4);
    EXPECT_EQ(table->item(3, 3)->text(), "4");

    // The list kept up line by line is the list made anew from the archive.
    const QByteArray kept = passesCsvText(archive().passesTab()->lines(), field, format);
    program->liveCommands().disconnectFromServer();
    ASSERT_TRUE(archive().open(path));
    archive().updatePassList();
    EXPECT_EQ(passesCsvText(archive().passesTab()->lines(), field, format), kept);
}

} // namespace
