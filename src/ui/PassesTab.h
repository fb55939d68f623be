#pragma once

#include "chart/PassLines.h"

#include <QWidget>

#include <vector>

class QLabel;
class QPushButton;
class QTableWidget;

namespace tavrik {

class LocaleFormat;

// The "Passes" tab: a table of every pass, one PassLine a line. Enter or a double-click on a line asks for that pass
// (passChosen); "Export CSV…" asks for the table as a file (exportRequested). Beside it a line
// tells when the current pass's missing beacons were due, as the tooltip of its Missing cell does.
class PassesTab : public QWidget
{
    Q_OBJECT
public:
    explicit PassesTab(QWidget* parent = nullptr);

    // Shows lines in place of those from firstLine on; the lines before it stay as they are.
    void setLines(std::vector<PassLine> lines, int fieldIndex, const LocaleFormat& format, size_t firstLine = 0);
    const std::vector<PassLine>& lines() const { return m_lines; }

    QTableWidget* table() const { return m_table; }
    QLabel* missingLine() const { return m_missingLine; }

signals:
    void passChosen(int index);
    void exportRequested();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showMissing(int line);

    QTableWidget* m_table = nullptr;
    QLabel* m_missingLine = nullptr;
    QPushButton* m_export = nullptr;
    std::vector<PassLine> m_lines;
};

} // namespace tavrik
