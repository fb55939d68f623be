/*
 * Builds the CSV table export: a heading row of column names, then one row per beacon, built from
 * its record and annex.
 */
#include "TableExport.h"

#include "InfluxExport.h"
#include "JsonNumber.h"
#include "LineExports.h"
#include "decode/BeaconStore.h"
#include "decode/UtcTime.h"

namespace tavrik {

namespace {

// cell as RFC 4180 writes it: as it is, or in double quotes with every quote doubled.
void appendCell(QByteArray& text, QByteArrayView cell)
{
    // A cell with no comma, quote or line end is copied unquoted; otherwise, for example, a"b is
    // written as "a""b".
    if (!cell.contains(',') && !cell.contains('"') && !cell.contains('\r') && !cell.contains('\n')) {
        text += cell;
        return;
    }
    text += '"';
    for (const char c : cell) {
        if (c == '"')
            text += '"';
        text += c;
    }
    text += '"';
}

} // namespace

QByteArray tableHeading(bool archive)
{
    QByteArray heading = "time";
    if (archive)
        heading += ",station,receptions";
    for (const QByteArray& key : influxFieldKeys()) {
        heading += ',';
        heading += key;
    }
    heading += "\r\n";
    return heading;
}

void appendTableLine(QByteArray& text, const ExportLine& line)
{
    const BeaconRecord& record = line.record;
    text += isoUtcText(record.beaconTime).toLatin1();
    // An annex with a negative receptions count gets no station or receptions cells, which matches
    // the columns of tableHeading(false).
    if (const ArchiveAnnex annex = unpackArchiveAnnex(line.annex); annex.receptions >= 0) {
        text += ',';
        appendCell(text, annex.station);
        text += ',';
        text += QByteArray::number(annex.receptions);
    }
    char number[32];
    for (int i = 0; i < FieldCount; ++i) {
        text += ',';
        if (i == IcaoField) {
            appendCell(text, record.icaoText.toUtf8());
            continue;
        }
        const char* end = writeJsonNumber(number, record.values[size_t(i)]);
        const QByteArrayView written(number, end - number);
        // A null value leaves its cell empty, and the comma already written before it keeps the
        // columns aligned.
        if (written != "null")
            text += written;
    }
    text += "\r\n";
}

} // namespace tavrik
