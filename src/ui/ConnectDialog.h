#pragma once

#include <QDialog>
#include <QString>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace tavrik {

// What the user asks of File › "Connect to KISS Server…".
struct ConnectRequest
{
    QString host;
    quint16 port = 0;
    QString recordFile;   // empty: no recording
    bool forward = false; // forward every beacon to SatNOGS DB
    QString station = {}; // who hears the beacons, as the archive stores them; empty: HOST:PORT
};

// The dialog of File › "Connect to KISS Server…": the server's host and port, the KISS recording
// every received frame is appended to ("Record to…" picks it; empty for none), the station that
// hears the beacons (empty: the server's HOST:PORT) and whether every beacon is forwarded to
// SatNOGS DB.
//
// The Host box also takes HOST:PORT and [IPv6]:PORT; a port written there is the one used, and the
// Port box shows it, disabled. A host that is none of HOST, HOST:PORT, [IPv6]:PORT or a bare IPv6
// address (or a port outside 1 to 65535) gets a message under the box, and Connect stays disabled.
class ConnectDialog : public QDialog
{
    Q_OBJECT
public:
    ConnectDialog(const ConnectRequest& defaults, QWidget* parent = nullptr);
    // The host and port asked for; an empty host while the Host box is empty or not understood.
    ConnectRequest request() const;

    QLineEdit* hostBox() const { return m_host; }
    QSpinBox* portBox() const { return m_port; }
    QLineEdit* stationBox() const { return m_station; }
    QCheckBox* forwardBox() const { return m_forward; }
    // Why beacons cannot be forwarded (conf.ini lacks a key): the choice is then off and disabled,
    // with the reason beside it. An empty text enables it.
    void setForwardProblem(const QString& problem);
    // The message under the Host box; hidden while the host is understood.
    QLabel* hostMessage() const { return m_hostMessage; }
    QPushButton* connectButton() const { return m_connect; }

private:
    void chooseRecording();
    void hostChanged();

    QLineEdit* m_host;
    QLabel* m_hostMessage;
    QSpinBox* m_port;
    QLineEdit* m_record;
    QLineEdit* m_station;
    QCheckBox* m_forward;
    QLabel* m_forwardMessage;
    QPushButton* m_connect = nullptr;
    int m_ownPort; // the Port box's value while the Host box names no port
};

} // namespace tavrik
