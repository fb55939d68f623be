#pragma once

#include "chart/BeaconRows.h"
#include "chart/FieldSeries.h"
#include "chart/RowAxis.h"

#include <qcustomplot.h>

#include <functional>
#include <optional>

class QRubberBand;

namespace tavrik {

class Limits;
class LocaleFormat;

// The chart MSChart1 under the tabs: one field over all loaded records as a bar chart or a line
// chart, one row per record, with time-of-day labels along the category axis and the UTC date
// range of the rows in view under them. A bar chart with more rows than the plot has pixel columns
// shows, for each column, the range its rows span: the part all of them cover in the bar colour,
// the rest lighter. Up to three more fields can be compared as lines in their own colours, with a
// legend and, for another unit, a right-hand axis. Limits of the first field show as bands.
//
// The operator explores it with the mouse: the wheel zooms the rows around the pointer, dragging
// pans, a right-button (or Shift) drag zooms to a range, a double-click or Home shows the whole load
// again without changing the record; hovering shows a crosshair and a readout, a click picks a
// record (rowClicked), and the right button without a drag opens a menu to save the chart or copy
// the values in view. By keyboard, the chart is a stop of the Tab key: + and - zoom around the
// shown record (or the middle), the Left and Right keys pan, Home shows the whole load, and the
// Menu key or Shift+F10 opens the menu.
//
// On the time axis the rows stand at their beacon times (UTC) instead: a gap longer than the gap
// threshold is drawn as a gap, bars and lines are reduced to a minimum-to-maximum column per pixel,
// and the menu's "Show" offers quick ranges. The menu switches between the two axes.
class FieldChart : public QCustomPlot
{
    Q_OBJECT
public:
    enum class Style { Bar, Line };
    enum class Axis { Record, Time };
    enum class QuickRange { LastPass, LastDay, LastWeek, All };
    // Asks for a custom range of the time axis, starting from the view; nothing when cancelled.
    using RangePrompt = std::function<std::optional<RowRange>(const RowRange& current)>;
    // The layer of the marker, the crosshair and the readout, replotted alone as the pointer moves.
    static inline const QString OverlayLayer = QStringLiteral("overlay");
    static constexpr int MaximumFields = 4;

    explicit FieldChart(QWidget* parent = nullptr);

    // Where row times, value texts and limits come from. Both must outlive the chart.
    void setSource(const BeaconRows& rows, const LocaleFormat& format);
    void setLimits(const Limits* limits);

    // Draws the fields (the first as style, the others as lines; at most MaximumFields) and
    // repaints. The view stays while the row count stays, else it shows the whole load; on the
    // time axis, a range zoomed into stays as rows are added, moving along with the newest row
    // when it shows that, or growing with the newest pass when it shows that pass from its start.
    void draw(QVector<FieldSeries> fields, Style style);
    void draw(FieldSeries series, Style style) { draw(QVector<FieldSeries>{std::move(series)}, style); }

    Style style() const { return m_style; }
    int rowCount() const { return m_rowCount; }
    // Lets go of the values drawn last, so that the caller's own copy of them can grow in place
    // rather than be copied; draw() must follow before anything else.
    void releaseValues();
    // The charted field indexes, the first one first.
    QVector<int> fieldIndexes() const;

    // The rows in view, as keys; setView clamps.
    RowRange view() const { return m_view; }
    void setView(const RowRange& view);
    void showWholeLoad();

    // Draws against record numbers or UTC beacon times; a change shows the whole load.
    void setAxis(Axis axis);
    Axis axis() const { return m_axis; }
    // Beacons further apart than this many seconds stand in different passes: no line or bar
    // crosses the gap on the time axis.
    void setGapSeconds(double seconds);
    double gapSeconds() const { return m_gapSeconds; }
    // Where row stands on the current axis: its number, or its beacon time.
    double rowKey(int row) const;
    // The rows in view.
    RowSpan shownRows() const;
    // Shows a quick range of the time axis (switching to it), counted back from the newest beacon.
    void showQuickRange(QuickRange range);
    // Asks for a custom from-to range and shows it on the time axis.
    void showCustomRange();
    void setRangePrompt(RangePrompt prompt) { m_rangePrompt = std::move(prompt); }
    // The menu's "Record Axis" and "Time Axis" (one is checked) and its "Show" quick ranges.
    QAction* recordAxisAction() const { return m_recordAxis; }
    QAction* timeAxisAction() const { return m_timeAxis; }
    QMenu* rangeMenu() const { return m_rangeMenu; }
    // The line of the first field as drawn (keys and values; NaN breaks it), and the columns or
    // bars of a bar chart (keys), for tests and pictures.
    QVector<QPointF> drawnLine() const;
    QVector<double> drawnBarKeys() const;

    // 0 while every row in view has a label, else the label and tick spacing in rows.
    int labelSpacing() const { return m_ticks.spacing; }
    // The rows in view with a label and their labels, as the category axis shows them.
    const QVector<double>& tickRows() const { return m_ticks.rows; }
    const QVector<QString>& tickLabels() const { return m_ticks.labels; }
    // The category axis' caption: the date range in view.
    QString rowAxisCaption() const { return xAxis->label(); }
    // True when the bars are drawn as pixel columns of ranges.
    bool showsColumnSpread() const { return m_spreadShown; }
    // True when a right-hand axis shows fields of another unit.
    bool hasRightAxis() const { return yAxis2->visible(); }
    // The value axis of the charted field at position i (0 the first field). Each unit has an axis
    // of its own: the first unit the left one, the second the right one, a third and a fourth a
    // second axis left and right. With more than one axis each is titled with its unit.
    QCPAxis* valueAxisOf(int i) const;
    // What the empty chart says, while it has no rows; else an empty text.
    QString emptyHint() const;
    // The legend's entries; empty with one field.
    QStringList legendTexts() const;

