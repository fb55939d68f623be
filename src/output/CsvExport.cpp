#include "CsvExport.h"

#include "decode/BeaconStore.h"
#include "decode/LocaleFormat.h"

namespace tavrik {

namespace {

// The first column carries field 2's caption over the records' time texts.
constexpr int FirstColumnField = 2;

} // namespace

QByteArray csvText(const BeaconStore& store, const LocaleFormat& format)
{
    QString text;
    for (int i = FirstColumnField; i < FieldCount; ++i) {
        const std::string_view caption = FieldTable[static_cast<size_t>(i)].caption;
        text += QLatin1String(caption.data(), qsizetype(caption.size()));
        text += QLatin1Char(';');
    }
    text += QLatin1String("\r\n");
    for (int n = 1; n <= store.count(); ++n) {
        const BeaconRecord& record = store.record(n);
        text += record.timeText;
        text += QLatin1Char(';');
        for (int i = FirstColumnField + 1; i < FieldCount; ++i) {
            text += format.fixed2Text(record.values[static_cast<size_t>(i)]);
            text += QLatin1Char(';');
        }
        text += QLatin1String("\r\n");
    }
    return text.toUtf8();
}

} // namespace tavrik
