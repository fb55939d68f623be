/*
 * Turns a FieldChart into PNG or SVG bytes. Each export puts a PictureTitles on the stack for the
 * drawing only: it hides the readout, inserts title rows above the plot and sets the long key-axis
 * title and the full value-axis titles. Its destructor undoes all of that and replots. While the
 * titles live, the picture is drawn taller than the chart by the rows' height. SVG output then has
 * its opening tag's width and height rewritten in pixels.
 */
#include "ChartPicture.h"

#include "FieldChart.h"
#include "WindowLook.h"
#include "chart/RowAxis.h"
#include "decode/FieldText.h"

#include <QBuffer>
#include <QRegularExpression>
#include <QSvgGenerator>

#include <utility>

namespace tavrik {

namespace {

const QString KeyAxisTitle = QStringLiteral("Beacon time (UTC), one row per beacon");

// The titles of a picture, put on the chart for as long as it lives: title rows above the plot,
// full axis titles, and the readout hidden.
class PictureTitles
{
public:
    // The key axis' label is taken before the constructor changes it, so that the destructor can
    // put it back.
    explicit PictureTitles(FieldChart& chart) : m_chart(chart), m_keyAxisLabel(chart.xAxis->label())
    {
        chart.hideReadout();
        const QVector<int> fields = chart.fieldIndexes();
        // With no charted fields no title rows are added and height() stays 0, so the picture is
        // the chart's own size.
        if (!fields.isEmpty()) {
            QStringList captions;
            for (int field : fields)
                captions << fieldChartCaption(field);
            addRow(captions.join(QStringLiteral(" \u00b7 ")), sansFont(13, true));
            addRow(rangeTitle(), sansFont(11));
        }
        chart.xAxis->setLabel(KeyAxisTitle);
        chart.setFullAxisTitles(true);
    }
    ~PictureTitles()
    {
        // Removing an element leaves its layout row empty; simplify() drops those rows so the plot
        // moves back to the top.
        for (QCPTextElement* element : std::as_const(m_rows))
            m_chart.plotLayout()->remove(element);
        m_chart.plotLayout()->simplify();
        m_chart.xAxis->setLabel(m_keyAxisLabel);
        m_chart.setFullAxisTitles(false);
        m_chart.replot();
    }
    PictureTitles(const PictureTitles&) = delete;
    PictureTitles& operator=(const PictureTitles&) = delete;

    // How much taller the picture is than the chart.
    int height() const { return m_height; }

private:
    // Adds a title row above the plot, under the rows before it.
    void addRow(const QString& text, const QFont& font)
    {
        // The new row's index is the count of rows added so far, so the range line lands under the
        // captions line; only the first row gets the 6-pixel top margin.
        const int row = int(m_rows.size());
        m_chart.plotLayout()->insertRow(row);
        auto* element = new QCPTextElement(&m_chart, text, font);
        element->setMargins(QMargins(8, row == 0 ? 6 : 0, 8, 2));
        m_chart.plotLayout()->addElement(row, 0, element);
        m_rows << element;
        // Each row's minimum outer height is added up, and the exports enlarge the picture by that
        // sum so the plot keeps its own height under the titles.
        m_height += static_cast<QCPLayoutElement*>(element)->minimumOuterSizeHint().height();
    }

    QString rangeTitle() const
    {
        const RowSpan span = m_chart.shownRows();
        const QString range = m_chart.rangeCaption(span);
        // An empty span or an empty range caption gives the plain text instead of a "#1 – #0"
        // title.
        if (span.count() == 0 || range.isEmpty())
            return QStringLiteral("no beacons");
        const QString rows = span.count() == 1
                                 ? QStringLiteral("beacon #%1").arg(span.first)
                                 : QStringLiteral("beacons #%1 \u2013 #%2").arg(span.first).arg(span.last);
        return QStringLiteral("TAVRIK-1 \u00b7 %1 \u00b7 %2").arg(rows, range);
    }

    FieldChart& m_chart;
    QString m_keyAxisLabel;
    QVector<QCPTextElement*> m_rows;
    int m_height = 0;
};

// The generator gives the size in millimetres; in pixels the picture opens at the chart's own size.
QByteArray withPixelSize(const QByteArray& svg, const QSize& size)
{
    // Only the head up to the end of the opening <svg tag is edited, so width and height
    // attributes of later elements stay as they are; e.g. a width in millimetres becomes
    // width="750px" for a 750-pixel-wide chart.
    const qsizetype svgEnd = svg.indexOf('>', svg.indexOf("<svg"));
    QString head = QString::fromUtf8(svg.left(svgEnd));
    head.replace(QRegularExpression(QStringLiteral(" width=\"[^\"]*\"")),
                 QStringLiteral(" width=\"%1px\"").arg(size.width()));
    head.replace(QRegularExpression(QStringLiteral(" height=\"[^\"]*\"")),
                 QStringLiteral(" height=\"%1px\"").arg(size.height()));
    return head.toUtf8() + svg.mid(svgEnd);
}

} // namespace

QByteArray chartPng(FieldChart& chart)
{
    QByteArray bytes;
    {
        // The inner block ends before return, so the titles are removed and the chart restored
        // once the bytes are written.
        const PictureTitles titles(chart);
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        chart.toPixmap(chart.width(), chart.height() + titles.height()).toImage().save(&buffer, "PNG");
    }
    return bytes;
}

QByteArray chartSvg(FieldChart& chart)
{
    QByteArray bytes;
    QSize size;
    {
        const PictureTitles titles(chart);
        size = chart.size() + QSize(0, titles.height());
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QSvgGenerator generator;
        generator.setOutputDevice(&buffer);
        generator.setSize(size);
        generator.setViewBox(QRect(QPoint(0, 0), size));
        QCPPainter painter;
        // When the painter cannot begin on the generator nothing is written, and the empty bytes
        // give an empty result below, not an edited SVG.
        if (painter.begin(&generator)) {
            painter.setMode(QCPPainter::pmVectorized);
            painter.setMode(QCPPainter::pmNoCaching);
            chart.toPainter(&painter, size.width(), size.height());
            painter.end();
        }
    }
    return bytes.isEmpty() ? QByteArray() : withPixelSize(bytes, size);
}

} // namespace tavrik
