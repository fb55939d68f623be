#include "ConnectDialog.h"

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

namespace tavrik {

ConnectDialog::ConnectDialog(const ConnectRequest& defaults, QWidget* parent)
    : QDialog(parent), m_host(new QLineEdit(defaults.host)), m_port(new QSpinBox),
      m_record(new QLineEdit(defaults.recordFile))
{
    setWindowTitle(QStringLiteral("Connect to KISS Server"));
    m_port->setRange(1, 65535);
    m_port->setValue(defaults.port);
    m_record->setPlaceholderText(QStringLiteral("no recording"));
    auto* recordButton = new QPushButton(QStringLiteral("Record to…"));
    auto* recordRow = new QHBoxLayout;
    recordRow->addWidget(m_record);
    recordRow->addWidget(recordButton);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("Connect"));
    auto* form = new QFormLayout(this);
    form->addRow(QStringLiteral("Host"), m_host);
    form->addRow(QStringLiteral("Port"), m_port);
    form->addRow(QStringLiteral("Recording"), recordRow);
    form->addRow(buttons);

    connect(recordButton, &QPushButton::clicked, this, &ConnectDialog::chooseRecording);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_host, &QLineEdit::textChanged, this, [this, buttons](const QString& text) {
        buttons->button(QDialogButtonBox::Ok)->setEnabled(!text.trimmed().isEmpty());
    });
}

ConnectRequest ConnectDialog::request() const
{
    return {m_host->text().trimmed(), static_cast<quint16>(m_port->value()), m_record->text().trimmed()};
}

void ConnectDialog::chooseRecording()
{
    // An existing recording is appended to, so choosing one asks nothing about replacing it.
    const QString path = QFileDialog::getSaveFileName(this, QStringLiteral("Record to"), m_record->text(),
                                                      QStringLiteral("KISS Files (*.kss);;All Files (*)"), nullptr,
                                                      QFileDialog::DontConfirmOverwrite);
    if (!path.isEmpty())
        m_record->setText(path);
}

} // namespace tavrik