    // Marks record row with a thin vertical line; 0 or a row outside the chart hides it.
    void markRow(int row);
    int markedRow() const { return m_markedRow; }

    // The hover readout as it shows, or an empty text while it is hidden.
    QString readout() const;

    // The chart as it shows, without the hover readout, at its width and with a title above it:
    // the charted fields' captions and units, their rows and UTC time range. Every value axis is
    // titled with its fields' captions and unit, the row axis as beacon time.
    QByteArray pngBytes();
    QByteArray svgBytes();
    // The values of the rows in view as a tab-separated table.
    QString valuesText() const;

    // The context menu's commands: "Save Chart as PNG…" and "Save Chart as SVG…" (left to the
    // program, which picks the file) and "Copy Values" (puts valuesText on the clipboard).
    QAction* savePngAction() const { return m_savePng; }
    QAction* saveSvgAction() const { return m_saveSvg; }
    QAction* copyValuesAction() const { return m_copyValues; }
    QMenu* contextMenu() const { return m_menu; }

signals:
    // A click picked record row.
    void rowClicked(int row);
    // The axis changed, by the menu or by the program.
    void axisChanged(tavrik::FieldChart::Axis axis);

protected:
    bool event(QEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    enum class Drag { None, Click, Pan, PendingBand, Band };
    static inline const QString BandLayer = QStringLiteral("bands");

    void buildOverlay();
    void buildTimeMenu();
    KeySpace keySpace() const;
    int rowAtKey(double key) const;
    RowSpan rowsAtKey(double key) const;
    void applyTimeTicks();
    void fitTimeData(int columns);
    void buildEmptyHint();
    // For every charted field, the index into m_valueAxes of its unit's axis.
    QVector<int> unitAxes(const QVector<int>& fields) const;
    // Pens and brushes: compared lines over bars are drawn wider, the bars under them lighter.
    void applySeriesLook();
    // With several value axes each carries its unit; while exporting, every axis its full title.
    void applyAxisTitles(bool several);
    // Puts the title of a saved picture above the plot and full axis titles on; returns the height
    // the title adds. removeExportTitles takes them off again.
    int addExportTitles();
    void removeExportTitles();
    // Adds a title row above the plot and returns its height.
    int addTitleRow(const QString& text, const QFont& font);
    QString rangeTitle() const;
    void applyView();
    void applyTicks();
    void applyValueAxes(const RowSpan& shown);
    void applyLimitBands();
    void applyLegend();
    void fitToColumns();
    void setBarData(int columns);
    void placeMarker(int row);
    void showReadout(const QPointF& pos);
    void hideReadout();
    void setHoverVisible(bool visible);
    double keyAt(double x) const { return xAxis->pixelToCoord(x); }
    bool inPlot(const QPointF& pos) const { return axisRect()->rect().contains(pos.toPoint()); }
    void zoomByKey(double factor);
    void openMenuByKey();

    std::optional<BeaconRows> m_store;
    const LocaleFormat* m_format = nullptr;
    const Limits* m_limits = nullptr;
    QVector<FieldSeries> m_fields;
    int m_rowCount = 0; // of the fields drawn last
    Style m_style = Style::Bar;
    RowRange m_view = wholeRange(0);
    AxisTicks m_ticks;
    Axis m_axis = Axis::Record;
    double m_gapSeconds = 600;
    QVector<double> m_times; // the rows' beacon times on the time axis
    RowColumn m_timeColumn;  // m_times as read, kept to be extended while an archive grows
    RangePrompt m_rangePrompt;

    QCPGraph* m_line = nullptr;
    QCPBars* m_bars = nullptr;
    QCPGraph* m_spreadOuter = nullptr;
    QCPGraph* m_spreadCommon = nullptr;
    QVector<QCPGraph*> m_compared;
    QVector<QCPItemRect*> m_bands;
    QVector<QCPAxis*> m_valueAxes; // left, right, second left, second right
    QCPItemText* m_emptyHint = nullptr;
    bool m_exporting = false;
    QVector<QCPTextElement*> m_exportTitles;
    QString m_rowAxisLabel; // the row axis' caption while the export titles are on
    QSharedPointer<QCPAxisTickerText> m_ticker;
    int m_fittedColumns = -1; // columns the bar data was last made for; -1 after a change of view
    bool m_spreadShown = false;

    QCPItemStraightLine* m_marker = nullptr;
    QCPItemStraightLine* m_crossKey = nullptr;
    QCPItemStraightLine* m_crossValue = nullptr;
    QCPItemText* m_readout = nullptr;
    int m_markedRow = 0;

    Drag m_drag = Drag::None;
    QPointF m_pressPos;
    RowRange m_pressView;
    int m_markedAtPress = 0; // the record shown before a click, shown again by a double-click
    QRubberBand* m_rubberBand = nullptr;

    QMenu* m_menu = nullptr;
    QAction* m_savePng = nullptr;
    QAction* m_saveSvg = nullptr;
    QAction* m_copyValues = nullptr;
    QAction* m_recordAxis = nullptr;
    QAction* m_timeAxis = nullptr;
    QMenu* m_rangeMenu = nullptr;
};

} // namespace tavrik
