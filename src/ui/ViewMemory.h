#pragma once

#include <QObject>
#include <QStringList>

class QMenu;

namespace tavrik {

class ArchiveCommands;
class LoadCommands;
class MainWindow;
struct WindowSession;

// The view as the operator left it, kept for the next start in the user's settings store
// (QSettings, never conf.ini): the window's size and place, the charted and compared fields, the
// chart's axis, range and bar or line, the tab, the last folders of recordings and archives, and
// the recent files that File › "Open Recent" offers. Written when the window closes; read at start.
// The store is QSettings(QSettings::IniFormat, QSettings::UserScope, "tavrik-decoder", "view").
// The store is not trusted: a value of the wrong kind, a size that fits no screen, a place off every
// screen, a field index or a time out of range is passed over, and the default stands.
class ViewMemory : public QObject
{
    Q_OBJECT
public:
    static constexpr int MaximumRecentFiles = 8;

    ViewMemory(MainWindow& window, WindowSession& session, LoadCommands& loads, ArchiveCommands& archive);

    // Brings back the window's size and place, fields, bar or line, tab and folders.
    void restoreWindow();
    // Brings back the chart's axis and range, over what is loaded now; a range that shows none of
    // it is passed over.
    void restoreChartView();
    // Writes the view as it is now.
    void save();

    // The recent files, newest first, those of this run included.
    QStringList recentFiles() const;
    QMenu* recentMenu() const { return m_recentMenu; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void fillRecentMenu();
    void openRecent(const QString& path);

    MainWindow& m_window;
    WindowSession& m_session;
    LoadCommands& m_loads;
    ArchiveCommands& m_archive;
    QMenu* m_recentMenu = nullptr;
    QStringList m_storedRecent;
};

} // namespace tavrik
