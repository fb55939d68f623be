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

// The TCP listener's controls on the main window: the switch Check5 "TCP server", the log box
// Text10, the status label Label10 and the lamp Shape2, all placed right of x = 750 on the given
// parent widget, where a 750-wide window never shows them. Timer1 ticks once a second from
// construction and shows the listener's status; switching off stops it, so the label and lamp
// keep what they showed last.
class TcpPanel : public QObject
{
    Q_OBJECT
public:
    // How often at most the log box takes in new text, in milliseconds.
    static constexpr int LogBoxInterval = 200;

    // Creates the controls as children of parent and starts Timer1. The listener listens on
    // address:port once Check5 is ticked; port 0 lets the system choose.
    explicit TcpPanel(QWidget* parent, const QHostAddress& address = QHostAddress(QHostAddress::LocalHost),
                      quint16 port = TcpListener::DefaultPort);

    // Ticks or clears Check5, which switches the listener on or off.
    void setListening(bool on);

    QCheckBox* check5() const { return m_check5; }
    QPlainTextEdit* text10() const { return m_text10; }
    QLabel* label10() const { return m_label10; }
    QFrame* shape2() const { return m_shape2; }
    QTimer* timer1() const { return m_timer1; }
    TcpListener* listener() const { return m_listener; }
    // The colour the lamp Shape2 is filled with.
    QColor lampColour() const;

    // One tick of Timer1: Label10 and the lamp show the listener's state (see TcpListener::pollState).
    void tick();
    // Shows a status: its text in Label10 and, when it has one, its colour in the lamp.
    void showStatus(const ConnectionStatus& status);
    // Brings the log box up to date with the listener's log now.
    void syncLogBox();

private:
    void createControls(QWidget* parent);
    void switchClicked(bool on);
    void scheduleLogBoxSync();

    TcpListener* m_listener;
    QCheckBox* m_check5 = nullptr;
    QPlainTextEdit* m_text10 = nullptr;
    QLabel* m_label10 = nullptr;
    QFrame* m_shape2 = nullptr;
    QTimer* m_timer1;
    QTimer* m_logBoxTimer;
    qint64 m_shownCount = 0;     // the listener's appendedCount() when the box was last brought up to date
    qsizetype m_shownLength = 0; // characters of the log that the box holds
};

} // namespace tavrik
