/*
 * Remembers the main window's view between runs in a per-user INI store and keeps the File menu's
 * "Open Recent" list. The constructor inserts that menu, reads the stored recent paths and watches
 * the window, so that its Close event calls save. restoreWindow brings back geometry, bars, chosen
 * and compared fields, tab and start folders. restoreChartView applies axis and range only once
 * the chart holds rows. Every read goes through a checking helper that yields nothing for missing,
 * malformed or out-of-range text, so a damaged entry leaves the default in place. Each call opens
 * its own QSettings.
 */
#include "ViewMemory.h"

#include "ArchiveCommands.h"
#include "FieldChart.h"
#include "LoadCommands.h"
#include "MainWindow.h"
#include "TabContainer.h"
#include "archive/Archive.h"
#include "decode/FieldTable.h"
#include "ui/WindowSession.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMenu>
#include <QRadioButton>
#include <QScreen>
#include <QSettings>

#include <cmath>
#include <memory>
#include <optional>

namespace tavrik {

namespace {

// The smallest window worth bringing back; anything smaller is a damaged store.
constexpr int SmallestWidth = 320;
constexpr int SmallestHeight = 240;

// An INI file per user is plain text, so every reader below parses text and rejects what it cannot
// use.
std::unique_ptr<QSettings> openStore()
{
    return std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("tavrik-decoder"),
                                       QStringLiteral("view"));
}

// The integer under key when it is one and lies in [low, high].
std::optional<int> intIn(const QSettings& store, const QString& key, int low, int high)
{
    bool ok = false;
    // Going through toString accepts the text form the file holds: "1024" gives 1024, "12px" fails
    // and gives nothing.
    const int value = store.value(key).toString().toInt(&ok);
    if (!ok || value < low || value > high)
        return std::nullopt;
    return value;
}

// The finite number under key.
std::optional<double> numberAt(const QSettings& store, const QString& key)
{
    bool ok = false;
    const double value = store.value(key).toString().toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

std::optional<bool> flagAt(const QSettings& store, const QString& key)
{
    // Only the exact words save writes count; "1" or "yes" gives nothing.
    const QString text = store.value(key).toString();
    if (text == QLatin1String("true"))
        return true;
    if (text == QLatin1String("false"))
        return false;
    return std::nullopt;
}

// The folder under key while it exists.
QString folderAt(const QSettings& store, const QString& key)
{
    const QString folder = store.value(key).toString();
    // An empty value or a folder that no longer exists gives an empty string.
    return !folder.isEmpty() && QFileInfo(folder).isDir() ? folder : QString();
}

// The size and place when the window fits on the screens there and its title bar is on one.
std::optional<QRect> windowPlace(const QSettings& store)
{
    // With no primary screen the desktop rect is empty, so each range shrinks to its minimum: only
    // a width of exactly 320 and a height of exactly 240 pass.
    const QRect desktop =
        QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->virtualGeometry() : QRect();
    const auto width =
        intIn(store, QStringLiteral("window/width"), SmallestWidth, std::max(SmallestWidth, desktop.width()));
    const auto height =
        intIn(store, QStringLiteral("window/height"), SmallestHeight, std::max(SmallestHeight, desktop.height()));
    // These bounds only reject absurd numbers; the screen test below decides whether the place is
    // usable.
    const auto x = intIn(store, QStringLiteral("window/x"), -100000, 100000);
    const auto y = intIn(store, QStringLiteral("window/y"), -100000, 100000);
    if (!width || !height || !x || !y)
        return std::nullopt;
    const QRect place(*x, *y, *width, *height);
    // The point 8 pixels below the top edge, at the centre, stands for the title bar; when no
    // screen contains it, the stored place is dropped and the window keeps its default geometry.
    if (QGuiApplication::screenAt(QPoint(place.center().x(), place.top() + 8)) == nullptr)
        return std::nullopt;
    return place;
}

} // namespace

ViewMemory::ViewMemory(MainWindow& window, WindowSession& session, LoadCommands& loads, ArchiveCommands& archive)
    : QObject(&window), m_window(window), m_session(session), m_loads(loads), m_archive(archive)
{
    // File › "Open Recent", after "Open Archive…".
    QMenu* file = window.findChild<QMenu*>(QStringLiteral("MnuFile"));
    m_recentMenu = new QMenu(QStringLiteral("Open &Recent"), &window);
    m_recentMenu->setObjectName(QStringLiteral("MnuOpenRecent"));
    if (file) {
        const QList<QAction*> actions = file->actions();
        // indexOf gives -1 when the action is absent, so after is 0 and the menu goes first; an
        // index past the end makes value return nullptr, and insertMenu then appends.
        const qsizetype after = actions.indexOf(window.openArchiveAction()) + 1;
        file->insertMenu(actions.value(after), m_recentMenu);
    }
    // The menu is rebuilt each time it opens, so paths loaded since the last fill show up.
    connect(m_recentMenu, &QMenu::aboutToShow, this, &ViewMemory::fillRecentMenu);
    // The filter only looks for the window's Close event; see eventFilter.
    window.installEventFilter(this);
    const std::unique_ptr<QSettings> store = openStore();
    // Relative paths, duplicates and anything beyond MaximumRecentFiles entries are dropped,
    // keeping the stored order.
    for (const QString& path : store->value(QStringLiteral("recent/files")).toStringList())
        if (QFileInfo(path).isAbsolute() && m_storedRecent.size() < MaximumRecentFiles &&
            !m_storedRecent.contains(path))
            m_storedRecent << path;
    fillRecentMenu();
}

void ViewMemory::restoreWindow()
{
    const std::unique_ptr<QSettings> store = openStore();
    if (const std::optional<QRect> place = windowPlace(*store)) {
        m_window.setGeometry(*place);
    }
    if (const auto bars = flagAt(*store, QStringLiteral("view/bars")))
        m_window.barCheck()->setChecked(*bars);
    // Field 0 is outside the accepted range, so only 1 to FieldCount - 1 is restored; the option
    // button and the window's selection are both set.
    if (const auto field = intIn(*store, QStringLiteral("view/field"), 1, FieldCount - 1)) {
        m_window.optionButton(*field)->setChecked(true);
        m_window.selectField(*field);
    }
    // Space-separated numbers as save writes them; an empty entry splits into one empty part,
    // which toInt rejects.
    for (const QString& text : store->value(QStringLiteral("view/compared")).toString().split(QLatin1Char(' '))) {
        bool ok = false;
        const int field = text.toInt(&ok);
        if (ok && field > 0 && field < FieldCount && !m_window.comparedFields().contains(field))
            m_window.compareField(field);
    }
    // With no tabs the range is [0, -1] and nothing passes.
    if (const auto tab = intIn(*store, QStringLiteral("view/tab"), 0, m_window.tabs()->count() - 1))
        m_window.tabs()->setCurrentIndex(*tab);
    // An empty folder is passed when the stored one is missing or gone.
    m_loads.setStartFolder(folderAt(*store, QStringLiteral("folders/recordings")));
    m_archive.setStartFolder(folderAt(*store, QStringLiteral("folders/archives")));
}

void ViewMemory::restoreChartView()
{
    const std::unique_ptr<QSettings> store = openStore();
    FieldChart* chart = m_window.chart();
    const QString axis = store->value(QStringLiteral("view/axis")).toString();
    // Without rows there is nothing to check a stored range against, so neither axis nor range is
    // applied.
    if (chart->rowCount() == 0 || (axis != QLatin1String("time") && axis != QLatin1String("record")))
        return;
    chart->setAxis(axis == QLatin1String("time") ? FieldChart::Axis::Time : FieldChart::Axis::Record);
    const auto from = numberAt(*store, QStringLiteral("view/from"));
    const auto to = numberAt(*store, QStringLiteral("view/to"));
    // whole is the chart's full key range, read after setAxis. For example, with whole = [100,
    // 200] a stored 150 to 300 is kept, 250 to 300 is dropped, and a range with from >= to is
    // always dropped.
    const RowRange whole = chart->keySpace().whole;
    // A range that shows none of the rows loaded now is of another mission or damaged.
    if (from && to && *from<*to&& * to> whole.lower && *from < whole.upper)
        chart->setView({*from, *to});
    // Bars or line as on the axis they were left on.
    if (const auto bars = flagAt(*store, QStringLiteral("view/bars")))
        m_window.barCheck()->setChecked(*bars);
}

void ViewMemory::save()
{
    const std::unique_ptr<QSettings> store = openStore();
    const QRect place = m_window.geometry();
    store->setValue(QStringLiteral("window/width"), place.width());
    store->setValue(QStringLiteral("window/height"), place.height());
    store->setValue(QStringLiteral("window/x"), place.x());
    store->setValue(QStringLiteral("window/y"), place.y());
    const ViewState& view = m_window.view();
    // A charted field (> 0) is stored in place of the selected one; restoreWindow reads it back
    // into both the option button and the selection.
    store->setValue(QStringLiteral("view/field"), view.chartedField > 0 ? view.chartedField : view.selectedField);
    QStringList compared;
    for (int field : view.comparedFields)
        compared << QString::number(field);
    store->setValue(QStringLiteral("view/compared"), compared.join(QLatin1Char(' ')));
    const FieldChart* chart = m_window.chart();
    store->setValue(QStringLiteral("view/axis"),
                    chart->axis() == FieldChart::Axis::Time ? QStringLiteral("time") : QStringLiteral("record"));
    // Seventeen significant digits let the double read back unchanged through numberAt.
    store->setValue(QStringLiteral("view/from"), QString::number(chart->view().lower, 'g', 17));
    store->setValue(QStringLiteral("view/to"), QString::number(chart->view().upper, 'g', 17));
    // The literal words are the only ones flagAt accepts.
    store->setValue(QStringLiteral("view/bars"), m_window.barCheck()->isChecked() ? "true" : "false");
    store->setValue(QStringLiteral("view/tab"), m_window.tabs()->currentIndex());
    // Each loaded path sets the folder of its kind, so with several of one kind the last in
    // loadedPaths wins.
    for (const QString& path : m_session.loadedPaths) {
        const QString folder = QFileInfo(path).absolutePath();
        store->setValue(Archive::looksLikeDatabase(path) ? QStringLiteral("folders/archives")
                                                         : QStringLiteral("folders/recordings"),
                        folder);
    }
    store->setValue(QStringLiteral("recent/files"), recentFiles());
    store->sync();
}

QStringList ViewMemory::recentFiles() const
{
    QStringList recent;
    // Loaded paths come newest first, then stored ones fill the rest, without duplicates. For
    // example, loaded [a, b] and stored [b, c] give [b, a, c], cut to MaximumRecentFiles.
    for (auto path = m_session.loadedPaths.crbegin(); path != m_session.loadedPaths.crend(); ++path)
        if (!recent.contains(*path))
            recent << *path;
    for (const QString& path : m_storedRecent)
        if (!recent.contains(path))
            recent << path;
    return recent.mid(0, MaximumRecentFiles);
}

void ViewMemory::fillRecentMenu()
{
    m_recentMenu->clear();
    const QStringList recent = recentFiles();
    for (qsizetype i = 0; i < recent.size(); ++i) {
        const QString& path = recent[i];
        // "&1 mission.sqlite", the whole path in the tooltip and the status tip.
        QAction* action = m_recentMenu->addAction(
            QStringLiteral("&%1 %2").arg(i + 1).arg(QFileInfo(path).fileName().replace(QLatin1Char('&'), "&&")));
        action->setToolTip(QDir::toNativeSeparators(path));
        action->setStatusTip(QDir::toNativeSeparators(path));
        // path is captured by value, so each action keeps its own path after the list is rebuilt.
        connect(action, &QAction::triggered, this, [this, path] { openRecent(path); });
    }
    m_recentMenu->setEnabled(!recent.isEmpty());
}

void ViewMemory::openRecent(const QString& path)
{
    // A file that has gone is removed from the stored list and the menu is refilled instead of
    // loading it.
    if (!QFileInfo(path).isFile()) {
        m_storedRecent.removeAll(path);
        m_window.setStatus(path + QStringLiteral(" is no longer there"));
        fillRecentMenu();
        return;
    }
    m_loads.loadFiles({path});
}

bool ViewMemory::eventFilter(QObject* watched, QEvent* event)
{
    // Saves on every Close event the window receives, before the window handles it, so even a
    // close the window then ignores is saved; the event goes on unchanged.
    if (watched == &m_window && event->type() == QEvent::Close)
        save();
    return QObject::eventFilter(watched, event);
}

} // namespace tavrik
