// What the chart says about itself: the value axes per unit and their titles, the text of the
// empty chart, and the titles of a saved chart.
#include "FieldChart.h"
#include "WindowLook.h"
#include "decode/FieldText.h"

#include <algorithm>

namespace tavrik {

namespace {

constexpr QColor HintColor(110, 110, 110);
const QString RowAxisTitle = QStringLiteral("Beacon time (UTC), one row per beacon");

} // namespace

int FieldChart::addExportTitles()
{
    m_exporting = true;
    int height = 0;
    if (!m_fields.isEmpty()) {
        QStringList captions;
        for (int field : fieldIndexes())
            captions << fieldChartCaption(field);
        height += addTitleRow(captions.join(QStringLiteral(" \u00b7 ")), sansFont(13, true));
        height += addTitleRow(rangeTitle(), sansFont(11));
    }
    m_rowAxisLabel = xAxis->label();
    xAxis->setLabel(RowAxisTitle);
    applyAxisTitles(true);
    return height;
}

void FieldChart::removeExportTitles()
{
    for (QCPTextElement* element : std::as_const(m_exportTitles))
        plotLayout()->remove(element);
    m_exportTitles.clear();
    plotLayout()->simplify();
    m_exporting = false;
    xAxis->setLabel(m_rowAxisLabel);
    bool several = false;
    for (qsizetype a = 1; a < m_valueAxes.size(); ++a)
        several = several || m_valueAxes[a]->visible();
    applyAxisTitles(several);
    replot();
}

int FieldChart::addTitleRow(const QString& text, const QFont& font)
{
    // Each row goes in above the axis rect, under the rows before it.
    const int row = int(m_exportTitles.size());
    plotLayout()->insertRow(row);
    auto* element = new QCPTextElement(this, text, font);
    element->setMargins(QMargins(8, row == 0 ? 6 : 0, 8, 2));
    plotLayout()->addElement(row, 0, element);
    m_exportTitles << element;
    return static_cast<QCPLayoutElement*>(element)->minimumOuterSizeHint().height();
}

QString FieldChart::rangeTitle() const
{
    const RowSpan span = shownRows();
    if (span.count() == 0 || !m_store || !m_format)
        return QStringLiteral("no beacons");
    const QString rows = span.count() == 1 ? QStringLiteral("beacon #%1").arg(span.first)
                                           : QStringLiteral("beacons #%1 \u2013 #%2").arg(span.first).arg(span.last);
    return QStringLiteral("TAVRIK-1 \u00b7 %1 \u00b7 %2").arg(rows, dateRangeCaption(*m_store, span, *m_format));
}

QCPAxis* FieldChart::valueAxisOf(int i) const
{
    if (i < 0 || i >= m_fields.size())
        return nullptr;
    return i == 0 ? yAxis : m_compared[i - 1]->valueAxis();
}

QVector<int> FieldChart::unitAxes(const QVector<int>& fields) const
{
    QStringList units;
    QVector<int> axes;
    for (int field : fields) {
        const QString unit = fieldUnit(field);
        if (!units.contains(unit))
            units << unit;
        axes << std::min(int(units.indexOf(unit)), int(m_valueAxes.size()) - 1);
    }
    return axes;
}

void FieldChart::applyAxisTitles(bool several)
{
    for (QCPAxis* axis : m_valueAxes) {
        QStringList captions;
        QString unit;
        for (qsizetype i = 0; i < m_fields.size(); ++i) {
            if (valueAxisOf(int(i)) != axis)
                continue;
            captions << fieldCaption(m_fields[i].fieldIndex);
            unit = fieldUnit(m_fields[i].fieldIndex);
        }
        QString title;
        if (m_exporting && !captions.isEmpty())
            title =
                captions.join(QStringLiteral(", ")) + (unit.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(unit));
        else if (several && !captions.isEmpty())
            title = unit.isEmpty() ? captions.join(QStringLiteral(", ")) : unit;
        axis->setLabel(title);
    }
}

void FieldChart::buildEmptyHint()
{
    m_emptyHint = new QCPItemText(this);
    m_emptyHint->setSelectable(false);
    m_emptyHint->setClipToAxisRect(false);
    m_emptyHint->position->setType(QCPItemPosition::ptAxisRectRatio);
    m_emptyHint->position->setCoords(0.5, 0.5);
    m_emptyHint->setPositionAlignment(Qt::AlignCenter);
    m_emptyHint->setTextAlignment(Qt::AlignCenter);
    m_emptyHint->setFont(sansFont(11));
    m_emptyHint->setColor(HintColor);
    m_emptyHint->setText(
        QStringLiteral("No beacons loaded.\n"
                       "Open a recording with File \u203a Open KISS File (Ctrl+O) or another Open command,\n"
                       "drop recordings onto the window, or File \u203a Connect to KISS Server\u2026"));
}

QString FieldChart::emptyHint() const
{
    return m_emptyHint->visible() ? m_emptyHint->text() : QString();
}

} // namespace tavrik
