/*
 * Builds the connect form and keeps the Host and Port boxes in step. Each edit of the Host box
 * parses it again, shows or hides the message, enables Connect only for an understood host, and
 * either shows a typed port in a disabled Port box or restores the user's own port. request()
 * reads the boxes into a ConnectRequest, and setForwardProblem() governs the forward choice.
 */
#include "ConnectDialog.h"

#include "settings/Config.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHostAddress>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

namespace tavrik {

namespace {

// The Host box's text as a server address, its port 0 when it names none; nothing when it is not
// understood. A host with a colon left in it has to be an IPv6 address.
std::optional<ServerAddress> typedServer(const QString& text)
{
    // The default port 0 tells "no port written" apart from a typed one. A host still holding a
    // colon passes only when QHostAddress reads it as IPv6, e.g. "::1"; any other such host is
    // refused.
    auto server = parseServerAddress(text, 0);
    if (server && server->host.contains(QLatin1Char(':')) &&
        QHostAddress(server->host).protocol() != QAbstractSocket::IPv6Protocol)
        return std::nullopt;
    return server;
}

} // namespace

ConnectDialog::ConnectDialog(const ConnectRequest& defaults, QWidget* parent)
    : QDialog(parent), m_host(new QLineEdit(defaults.host)), m_hostMessage(new QLabel), m_port(new QSpinBox),
      m_record(new QLineEdit(defaults.recordFile)), m_station(new QLineEdit(defaults.station)),
      m_forward(new QCheckBox(QStringLiteral("Forward to SatNOGS DB"))), m_forwardMessage(new QLabel),
      m_ownPort(defaults.port)
{
    setWindowTitle(QStringLiteral("Connect to KISS Server"));
    // QSpinBox clamps to this range, so a default port outside 1..65535 shows as the nearest end.
    m_port->setRange(1, 65535);
    m_port->setValue(defaults.port);
    m_record->setPlaceholderText(QStringLiteral("no recording"));
    m_station->setPlaceholderText(QStringLiteral("the server's HOST:PORT"));
    auto* recordButton = new QPushButton(QStringLiteral("Record to…"));
    auto* recordRow = new QHBoxLayout;
    recordRow->addWidget(m_record);
    recordRow->addWidget(recordButton);

    m_hostMessage->setText(QStringLiteral("Write HOST, HOST:PORT or [IPv6]:PORT, with a port from 1 to 65535."));
    m_hostMessage->setWordWrap(true);
    m_hostMessage->hide();
    m_forward->setChecked(defaults.forward);
    m_forwardMessage->setWordWrap(true);
    m_forwardMessage->hide();

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    m_connect = buttons->button(QDialogButtonBox::Ok);
    m_connect->setText(QStringLiteral("Connect"));
    auto* form = new QFormLayout(this);
    form->addRow(QStringLiteral("Host"), m_host);
    form->addRow(QString(), m_hostMessage);
    form->addRow(QStringLiteral("Port"), m_port);
    form->addRow(QStringLiteral("Recording"), recordRow);
    form->addRow(QStringLiteral("Station"), m_station);
    form->addRow(QString(), m_forward);
    form->addRow(QString(), m_forwardMessage);
    form->addRow(buttons);

    connect(recordButton, &QPushButton::clicked, this, &ConnectDialog::chooseRecording);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_host, &QLineEdit::textChanged, this, &ConnectDialog::hostChanged);
    // Called once here so the message, the Connect button and the Port box already match the
    // default host when the dialog opens.
    hostChanged();
}

ConnectRequest ConnectDialog::request() const
{
    // Forwarding counts only while the box is enabled, so a forward problem turns it off whatever
    // the check state.
    ConnectRequest request{QString(), static_cast<quint16>(m_port->value()), m_record->text().trimmed(),
                           m_forward->isEnabled() && m_forward->isChecked(), m_station->text().trimmed()};
    if (const auto server = typedServer(m_host->text())) {
        request.host = server->host;
        // Port 0 means the Host box named none, so the Port box's value stands.
        if (server->port != 0)
            request.port = server->port;
    }
    return request;
}

void ConnectDialog::hostChanged()
{
    // An empty box shows no message, yet Connect still follows only whether the text parses.
    const bool empty = m_host->text().trimmed().isEmpty();
    const auto server = typedServer(m_host->text());
    m_hostMessage->setVisible(!empty && !server);
    m_connect->setEnabled(server.has_value());
    // A port in the Host box is the one used; the Port box shows it until the box names none again.
    const bool typedPort = server && server->port != 0;
    // The own port is saved only while the Port box is enabled, so a typed port never overwrites
    // it. E.g. with 8100 in the box, typing "host:8001" saves 8100 and shows 8001, disabled;
    // erasing ":8001" brings 8100 back.
    if (m_port->isEnabled())
        m_ownPort = m_port->value();
    m_port->setValue(typedPort ? server->port : m_ownPort);
    m_port->setEnabled(!typedPort);
}

void ConnectDialog::setForwardProblem(const QString& problem)
{
    // An empty problem enables the box but leaves it unchecked when an earlier problem cleared it.
    m_forward->setEnabled(problem.isEmpty());
    if (!problem.isEmpty())
        m_forward->setChecked(false);
    m_forwardMessage->setText(problem);
    m_forwardMessage->setVisible(!problem.isEmpty());
}

void ConnectDialog::chooseRecording()
{
    // An existing recording is appended to, so choosing one asks nothing about replacing it.
    const QString path = QFileDialog::getSaveFileName(this, QStringLiteral("Record to"), m_record->text(),
                                                      QStringLiteral("KISS Files (*.kss);;All Files (*)"), nullptr,
                                                      QFileDialog::DontConfirmOverwrite);
    // A cancelled file dialog returns an empty path, which keeps the recording already written.
    if (!path.isEmpty())
        m_record->setText(path);
}

} // namespace tavrik
