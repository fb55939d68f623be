#pragma once

#include "output/Config.h"

#include <QObject>
#include <QString>

#include <functional>

namespace tavrik {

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

    OutputCommands(MainWindow& window, Session& session);

    // Applies conf.ini: the screenshot folder and whether the button "S" is shown.
    void applyConfig(const Config& config);
    void setConverterMissing(ConverterMissing handler) { m_converterMissing = std::move(handler); }

    void writeCsvFile();
    void writeTlmFile();
    void saveScreenshot();

private:
    // The status line text, replacing what it held.
    void status(const QString& text);

    MainWindow& m_window;
    Session& m_session;
    ConverterMissing m_converterMissing;
};

} // namespace tavrik
