/*
 * Writes files from the loaded beacons and the window's current view: CSV and TLM files beside the
 * recording, a screenshot that is then handed to an external converter, line exports, and chart
 * pictures. The constructor connects each menu action and button to its command. Each command
 * checks the session's currentPath first and reports "no input file" when nothing is loaded. Every
 * write goes through saveFile(), together with readFiles(), so the files that were read are
 * excluded as targets. The outcome is always reported through the status line.
 */
#include "OutputCommands.h"

#include "ChartMenu.h"
#include "FieldChart.h"
#include "MainWindow.h"
#include "WindowSession.h"
#include "archive/Archive.h"
#include "decode/FieldText.h"
#include "output/ArchiveExport.h"
#include "output/ExportFiles.h"
#include "output/LineExports.h"
#include "output/Screenshot.h"
#include "run/RunOutputs.h"

#include <QApplication>
#include <QBuffer>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>

#include <climits>

namespace tavrik {

namespace {

const QString NoInputFile = QStringLiteral("no input file");

// The file name's characters that are safe on every system; others become "_".
QString fileNamePart(const QString& text)
{
    QString part;
    // For example "Batt V." becomes "Batt_V_".
    for (QChar c : text)
        part += c.isLetterOrNumber() || c == QLatin1Char('-') ? c : QLatin1Char('_');
    return part;
}

} // namespace

// The converter message and the save dialog are defaults that setConverterMissing() and
// setSaveDialog() can replace. Both lambdas hold the window by reference.
OutputCommands::OutputCommands(MainWindow& window, WindowSession& session)
    : QObject(&window), m_window(window), m_session(session), m_converterMissing([&window] {
          QMessageBox box(QMessageBox::Information, QStringLiteral("Error"), QStringLiteral("nconvert.exe not found"),
                          QMessageBox::Ok, &window);
          box.exec();
      })
{
    // This starts from the default screenshot folder under the application's folder and stays
    // there until applyConfig() sets another.
    m_session.imagePath = defaultConfig(QCoreApplication::applicationDirPath()).imagePath;
    connect(window.writeCsvAction(), &QAction::triggered, this, &OutputCommands::writeCsvFile);
    connect(window.writeTlmAction(), &QAction::triggered, this, &OutputCommands::writeTlmFile);
    connect(window.screenshotButton(), &QPushButton::clicked, this, &OutputCommands::saveScreenshot);
    // exportAction() is checked for null, so only kinds that have a menu action get a connection.
    for (const LineExport& kind : lineExports())
        if (QAction* action = window.exportAction(QString(kind.option)))
            connect(action, &QAction::triggered, this, [this, &kind] { exportBeacons(kind); });
    connect(window.chart()->menu().savePngAction(), &QAction::triggered, this, &OutputCommands::saveChartPng);
    connect(window.chart()->menu().saveSvgAction(), &QAction::triggered, this, &OutputCommands::saveChartSvg);
    m_saveDialog = [&window](const QString& title, const QString& suggestedPath, const QString& filter) {
        return QFileDialog::getSaveFileName(&window, title, suggestedPath, filter);
    };
}

void OutputCommands::applyConfig(const Config& config)
{
    m_session.imagePath = config.imagePath;
    // When conf.ini leaves the option unset, the button keeps its current visibility.
    if (config.screenshotButton)
        m_window.screenshotButton()->setVisible(*config.screenshotButton);
}

void OutputCommands::status(const QString& text)
{
    m_window.setStatus(text);
}

void OutputCommands::writeCsvFile()
{
    if (m_session.currentPath.isEmpty())
        return status(NoInputFile);
    // The CSV needs no dialog: it is named after the recording, with the suffix ".csv".
    saveBeacons(exportPath(m_session.currentPath, QStringLiteral(".csv")), *findLineExport(u"csv"));
}

void OutputCommands::writeTlmFile()
{
    if (m_session.currentPath.isEmpty())
        return status(NoInputFile);
    // The listing shows the beacon exactly as the window does.
    std::array<TlmField, FieldCount> fields;
    // Each field takes its caption, its value text and its unit exactly as displayed; a field with
    // no unit label gets an empty unit.
    for (int i = 0; i < FieldCount; ++i) {
        const QLabel* unit = m_window.unitLabel(i);
        fields[static_cast<size_t>(i)] = {m_window.optionButton(i)->text(), m_window.valueBox(i)->text(),
                                          unit ? unit->text() : QString()};
    }
    // With an empty counter and an empty time, the title is only spaces. Trimming turns it into an
    // empty title, not four blanks.
    const QString title =
        QStringLiteral("  ") + m_window.recordCounter()->text() + QStringLiteral("  ") + m_window.timeLabel()->text();
    save(exportPath(m_session.currentPath, QStringLiteral(".tlm")),
         tlmText(title.trimmed().isEmpty() ? QString() : title, fields));
}

void OutputCommands::saveScreenshot()
{
    // Without a loaded recording there is no name for the picture.
    if (m_session.currentPath.isEmpty())
        return status(NoInputFile);
    // "B", "S" and the slider stay out of the picture, which is drawn from the widgets themselves.
    QWidget* hidden[] = {m_window.barCheck(), m_window.screenshotButton(), m_window.recordSlider()};
    bool shown[std::size(hidden)];
    for (size_t i = 0; i < std::size(hidden); ++i) {
        // isHidden() records only an explicit hide. A control that was already hidden therefore
        // stays hidden when visibility is restored below.
        shown[i] = !hidden[i]->isHidden();
        hidden[i]->hide();
    }
    // grab() renders the client area while the three controls are hidden.
    const QImage image = m_window.clientArea()->grab().toImage();
    for (size_t i = 0; i < std::size(hidden); ++i)
        hidden[i]->setVisible(shown[i]);

    const ScreenshotFiles files = screenshotFiles(m_session.imagePath, m_session.currentPath);
    QByteArray bitmap;
    // The image is encoded as BMP in memory, so saveFile() can do the writing and apply its
    // read-files check.
    QBuffer buffer(&bitmap);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "BMP");
    // A screenshot folder of conf.ini, or the Pictures folder, may not be there yet.
    QDir().mkpath(QFileInfo(files.bitmap).absolutePath());
    // If the bitmap cannot be written, the converter is never started.
    if (const std::optional<QString> problem = saveFile(files.bitmap, bitmap, readFiles()))
        return status(*problem);
    status(files.bitmap + QStringLiteral(" saved"));
    // Started as a program with an argument list, never through a shell.
    if (!QProcess::startDetached(ConverterProgram, converterArguments(files.bitmap)))
        return m_converterMissing();
    status(files.png + QStringLiteral(" converted and saved"));
}

