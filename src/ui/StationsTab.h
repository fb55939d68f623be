#pragma once

#include "mission/ArchiveStations.h"

#include <QColor>
#include <QWidget>

class QTableWidget;

namespace tavrik {

// The "Stations" tab: a table of the stations of the open archive, one a row, sortable by any
// column. A clock further off the other stations' than the tolerance is marked in its cell by the
// word "flagged" and by colour. Choosing a row tells its station's archive id (stationChosen).
class StationsTab : public QWidget
{
    Q_OBJECT
public:
    // The colours of a flagged clock's cell: dark red on pale rose, well over 4.5:1.
    static constexpr QColor FlaggedText{140, 0, 0};
    static constexpr QColor FlaggedBack{255, 228, 225};

    explicit StationsTab(QWidget* parent = nullptr);

    // Shows the report's stations in place of those shown.
    void setReport(const StationReport& report);
    QTableWidget* table() const { return m_table; }
    // The archive id of the station on table row row, or -1.
    int stationOfRow(int row) const;
    // "+120.0", "-0.4" or "" (no offset): the text of a clock offset in seconds.
    static QString offsetText(const std::optional<double>& seconds);

signals:
    void stationChosen(int station);

private:
    QTableWidget* m_table = nullptr;
};

} // namespace tavrik
