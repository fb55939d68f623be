#include "CsvExport.h"

#include "decode/BeaconStore.h"
#include "decode/LocaleFormat.h"

namespace tavrik {

namespace {

// The first column carries field 2's caption over the records' time texts.
constexpr int FirstColumnField = 2;

} // namespace

QByteArray csvHeading()
{
    QByteArray heading;
    for (int i = FirstColumnField; i < FieldCount; ++i) {
        const std::string_view caption = FieldTable[static_cast<size_t>(i)].caption;
        heading.append(caption.data(), qsizetype(caption.size()));
        heading.append(';');
    }
    heading.append("\r\n");
    return heading;
}

void appendCsvLine(QByteArray& text, const BeaconRecord& record, const LocaleFormat& format)
{
    text.append(record.timeText.toUtf8());
    text.append(';');
    char cell[LocaleFormat::Fixed2MaxSize];
    for (int i = FirstColumnField + 1; i < FieldCount; ++i) {
        text.append(cell, format.writeFixed2(record.values[static_cast<size_t>(i)], cell));
        text.append(';');
    }
    text.append("\r\n");
}

QByteArray csvText(const BeaconStore& store, const LocaleFormat& format)
{
    QByteArray out = csvHeading();
    for (int n = 1; n <= store.count(); ++n)
        appendCsvLine(out, store.record(n), format);
    return out;
}

} // namespace tavrik
