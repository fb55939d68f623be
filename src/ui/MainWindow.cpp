#include "MainWindow.h"

namespace tavrik {

MainWindow::MainWindow(Session& session, QWidget* parent) : QMainWindow(parent), m_session(session) {}

} // namespace tavrik
