#pragma once

#include "BeaconRows.h"
#include "archive/Passes.h"

#include <QString>
#include <QStringList>
#include <QWidget>

#include <vector>

class QPushButton;
class QTableWidget;

namespace tavrik {

class Archive;
class LocaleFormat;

// One line of the pass list.
struct PassLine
{
    Pass pass;
    qint64 start = 0; // beacon times of its first and last beacon, seconds since 1970
    qint64 end = 0;
    QStringList stations; // names of the stations that heard its beacons, first heard first
    int missing = 0;      // beacons missing, estimated from the median spacing
    double minimum = 0;   // the charted field's smallest and largest value (NaN without any)
    double maximum = 0;
};

// The lines of passes[firstPass..] over rows (times and a field's values at index row - 1), with
// the stations named by archive (none without one) and the range of the field's values.
std::vector<PassLine> passLines(const BeaconRows& rows, const QVector<double>& times, const QVector<double>& values,
                                const std::vector<Pass>& passes, const Archive* archive, size_t firstPass = 0);

// The pass list as CSV: UTF-8, cells ended by ";", lines by CR LF; a heading, then one line per
// pass: start and end (yyyy-MM-dd HH:mm:ss, UTC), duration (H:MM:SS), beacons, stations, missing,
// and the field's minimum and maximum in the number text of the value boxes.
QByteArray passesCsvText(const std::vector<PassLine>& lines, int fieldIndex, const LocaleFormat& format);

// A pass's duration as H:MM:SS.
QString durationText(qint64 seconds);

// The "Passes" tab: a table of every pass. Enter or a double-click on a line asks for that pass
// (passChosen); "Export CSV…" asks for the table as a file (exportRequested).
class PassesTab : public QWidget
{
    Q_OBJECT
public:
    explicit PassesTab(QWidget* parent = nullptr);

    // Shows lines in place of those from firstLine on; the lines before it stay as they are.
    void setLines(std::vector<PassLine> lines, int fieldIndex, const LocaleFormat& format, size_t firstLine = 0);
    const std::vector<PassLine>& lines() const { return m_lines; }

    QTableWidget* table() const { return m_table; }
    QPushButton* exportButton() const { return m_export; }

signals:
    void passChosen(int index);
    void exportRequested();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QTableWidget* m_table = nullptr;
    QPushButton* m_export = nullptr;
    std::vector<PassLine> m_lines;
};

} // namespace tavrik
