/*
 * Builds the listener's controls on the parent and keeps them in step with a TcpListener through
 * two timers. The status timer polls the listener every second and shows the result in the label
 * and lamp. The switch's toggled signal starts or stops both the listener and that timer. Each
 * logAppended arms a single-shot timer, so a burst of entries reaches the box at most once per
 * LogBoxInterval. syncLogBox then appends only the new tail, or replaces the whole text when the
 * box would exceed the log's capacity.
 */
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
constexpr QRect SwitchGeometry(768, 8, 97, 17);
constexpr QRect StatusGeometry(768, 32, 185, 17);
constexpr QRect LampGeometry(960, 32, 17, 17);
constexpr QRect LogBoxGeometry(768, 56, 241, 169);

} // namespace

TcpPanel::TcpPanel(QWidget* parent, const QHostAddress& address, quint16 port)
    : QObject(parent), m_listener(new TcpListener(address, port, this)), m_statusTimer(new QTimer(this)),
      m_logBoxTimer(new QTimer(this))
{
    m_listener->setObjectName(QStringLiteral("Winsock1"));
    createControls(parent);

    m_statusTimer->setObjectName(QStringLiteral("Timer1"));
    m_statusTimer->setInterval(TimerInterval);
    connect(m_statusTimer, &QTimer::timeout, this, &TcpPanel::tick);
    // Started before the switch is ever ticked, so the label and lamp show the listener's state
    // from the first second even while it is off.
    m_statusTimer->start();

    // Single shot plus the isActive check in scheduleLogBoxSync: the first entry of a burst fixes
    // the next sync. For example, entries at 0, 50 and 150 ms are shown together at 200 ms.
    m_logBoxTimer->setSingleShot(true);
    m_logBoxTimer->setInterval(LogBoxInterval);
    connect(m_logBoxTimer, &QTimer::timeout, this, &TcpPanel::syncLogBox);
    connect(m_listener, &TcpListener::logAppended, this, &TcpPanel::scheduleLogBoxSync);
    // setListening goes through this same signal, so a ticked box from code acts like a click;
    // toggled fires only on a real change, so setting the current state again does nothing.
    connect(m_serverSwitch, &QCheckBox::toggled, this, &TcpPanel::switchClicked);
}

void TcpPanel::createControls(QWidget* parent)
{
    m_serverSwitch = new QCheckBox(QStringLiteral("TCP server"), parent);
    m_serverSwitch->setObjectName(QStringLiteral("Check5"));
    m_serverSwitch->setGeometry(SwitchGeometry);
    // Controls outside the visible area take no focus: Tab and Space must not reach them.
    m_serverSwitch->setFocusPolicy(Qt::NoFocus);

    m_statusLabel = new QLabel(QStringLiteral("Label10"), parent);
    m_statusLabel->setObjectName(QStringLiteral("Label10"));
    m_statusLabel->setGeometry(StatusGeometry);

    m_lamp = new QFrame(parent);
    m_lamp->setObjectName(QStringLiteral("Shape2"));
    m_lamp->setGeometry(LampGeometry);
    m_lamp->setFrameShape(QFrame::Box);
    m_lamp->setAutoFillBackground(true);
    QPalette lamp = m_lamp->palette();
    lamp.setColor(QPalette::Window, initialLampColour());
    m_lamp->setPalette(lamp);

    m_logBox = new QPlainTextEdit(parent);
    m_logBox->setObjectName(QStringLiteral("Text10"));
    m_logBox->setGeometry(LogBoxGeometry);
    m_logBox->setFocusPolicy(Qt::NoFocus);
    m_logBox->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_logBox->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_logBox->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // An undo history would grow with every entry.
    m_logBox->setUndoRedoEnabled(false);
}

void TcpPanel::setListening(bool on)
{
    m_serverSwitch->setChecked(on);
}

QColor TcpPanel::lampColour() const
{
    return m_lamp->palette().color(QPalette::Window);
}

void TcpPanel::tick()
{
    showStatus(statusForState(static_cast<int>(m_listener->pollState())));
}

void TcpPanel::showStatus(const ConnectionStatus& status)
{
    m_statusLabel->setText(status.text);
    // A status without a lamp colour leaves the lamp as it was.
    if (status.lamp) {
        QPalette lamp = m_lamp->palette();
        lamp.setColor(QPalette::Window, *status.lamp);
        m_lamp->setPalette(lamp);
    }
}

void TcpPanel::switchClicked(bool on)
{
    if (on) {
        m_listener->switchOn();
        // Switching on restarts the status timer that switching off stopped.
        m_statusTimer->start();
    } else {
        m_listener->switchOff();
        m_statusTimer->stop();
    }
}

void TcpPanel::scheduleLogBoxSync()
{
    if (!m_logBoxTimer->isActive())
        m_logBoxTimer->start();
}

void TcpPanel::syncLogBox()
{
    // A direct call cancels a timed sync still pending, which would otherwise run and find nothing
    // new.
    m_logBoxTimer->stop();
    // fresh counts what was appended since the last sync, in the unit logTail takes and
    // m_shownLength adds up; zero or less means the box is current.
    const qint64 fresh = m_listener->appendedCount() - m_shownCount;
    if (fresh <= 0)
        return;
    // When the box's length plus the new part stays within LogCapacity, only the tail is added;
    // otherwise the box could hold more than the log, so it takes the listener's whole text and
    // its length is reset to that text's size.
    if (m_shownLength + fresh <= TcpListener::LogCapacity) {
        // Appending through a cursor of its own leaves the box's view where it is, which keeps
        // the cost to the new text.
        QTextCursor end(m_logBox->document());
        end.movePosition(QTextCursor::End);
        end.insertText(m_listener->logTail(fresh));
        m_shownLength += fresh;
    } else {
        const QString log = m_listener->logText();
        m_logBox->setPlainText(log);
        m_shownLength = log.size();
    }
    // The count is read from the listener again, so the next sync measures from the state just
    // shown.
    m_shownCount = m_listener->appendedCount();
}

} // namespace tavrik
