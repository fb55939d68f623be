#pragma once

#include <QDialog>
#include <QString>

class QLineEdit;
class QSpinBox;

namespace tavrik {

// What the user asks of File › "Connect to KISS Server…".
struct ConnectRequest
{
    QString host;
    quint16 port = 0;
    QString recordFile; // empty: no recording
};

// The dialog of File › "Connect to KISS Server…": the server's host and port, and the KISS
// recording every received frame is appended to ("Record to…" picks it; empty for none).
class ConnectDialog : public QDialog
{
    Q_OBJECT
public:
    ConnectDialog(const ConnectRequest& defaults, QWidget* parent = nullptr);
    ConnectRequest request() const;

    QLineEdit* hostBox() const { return m_host; }
    QSpinBox* portBox() const { return m_port; }
    QLineEdit* recordBox() const { return m_record; }

private:
    void chooseRecording();

    QLineEdit* m_host;
    QSpinBox* m_port;
    QLineEdit* m_record;
};

} // namespace tavrik
