#pragma once

#include "output/Config.h"

#include <QObject>
#include <QString>

#include <functional>

namespace tavrik {

class LoadCommands;
class MainWindow;
struct Session;

// The commands that write files from what is loaded: WriteCSVFile and WriteTLMFile beside the
// recording, and the screenshot button with its converter. Each reports in the status line.
class OutputCommands : public QObject
{
    Q_OBJECT
public:
    // Shows the message box "nconvert.exe not found".
    using ConverterMissing = std::function<void()>;

    OutputCommands(MainWindow& window, Session& session, const LoadCommands& loads);

    // Applies conf.ini: the screenshot folder and whether the button "S" is shown.
    void applyConfig(const Config& config);
    const QString& imagePath() const { return m_imagePath; }
    void setConverterMissing(ConverterMissing handler) { m_converterMissing = std::move(handler); }

    void writeCsvFile();
    void writeTlmFile();
    void saveScreenshot();

private:
    // The status line text, replacing what it held.
    void status(const QString& text);

    MainWindow& m_window;
    Session& m_session;
    const LoadCommands& m_loads;
    QString m_imagePath;
    ConverterMissing m_converterMissing;
};

} // namespace tavrik
