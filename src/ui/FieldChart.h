#pragma once

#include "chart/BeaconRows.h"
#include "chart/FieldSeries.h"
#include "chart/RowAxis.h"
#include "chart/TimeAxis.h"

#include <qcustomplot.h>

#include <memory>
#include <optional>
#include <vector>

namespace tavrik {

class ChartInput;
class ChartMenu;
class ChartOverlay;
struct EventMark;
struct ColumnSpread;
class Limits;
class LocaleFormat;

// The chart under the tabs: one field over all loaded records as a bar chart or a line
// chart, one row per record, with time-of-day labels along the category axis and the UTC date
// range of the rows in view under them. A bar chart with more rows than the plot has pixel columns
// shows, for each column, the range its rows span: the part all of them cover in the bar colour,
// the rest lighter. Up to three more fields can be compared as lines in their own colours, with a
// legend and, for another unit, a right-hand axis. Limits of the first field show as bands.
//
// The operator explores it with the mouse and the keys (ChartInput): zooming, panning, picking a
// record (rowClicked) and a readout of the rows under the pointer (ChartOverlay); the chart is a stop
// of the Tab key. Its menu (ChartMenu) saves it as a picture (ChartPicture) or copies the values in
// view. This class draws: the series, the axes and their labels, the limit bands and the legend.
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
    using QuickRange = ::tavrik::QuickRange;
    // The layer of the marker, the crosshair and the readout, replotted alone as the pointer moves.
    static inline const QString OverlayLayer = QStringLiteral("overlay");
    static constexpr int MaximumFields = 4;

    explicit FieldChart(QWidget* parent = nullptr);
    ~FieldChart() override;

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
    // The keys a view may show on the current axis.
    KeySpace keySpace() const;
    // view itself, or, where it shows no beacon on the time axis (a zoom into the gap between
    // passes), the same span moved to centre on the beacon nearest to its middle.
    RowRange onData(const RowRange& view) const;

    // Draws against record numbers or UTC beacon times; a change shows the whole load.
    void setAxis(Axis axis);
    Axis axis() const { return m_axis; }
    // Beacons further apart than this many seconds stand in different passes: no line or bar
    // crosses the gap on the time axis.
    void setGapSeconds(double seconds);
    double gapSeconds() const { return m_gapSeconds; }
    // Where row stands on the current axis: its number, or its beacon time.
    double rowKey(int row) const;
    // The key at x pixels from the chart's left edge.
    double keyAt(double x) const { return xAxis->pixelToCoord(x); }
    // True when pos lies on the plot, inside the axes.
    bool inPlot(const QPointF& pos) const { return axisRect()->rect().contains(pos.toPoint()); }
    // The row in view nearest to key; 0 without rows in view.
    int rowAtKey(double key) const;
    // The rows in view.
    RowSpan shownRows() const;
    // The UTC date range of rows, as the key axis' caption writes it; empty without rows.
    QString rangeCaption(const RowSpan& rows) const;
    // Shows a quick range of the time axis (switching to it), counted back from the newest beacon.
    void showQuickRange(QuickRange range);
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
    // True while the marker shows.
    bool markerShown() const;

    // What happened (reboots, latch-ups, silences), drawn on the time axis as thin vertical marks
    // (a silence as a shaded span) while switched on in the menu ("Show Events"); the readout
    // names the marks under the pointer.
    void setEventMarks(const std::vector<EventMark>& marks);
    void setEventMarksShown(bool shown);
    bool eventMarksShown() const { return m_eventMarksShown; }
    int eventMarkCount() const { return m_eventMarkCount; }

    // Shows the crosshair and the readout of the rows under pos, or hides them where there are none.
    void showReadout(const QPointF& pos);
    void hideReadout();
    // The hover readout as it shows, or an empty text while it is hidden.
    QString readout() const;

    // The chart as a picture (see ChartPicture.h).
    QByteArray pngBytes();
    QByteArray svgBytes();
    // Every value axis titled with its fields' captions and unit, as a saved picture shows them;
    // false gives back the titles the chart shows (units, where there are several axes).
    void setFullAxisTitles(bool full);
    // The values of the rows in view as a tab-separated table.
    QString valuesText() const;

    // The context menu: "Save Chart as PNG…" and "Save Chart as SVG…", left to the program, which
    // picks the file; "Record Axis" and "Time Axis" (one is checked) and its "Show" quick ranges.
    const ChartMenu& menu() const { return *m_menu; }
    QMenu* contextMenu() const;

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
    void paintEvent(QPaintEvent* event) override;

private:
    static inline const QString BandLayer = QStringLiteral("bands");

    void buildSeries();
    void buildLimitBands();
    void buildAxes();
    void buildEmptyHint();
    // The rows' beacon times on the time axis, read anew or brought up to date.
    void takeTimes();
    // The view after rows came: see draw().
    void followView(int oldRows, const RowRange& oldWhole, double oldNewest);
    // Hands the fields' values to the lines on the record axis (the time axis fits its data later).
    void setLineData();
    RowSpan rowsAtKey(double key) const;
    void applyTimeTicks();
    void fitTimeData(int columns);
    void setTimeBars();
    // For every charted field, the index into m_valueAxes of its unit's axis.
    QVector<int> unitAxes(const QVector<int>& fields) const;
    // Pens and brushes: compared lines over bars are drawn wider, the bars under them lighter.
    void applySeriesLook();
    // With several value axes each carries its unit; with full titles, every axis its full title.
    void applyAxisTitles(bool several);
    bool hasSeveralValueAxes() const;
    void applyView();
    // Names the chart for a screen reader: its fields, the range in view and the newest value.
    void updateAccessibleName();
    void applyTicks();
    void applyValueAxes(const RowSpan& shown);
    void applyLimitBands();
    void applyLegend();
    void fitToColumns();
    void setBarData(int columns);
    // Shows the columns of a bar chart with more rows than pixel columns, or hides them.
    void showSpread(bool shown);
    void setSpreadData(const ColumnSpread& spread);
    void placeMarker(int row);
    // Shows the event marks when they are switched on and the axis is the time axis.
    void applyEventMarks();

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

    QCPGraph* m_line = nullptr;
    QCPBars* m_bars = nullptr;
    QCPGraph* m_spreadOuter = nullptr;
    QCPGraph* m_spreadCommon = nullptr;
    QVector<QCPGraph*> m_compared;
    QVector<QCPItemRect*> m_bands;
    QVector<QCPAxis*> m_valueAxes; // left, right, second left, second right
    QCPItemText* m_emptyHint = nullptr;
    bool m_fullAxisTitles = false;
    QSharedPointer<QCPAxisTickerText> m_ticker;
    int m_fittedColumns = -1; // columns the bar data was last made for; -1 after a change of view
    bool m_spreadShown = false;
    int m_markedRow = 0;

    std::unique_ptr<ChartOverlay> m_overlay;
    bool m_eventMarksShown = true;
    int m_eventMarkCount = 0;
    std::unique_ptr<ChartInput> m_input;
    ChartMenu* m_menu = nullptr;
};

} // namespace tavrik