QString OutputCommands::askPath(const QString& title, const QString& suffix, const QString& filter)
{
    if (m_session.currentPath.isEmpty()) {
        status(NoInputFile);
        return QString();
    }
    // The suggested path comes from proposedExportPath(), which keeps it off the files that were
    // read.
    return m_saveDialog(title, proposedExportPath(m_session.currentPath, suffix, readFiles()), filter);
}

void OutputCommands::saveAs(const QString& title, const QString& suffix, const QString& filter,
                            const std::function<QByteArray()>& bytes)
{
    const QString path = askPath(title, suffix, filter);
    // bytes() runs only after a path is chosen, so a cancelled dialog never renders the chart.
    if (!path.isEmpty())
        save(path, bytes());
}

ReadFiles OutputCommands::readFiles() const
{
    const Archive* archive = openArchive();
    // When no archive is open, the archive path in the list is empty.
    return {m_session.loadedPaths, m_session.recordingPath, archive ? archive->path() : QString()};
}

void OutputCommands::save(const QString& path, const QByteArray& bytes)
{
    const std::optional<QString> problem = saveFile(path, bytes, readFiles());
    status(problem ? *problem : path + QStringLiteral(" has been written"));
}

void OutputCommands::saveBeacons(const QString& path, const LineExport& kind)
{
    OutputChoices choices;
    // A single export target, so the outputs below have exactly one destination.
    choices.exports = {{&kind, path}};
    RunOutputs outputs(std::move(choices));
    // If the file cannot be opened, or is one of the read files, nothing is written and the reason
    // is shown.
    if (const std::optional<QString> problem = outputs.openFiles(readFiles()))
        return status(*problem);
    Destination& out = *outputs.targets().front().out;
    Archive* archive = openArchive();
    if (!archive) {
        // Without an archive, the whole text built from the store is written in one go.
        out.write(storeExportText(kind, m_session.store, m_session.format));
        return status(out.finish() ? path + QStringLiteral(" has been written") : out.error());
    }
    // A million beacons pass through the file a block at a time, never held whole.
    ArchiveExports exports;
    exports.targets.assign(outputs.targets().begin(), outputs.targets().end());
    status(path + QStringLiteral(": writing the archive\u2026"));
    // The repaint shows the message right away, because the event loop does not run until the
    // blocking write below returns.
    m_window.statusLine()->repaint();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The bounds span the full range of int.
    const bool read = writeArchiveExports(*archive, INT32_MIN, INT32_MAX, m_session.format, exports);
    QApplication::restoreOverrideCursor();
    if (!read) {
        // On a read failure the destination is finished with false, and the archive's error is
        // reported instead of a written message.
        out.finish(false);
        return status(QStringLiteral("%1 cannot be read: %2").arg(displayPath(archive->path()), archive->error()));
    }
    status(out.finish() ? path + QStringLiteral(" has been written") : out.error());
}

void OutputCommands::exportBeacons(const LineExport& kind)
{
    const QString path = askPath(kind.dialogTitle(), kind.suffix.toString(), kind.filter());
    if (!path.isEmpty())
        saveBeacons(path, kind);
}

void OutputCommands::saveChartPng()
{
    FieldChart* chart = m_window.chart();
    // QList::value(0) yields 0 when no field is charted. A caption such as "Batt V" gives the
    // suffix "-Batt_V.png", which is appended to the recording's name.
    const QString name = QLatin1Char('-') + fileNamePart(fieldCaption(chart->fieldIndexes().value(0))) + ".png";
    saveAs(QStringLiteral("Save Chart as PNG"), name, QStringLiteral("PNG Images (*.png);;All Files (*)"),
           [chart] { return chart->pngBytes(); });
}

void OutputCommands::saveChartSvg()
{
    FieldChart* chart = m_window.chart();
    const QString name = QLatin1Char('-') + fileNamePart(fieldCaption(chart->fieldIndexes().value(0))) + ".svg";
    saveAs(QStringLiteral("Save Chart as SVG"), name, QStringLiteral("SVG Images (*.svg);;All Files (*)"),
           [chart] { return chart->svgBytes(); });
}

} // namespace tavrik
