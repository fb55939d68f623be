// Opens the main window on a generated pass, for looking at it: with an output folder it saves a
// picture of each tab there and ends, without one (or with "-") it stays open. "explore" compares
// the field with two others, reads limits from a file, zooms in and hovers over the chart.
//   ui_window_shot [folder] [beacons] [field] [line|bar] [explore LIMITS]
#include "SampleGenerator.h"
#include "input/KissReader.h"
#include "settings/Limits.h"
#include "ui/AboutDialog.h"
#include "ui/FieldChart.h"
#include "ui/MainWindow.h"
#include "ui/TabContainer.h"
#include "ui/WindowLook.h"
#include "ui/WindowSession.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPixmap>
#include <QRadioButton>
#include <QScrollBar>
#include <QTest>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    tavrik::applyApplicationLook(app);
    const QStringList args = app.arguments();
    const QString folder = args.value(1) == QLatin1String("-") ? QString() : args.value(1);
    const int beacons = args.value(2, QStringLiteral("57")).toInt();
    const int field = args.value(3, QStringLiteral("21")).toInt();
    const bool line = args.value(4) == QLatin1String("line");

    tavrik::WindowSession session(QLocale(QLocale::German, QLocale::Germany));
    tavrik::readKiss(tavrik::samples::kissRecording(tavrik::samples::makePass(beacons)), session, {});
    tavrik::MainWindow window(session);
    window.setHexDumpText(session.hexDumpText);
    window.setRecordCount(session.store.count());
    window.recordSlider()->setValue(std::min(12, session.store.count()));
    window.showSliderRecord();
    window.barCheck()->setChecked(!line);
    window.optionButton(field)->setChecked(true);
    window.setStatus(QStringLiteral("/home/station/recordings/pass-2017-12-17.kss"));
    window.show();
    if (args.value(5) == QLatin1String("explore")) {
        window.setLimits(tavrik::readLimitsFile(args.value(6), true).limits);
        QTest::mouseClick(window.optionButton(35), Qt::LeftButton, Qt::ControlModifier);
        QTest::mouseClick(window.optionButton(4), Qt::LeftButton, Qt::ControlModifier);
        tavrik::FieldChart& chart = *window.chart();
        chart.setView({2801.5, 2881.5});
        window.recordSlider()->setValue(2823);
        QApplication::processEvents();
        const QPoint at(qRound(chart.xAxis->coordToPixel(2848)), chart.axisRect()->rect().top() + 30);
        QTest::mouseMove(&chart, at);
    }
    if (folder.isEmpty())
        return QApplication::exec();
    for (int tab = 0; tab < 3; ++tab) {
        window.tabs()->setCurrentIndex(tab);
        QApplication::processEvents();
        window.grab().save(QStringLiteral("%1/window-tab%2.png").arg(folder).arg(tab));
    }
    window.showInfo();
    QApplication::processEvents();
    window.aboutWindow()->grab().save(folder + QStringLiteral("/about.png"));
    return 0;
}
