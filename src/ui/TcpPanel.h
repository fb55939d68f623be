#pragma once

#include "ConnectionStatus.h"
#include "net/TcpListener.h"

#include <QObject>

class QCheckBox;
class QFrame;
class QLabel;
class QPlainTextEdit;
class QTimer;
class QWidget;

namespace tavrik {

// The TCP listener's controls on the main window: the switch "TCP server", the log box, the
// status label and the lamp, all placed right of x = 750 on the given parent widget, where a
// 750-wide window never shows them; tests find them by their object names. The status timer ticks
// once a second from construction and shows the listener's status;
// switching off stops it, so the label and lamp keep what they showed last.
class TcpPanel : public QObject
{
    Q_OBJECT
public:
    // How often at most the log box takes in new text, in milliseconds.
    static constexpr int LogBoxInterval = 200;

    // Creates the controls as children of parent and starts the status timer. The listener listens
    // on address:port once the switch is ticked; port 0 lets the system choose.
    explicit TcpPanel(QWidget* parent, const QHostAddress& address = QHostAddress(QHostAddress::LocalHost),
                      quint16 port = TcpListener::DefaultPort);

    // Ticks or clears the switch, which switches the listener on or off.
    void setListening(bool on);

    QCheckBox* serverSwitch() const { return m_serverSwitch; } // "TCP server"
    QPlainTextEdit* logBox() const { return m_logBox; }
    QLabel* statusLabel() const { return m_statusLabel; }
    QFrame* lamp() const { return m_lamp; }
    QTimer* statusTimer() const { return m_statusTimer; }
    TcpListener* listener() const { return m_listener; }
    // The colour the lamp is filled with.
    QColor lampColour() const;

    // One tick of the status timer: the status label and the lamp show the listener's state (see
    // TcpListener::pollState).
    void tick();
    // Shows a status: its text in the status label and, when it has one, its colour in the lamp.
    void showStatus(const ConnectionStatus& status);
    // Brings the log box up to date with the listener's log now.
    void syncLogBox();

private:
    void createControls(QWidget* parent);
    void switchClicked(bool on);
    void scheduleLogBoxSync();

    TcpListener* m_listener;
    QCheckBox* m_serverSwitch = nullptr;
    QPlainTextEdit* m_logBox = nullptr;
    QLabel* m_statusLabel = nullptr;
    QFrame* m_lamp = nullptr;
    QTimer* m_statusTimer;
    QTimer* m_logBoxTimer;
    qint64 m_shownCount = 0;     // the listener's appendedCount() when the box was last brought up to date
    qsizetype m_shownLength = 0; // characters of the log that the box holds
};

} // namespace tavrik
