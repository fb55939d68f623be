#include "Application.h"

#include "MainWindow.h"
#include "WindowLook.h"
#include "decode/Session.h"
#include "output/CommandLine.h"

#include <QApplication>

namespace tavrik {

int runWindow(int& argc, char** argv, const CommandLine& commandLine)
{
    QApplication app(argc, argv);
    applyApplicationLook(app);
    Session session(commandLine.localeName.isEmpty() ? QLocale() : QLocale(commandLine.localeName));
    MainWindow window(session);
    window.show();
    return app.exec();
}

} // namespace tavrik
