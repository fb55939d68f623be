#pragma once

#include "FieldSeries.h"

#include <qcustomplot.h>

namespace tavrik {

// The chart MSChart1 under the tabs: one field over all loaded records as a bar chart or a line
// chart, one row per record, with time-of-day labels along the category axis. Every draw replaces
// the whole chart. A bar chart with more rows than the plot has pixel columns shows, for each
// column, the range its rows span: the part all of them cover in the bar colour, the rest lighter.
class FieldChart : public QCustomPlot
{
    Q_OBJECT
public:
    enum class Style { Bar, Line };

    explicit FieldChart(QWidget* parent = nullptr);

    // Draws series in style and repaints.
    void draw(FieldSeries series, Style style);

    Style style() const { return m_style; }
    int rowCount() const { return static_cast<int>(m_series.values.size()); }
    // 0 while the category axis divides itself, else the label and tick spacing in rows.
    int labelSpacing() const { return m_series.labelSpacing; }
    // The rows with a label and their labels, as the category axis shows them.
    const QVector<double>& tickRows() const { return m_series.tickRows; }
    const QVector<QString>& tickLabels() const { return m_series.tickLabels; }
    // True when the bars are drawn as pixel columns of ranges.
    bool showsColumnSpread() const { return m_spreadShown; }

private:
    void fitToColumns();
    void setBarData(int columns);

    FieldSeries m_series;
    Style m_style = Style::Bar;
    QCPGraph* m_line = nullptr;
    QCPBars* m_bars = nullptr;
    QCPGraph* m_spreadOuter = nullptr;
    QCPGraph* m_spreadCommon = nullptr;
    QSharedPointer<QCPAxisTickerText> m_ticker;
    int m_fittedColumns = -1; // columns the bar data was last made for; -1 after a new draw
    bool m_spreadShown = false;
};

} // namespace tavrik
