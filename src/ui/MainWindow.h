#pragma once

#include <QMainWindow>

namespace tavrik {

struct Session;

class MainWindow : public QMainWindow
{
    Q_OBJECT
public:
    explicit MainWindow(Session& session, QWidget* parent = nullptr);

private:
    Session& m_session;
};

} // namespace tavrik
