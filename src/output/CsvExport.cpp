#include "CsvExport.h"

#include "decode/BeaconStore.h"
#include "decode/LocaleFormat.h"

#include <cstring>

namespace tavrik {

namespace {

// The first column carries field 2's caption over the records' time texts.
constexpr int FirstColumnField = 2;

// text as UTF-8 at out; returns the end. Time texts are mostly ASCII, which is copied as it is.
char* writeUtf8(const QString& text, char* out)
{
    for (const QChar c : text) {
        if (c.unicode() >= 0x80) {
            const QByteArray utf8 = text.toUtf8();
            std::memcpy(out, utf8.constData(), static_cast<size_t>(utf8.size()));
            return out + utf8.size();
        }
    }
    for (const QChar c : text)
        *out++ = static_cast<char>(c.unicode());
    return out;
}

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
    // The line is written in place, into room for its longest form: a UTF-16 unit takes at most
    // three bytes of UTF-8, and each cell is followed by ";".
    constexpr qsizetype Cells = FieldCount - FirstColumnField - 1;
    const QString& time = record.timeText;
    const qsizetype used = text.size();
    text.resize(used + 3 * time.size() + 1 + Cells * (LocaleFormat::Fixed2MaxSize + 1) + 2);
    char* p = text.data() + used;
    p = writeUtf8(time, p);
    *p++ = ';';
    for (int i = FirstColumnField + 1; i < FieldCount; ++i) {
        p += format.writeFixed2(record.values[static_cast<size_t>(i)], p);
        *p++ = ';';
    }
    *p++ = '\r';
    *p++ = '\n';
    text.resize(p - text.constData());
}

QByteArray csvText(const BeaconStore& store, const LocaleFormat& format)
{
    QByteArray out = csvHeading();
    for (int n = 1; n <= store.count(); ++n)
        appendCsvLine(out, store.record(n), format);
    return out;
}

} // namespace tavrik
