#include "AlarmLines.h"

#include "decode/UtcTime.h"
#include "output/InfluxExport.h"
#include "output/JsonExport.h"
#include "output/JsonNumber.h"

namespace tavrik {

namespace {

void appendNumber(QByteArray& text, double value)
{
    char digits[32];
    text.append(digits, writeJsonNumber(digits, value) - digits);
}

void appendTime(QByteArray& text, qint64 seconds)
{
    text += '"' + isoUtcText(seconds).toLatin1() + '"';
}

// "field":"batt_voltage","caption":"Batt Voltage",
void appendField(QByteArray& text, int fieldIndex)
{
    const FieldDef& field = FieldTable[static_cast<size_t>(fieldIndex)];
    text += "\"field\":\"" + influxFieldKeys()[static_cast<size_t>(fieldIndex)] + "\",\"caption\":";
    appendJsonString(text, QString::fromLatin1(field.caption.data(), qsizetype(field.caption.size())));
    text += ',';
}

} // namespace

const char* eventName(EventKind kind)
{
    switch (kind) {
    case EventKind::Reboot: return "reboot";
    case EventKind::Latchup: return "latchup";
    case EventKind::Burn: return "burn";
    case EventKind::CounterReset: return "counter-reset";
    case EventKind::Silence: return "silence";
    }
    return "";
}

void appendEpisodeLine(QByteArray& text, const AlarmEpisode& episode)
{
    text += "{\"kind\":\"alarm\",";
    appendField(text, episode.fieldIndex);
    text +=
        episode.severity == LimitLevel::Red ? "\"severity\":\"red\",\"start\":" : "\"severity\":\"yellow\",\"start\":";
    appendTime(text, episode.start);
    text += ",\"end\":";
    if (episode.end)
        appendTime(text, *episode.end);
    else
        text += "null";
    text += ",\"worst\":";
    appendNumber(text, episode.worst);
    text += ",\"beacons\":" + QByteArray::number(episode.beacons) + "}\n";
}

void appendEventLine(QByteArray& text, const MissionEvent& event)
{
    text += "{\"kind\":\"event\",\"event\":\"";
    text += eventName(event.kind);
    text += "\",";
    if (event.kind != EventKind::Silence)
        appendField(text, event.fieldIndex);
    text += "\"time\":";
    appendTime(text, event.time);
    if (event.kind == EventKind::Silence) {
        text += ",\"hours\":";
        appendNumber(text, event.hours);
    } else {
        text += ",\"from\":";
        appendNumber(text, event.from);
        text += ",\"to\":";
        appendNumber(text, event.to);
    }
    text += "}\n";
}

} // namespace tavrik
