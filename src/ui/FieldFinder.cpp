#include "FieldFinder.h"

#include "MainWindow.h"
#include "TabContainer.h"
#include "decode/FieldTable.h"
#include "decode/FieldText.h"
#include "output/InfluxExport.h"

#include <QAbstractItemView>
#include <QAction>
#include <QCompleter>
#include <QKeyEvent>
#include <QRadioButton>
#include <QStringListModel>
#include <QTimer>

namespace tavrik {

namespace {

constexpr int FinderWidth = 320;

// "Batt Voltage (V) · batt_voltage" for every field with a row in the panels.
QStringList fieldLines()
{
    QStringList lines;
    for (int i = 1; i < FieldCount; ++i)
        lines << fieldChartCaption(i) + QStringLiteral(" \u00b7 ") + QString::fromLatin1(influxFieldKeys()[size_t(i)]);
    return lines;
}

} // namespace

FieldFinder::FieldFinder(MainWindow& window) : QLineEdit(window.clientArea()), m_window(window)
{
    setObjectName(QStringLiteral("FieldFinder"));
    setPlaceholderText(QStringLiteral("Find a field: part of its caption or key"));
    setAccessibleName(QStringLiteral("Find field"));
    setClearButtonEnabled(true);
    hide();
    m_completer = new QCompleter(new QStringListModel(fieldLines(), this), this);
    m_completer->setCaseSensitivity(Qt::CaseInsensitive);
    m_completer->setFilterMode(Qt::MatchContains);
    m_completer->setMaxVisibleItems(12);
    setCompleter(m_completer);
    connect(m_completer, qOverload<const QString&>(&QCompleter::activated), this,
            [this](const QString& line) { choose(line); });

    m_find = new QAction(QStringLiteral("Find Field\u2026"), &window);
    m_find->setObjectName(QStringLiteral("MnuFindField"));
    m_find->setShortcut(QKeySequence::Find);
    window.addAction(m_find);
    connect(m_find, &QAction::triggered, this, &FieldFinder::open);
}

void FieldFinder::open()
{
    // Over the top right of the panels, below the menu.
    const QRect panels = m_window.tabs()->geometry();
    const int width = std::min(FinderWidth, m_window.clientArea()->width() - 16);
    setGeometry(m_window.clientArea()->width() - width - 8, std::max(0, panels.top()), width, sizeHint().height());
    clear();
    show();
    raise();
    setFocus(Qt::ShortcutFocusReason);
}

bool FieldFinder::choose(const QString& line)
{
    const QStringList lines = fieldLines();
    qsizetype index = lines.indexOf(line);
    if (index < 0) {
        // A typed text: the first field whose line holds it.
        for (qsizetype i = 0; i < lines.size() && index < 0 && !line.trimmed().isEmpty(); ++i)
            if (lines[i].contains(line.trimmed(), Qt::CaseInsensitive))
                index = i;
    }
    if (index < 0)
        return false;
    const int field = int(index) + 1;
    hide();
    // Shown on its tab: the first holds OBC, COM and EPS, the second the others.
    const Panel panel = FieldTable[size_t(field)].panel;
    m_window.tabs()->setCurrentIndex(panel == Panel::Obc || panel == Panel::Com || panel == Panel::Eps ? 0 : 1);
    QRadioButton* button = m_window.optionButton(field);
    if (button->isChecked())
        m_window.selectField(field);
    else
        button->setChecked(true);
    button->setFocus(Qt::OtherFocusReason);
    return true;
}

void FieldFinder::keyPressEvent(QKeyEvent* event)
{
    // While the list of matches is open, its keys are the list's.
    if (m_completer->popup()->isVisible())
        return QLineEdit::keyPressEvent(event);
    if (event->key() == Qt::Key_Escape) {
        hide();
        return;
    }
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        m_completer->setCompletionPrefix(text());
        choose(m_completer->completionCount() > 0 ? m_completer->currentCompletion() : text());
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void FieldFinder::focusOutEvent(QFocusEvent* event)
{
    QLineEdit::focusOutEvent(event);
    // The list of matches takes the focus while it is open; anything else closes the finder.
    QTimer::singleShot(0, this, [this] {
        if (!hasFocus() && !m_completer->popup()->isVisible())
            hide();
    });
}

} // namespace tavrik
