/*
 * Builds the pass list. Each PassLine carries its pass's start and end time, missing beacons,
 * hearing stations and the charted field's range. The lines are then turned into table cells and
 * CSV. passLineCells serves both the list and passesCsvText, so each column shows the same text in
 * both. times and values are read at row - 1 for every row of the passes given.
 */
#include "PassLines.h"

#include "PassGaps.h"
#include "archive/Archive.h"
#include "archive/ArchiveBeacons.h"
#include "decode/FieldText.h"
#include "decode/LocaleFormat.h"

#include <QDateTime>

#include <algorithm>
#include <cmath>
#include <limits>

namespace tavrik {

namespace {

QString utcText(qint64 seconds)
{
    return QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

QString rangeNumber(double value, const LocaleFormat& format)
{
    // A NaN minimum or maximum shows as an empty cell rather than the format's NaN text.
    return std::isnan(value) ? QString() : format.numberText(value);
}

// A CSV cell: quoted when it holds the separator, a quote or a line break.
QByteArray csvCell(const QString& text)
{
    QByteArray cell = text.toUtf8();
    // The semicolon is the separator, so a cell holding it, a quote or a line break is quoted,
    // with inner quotes doubled: a"b becomes "a""b".
    if (cell.contains(';') || cell.contains('"') || cell.contains('\n') || cell.contains('\r'))
        cell = '"' + cell.replace("\"", "\"\"") + '"';
    return cell;
}

} // namespace

std::vector<PassLine> passLines(const BeaconRows& rows, const QVector<double>& times, const QVector<double>& values,
                                const std::vector<Pass>& passes, const Archive* archive, size_t firstPass)
{
    std::vector<PassLine> lines;
    // A firstPass past the end reserves nothing and yields an empty list.
    lines.reserve(passes.size() - std::min(firstPass, passes.size()));
    const ArchiveBeacons* beacons = rows.archive();
    for (size_t p = firstPass; p < passes.size(); ++p) {
        const Pass& pass = passes[p];
        PassLine line;
        line.pass = pass;
        // Start and end are truncated to whole seconds.
        line.start = static_cast<qint64>(times[pass.firstRow - 1]);
        line.end = static_cast<qint64>(times[pass.lastRow - 1]);
        PassGaps gaps = passGaps(times, pass, MissingTimesListed);
        line.missing = gaps.missing;
        line.missingTimes = std::move(gaps.missingTimes);
        double low = std::numeric_limits<double>::infinity();
        double high = -low;
        std::vector<quint16> stations;
        for (int r = pass.firstRow; r <= pass.lastRow; ++r) {
            const double value = values[r - 1];
            // NaN values are left out of the field's range.
            if (!std::isnan(value)) {
                low = std::min(low, value);
                high = std::max(high, value);
            }
            // Stations are gathered without repeats, in the order they first appear over the
            // pass's rows. Only archive rows supply stations.
            if (beacons)
                for (quint16 id : beacons->stations(r))
                    if (std::find(stations.begin(), stations.end(), id) == stations.end())
                        stations.push_back(id);
        }
        // When no value was counted, low stays above high and both ends become NaN, which the
        // cells show empty.
        line.minimum = low > high ? std::numeric_limits<double>::quiet_NaN() : low;
        line.maximum = low > high ? std::numeric_limits<double>::quiet_NaN() : high;
        if (archive)
            for (quint16 id : stations)
                line.stations << archive->stationName(id);
        lines.push_back(std::move(line));
    }
    return lines;
}

QString missingTimesText(const PassLine& line)
{
    QStringList times;
    for (const double time : line.missingTimes)
        times << QDateTime::fromSecsSinceEpoch(static_cast<qint64>(time), Qt::UTC).toString(QStringLiteral("HH:mm:ss"));
    QString text = times.join(QStringLiteral(", "));
    // Names the rest when more were missing than listed: 52 missing with 12 listed adds " and 40
    // more".
    if (const qsizetype more = line.missing - times.size(); more > 0)
        text += QStringLiteral(" and %1 more").arg(more);
    return text;
}

QString durationText(qint64 seconds)
{
    // Hours are not wrapped at 24: 90061 seconds give 25:01:01.
    return QStringLiteral("%1:%2:%3")
        .arg(seconds / 3600)
        .arg(seconds / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

std::array<QString, PassColumnCount> passLineCells(const PassLine& line, const LocaleFormat& format)
{
    return {utcText(line.start),
            utcText(line.end),
            durationText(line.end - line.start),
            QString::number(line.pass.beacons()),
            line.stations.join(QStringLiteral(", ")),
            QString::number(line.missing),
            rangeNumber(line.minimum, format),
            rangeNumber(line.maximum, format)};
}

QByteArray passesCsvText(const std::vector<PassLine>& lines, int fieldIndex, const LocaleFormat& format)
{
    const QString field = fieldChartCaption(fieldIndex);
    // The heading has the same eight columns as passLineCells. Every cell, the last included, ends
    // in ';', and every line ends in CR LF.
    QByteArray text = "Start (UTC);End (UTC);Duration;Beacons;Stations;Missing;" + csvCell("Min " + field) + ';' +
                      csvCell("Max " + field) + ";\r\n";
    for (const PassLine& line : lines) {
        const std::array<QString, PassColumnCount> cells = passLineCells(line, format);
        for (const QString& cell : cells)
            text += csvCell(cell) + ';';
        text += "\r\n";
    }
    return text;
}

} // namespace tavrik
