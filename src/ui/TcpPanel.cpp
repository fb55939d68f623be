#include "TcpPanel.h"

#include "net/TcpListener.h"

#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QTimer>
#include <QWidget>

namespace tavrik {

namespace {

constexpr int TimerInterval = 1000;

// Positions and sizes in the parent, right of the visible 750 pixels.
constexpr QRect Check5Geometry(768, 8, 97, 17);
constexpr QRect Label10Geometry(768, 32, 185, 17);
constexpr QRect Shape2Geometry(960, 32, 17, 17);
constexpr QRect Text10Geometry(768, 56, 241, 169);

} // namespace

TcpPanel::TcpPanel(QWidget* parent, const QHostAddress& address, quint16 port)
    : QObject(parent), m_listener(new TcpListener(address, port, this)), m_timer1(new QTimer(this)),
      m_logBoxTimer(new QTimer(this))
{
    m_listener->setObjectName(QStringLiteral("Winsock1"));
    createControls(parent);

    m_timer1->setObjectName(QStringLiteral("Timer1"));
    m_timer1->setInterval(TimerInterval);
    connect(m_timer1, &QTimer::timeout, this, &TcpPanel::tick);
    m_timer1->start();

    m_logBoxTimer->setSingleShot(true);
    m_logBoxTimer->setInterval(LogBoxInterval);
    connect(m_logBoxTimer, &QTimer::timeout, this, &TcpPanel::syncLogBox);
    connect(m_listener, &TcpListener::logAppended, this, &TcpPanel::scheduleLogBoxSync);
    connect(m_check5, &QCheckBox::toggled, this, &TcpPanel::switchClicked);
}

void TcpPanel::createControls(QWidget* parent)
{
    m_check5 = new QCheckBox(QStringLiteral("TCP server"), parent);
    m_check5->setObjectName(QStringLiteral("Check5"));
    m_check5->setGeometry(Check5Geometry);
    // Controls outside the visible area take no focus: Tab and Space must not reach them.
    m_check5->setFocusPolicy(Qt::NoFocus);

    m_label10 = new QLabel(QStringLiteral("Label10"), parent);
    m_label10->setObjectName(QStringLiteral("Label10"));
    m_label10->setGeometry(Label10Geometry);

    m_shape2 = new QFrame(parent);
    m_shape2->setObjectName(QStringLiteral("Shape2"));
    m_shape2->setGeometry(Shape2Geometry);
    m_shape2->setFrameShape(QFrame::Box);
    m_shape2->setAutoFillBackground(true);
    QPalette lamp = m_shape2->palette();
    lamp.setColor(QPalette::Window, initialLampColour());
    m_shape2->setPalette(lamp);

    m_text10 = new QPlainTextEdit(parent);
    m_text10->setObjectName(QStringLiteral("Text10"));
    m_text10->setGeometry(Text10Geometry);
    m_text10->setFocusPolicy(Qt::NoFocus);
    m_text10->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_text10->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_text10->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // An undo history would grow with every entry.
    m_text10->setUndoRedoEnabled(false);
}

void TcpPanel::setListening(bool on)
{
    m_check5->setChecked(on);
}

QColor TcpPanel::lampColour() const
{
    return m_shape2->palette().color(QPalette::Window);
}

void TcpPanel::tick()
{
    showStatus(statusForState(static_cast<int>(m_listener->pollState())));
}

void TcpPanel::showStatus(const ConnectionStatus& status)
{
    m_label10->setText(status.text);
    if (status.lamp) {
        QPalette lamp = m_shape2->palette();
        lamp.setColor(QPalette::Window, *status.lamp);
        m_shape2->setPalette(lamp);
    }
}

void TcpPanel::switchClicked(bool on)
{
    if (on) {
        m_listener->switchOn();
        m_timer1->start();
    } else {
        m_listener->switchOff();
        m_timer1->stop();
    }
}

void TcpPanel::scheduleLogBoxSync()
{
    if (!m_logBoxTimer->isActive())
        m_logBoxTimer->start();
}

void TcpPanel::syncLogBox()
{
    m_logBoxTimer->stop();
    const qint64 fresh = m_listener->appendedCount() - m_shownCount;
    if (fresh <= 0)
        return;
    if (m_shownLength + fresh <= TcpListener::LogCapacity) {
        // Appending through a cursor of its own leaves the box's view where it is, which keeps
        // the cost to the new text.
        QTextCursor end(m_text10->document());
        end.movePosition(QTextCursor::End);
        end.insertText(m_listener->logTail(fresh));
        m_shownLength += fresh;
    } else {
        const QString log = m_listener->logText();
        m_text10->setPlainText(log);
        m_shownLength = log.size();
    }
    m_shownCount = m_listener->appendedCount();
}

} // namespace tavrik
