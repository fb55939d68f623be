/*
 * Builds the fixed-size, modeless information window from labels placed at fixed pixel positions
 * on white. The version line and the disclaimer start empty and are filled in by showEvent each
 * time the window opens.
 */
#include "AboutDialog.h"

#include "CaptionFrame.h"
#include "SatellitePicture.h"
#include "WindowLook.h"

#include <QGuiApplication>
#include <QLabel>
#include <QScreen>

#include <TavrikVersion.h>

namespace tavrik {

namespace {

// The client area; the dialog is fixed to exactly this size.
constexpr int ClientWidth = 575;
constexpr int ClientHeight = 315;

QString disclaimerText()
{
    return QStringLiteral(
        "This program is provided as it is, without warranty of any kind, either expressed or implied, "
        "including but not limited to the implied warranties of merchantability and fitness for a particular "
        "purpose. The decoded values are meant for the information of radio amateurs and satellite "
        "observers only. In no event shall the authors be liable for any damage or loss arising from the "
        "use of this program or of the data it shows.");
}

// Only the look of a link changes, an underline and LinkBlue; nothing here makes the text
// clickable.
void makeLink(QLabel& label)
{
    QFont font = label.font();
    font.setUnderline(true);
    label.setFont(font);
    QPalette palette = label.palette();
    palette.setColor(QPalette::WindowText, LinkBlue);
    label.setPalette(palette);
}

} // namespace

AboutDialog::AboutDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("Info"));
    setWindowTitle(QStringLiteral("Info"));
    // CustomizeWindowHint with only the title and close hints leaves no minimize or maximize
    // button.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    setModal(false);
    setFixedSize(ClientWidth, ClientHeight);
    setFont(sansFont(11));
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Qt::white);
    palette.setColor(QPalette::WindowText, Qt::black);
    setPalette(palette);
    // Without auto-fill, the white Window colour would not be painted behind the labels.
    setAutoFillBackground(true);

    QLabel* title =
        addLabel(QStringLiteral("Label1"), QStringLiteral("TAVRIK-1 Telemetry Decoder"), QRect(16, 8, 257, 25));
    title->setFont(sansFont(18));
    addLabel(QStringLiteral("Label2"), QStringLiteral("Copyright (C) 2017 The TAVRIK-1 Team"), QRect(8, 40, 217, 17));
    addLabel(QStringLiteral("Label3"), QStringLiteral("Free for amateur radio use"), QRect(8, 56, 217, 17));
    QLabel* callSign = addLabel(QStringLiteral("Label4"), QStringLiteral("QX0ZZ"), QRect(8, 72, 49, 17));
    callSign->setFont(sansFont(11, true));

    // A frame with an empty caption boxes the version. The label is the frame's child, so its
    // geometry (8, 16) is relative to the frame.
    auto* versionBox = new CaptionFrame(QString(), this);
    versionBox->setObjectName(QStringLiteral("Frame1"));
    versionBox->setGeometry(8, 96, 233, 41);
    m_version = new QLabel(versionBox);
    m_version->setObjectName(QStringLiteral("Label5"));
    m_version->setGeometry(8, 16, 209, 17);
    m_version->setAlignment(Qt::AlignHCenter | Qt::AlignTop);

    addLabel(QStringLiteral("Label6"), QStringLiteral("Homepage:"), QRect(8, 152, 57, 17));
    makeLink(*addLabel(QStringLiteral("Label7"), QStringLiteral("tavrik1.example.org"), QRect(72, 152, 121, 17)));
    addLabel(QStringLiteral("Label8"), QStringLiteral("e-mail:"), QRect(8, 168, 41, 17));
    makeLink(*addLabel(QStringLiteral("Label9"), QStringLiteral("qx0zz@example.org"), QRect(72, 168, 121, 17)));

    auto* picture = new SatellitePicture(this);
    picture->setGeometry(272, 0, 300, 203);

    // Empty until showEvent sets it; the 561 by 97 box wraps the text within the dialog's width.
    m_disclaimer = addLabel(QStringLiteral("Label10"), QString(), QRect(8, 208, 561, 97));
    m_disclaimer->setFont(sansFont(11));
    m_disclaimer->setWordWrap(true);
    m_disclaimer->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    QPalette grey = m_disclaimer->palette();
    grey.setColor(QPalette::WindowText, CaptionGrey);
    m_disclaimer->setPalette(grey);

    // Centred on the primary screen's available area using the fixed rect(). Without a screen, the
    // window stays where Qt puts it.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

QString AboutDialog::versionLine()
{
    // Four spaces separate the version from the date in brackets.
    return QStringLiteral("Version ") + QLatin1String(ProgramVersion) + QStringLiteral("    (") +
           QLatin1String(ReleaseDate) + QLatin1Char(')');
}

void AboutDialog::showEvent(QShowEvent* event)
{
    // The texts are set before the base handler runs, so the window already has them when it first
    // appears.
    m_version->setText(versionLine());
    m_disclaimer->setText(disclaimerText());
    QDialog::showEvent(event);
}

QLabel* AboutDialog::addLabel(const QString& name, const QString& text, const QRect& rect)
{
    // Every label is a child of the dialog, which owns and deletes it. Each is placed at an
    // absolute rectangle with top-left alignment.
    auto* label = new QLabel(text, this);
    label->setObjectName(name);
    label->setGeometry(rect);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return label;
}

} // namespace tavrik
