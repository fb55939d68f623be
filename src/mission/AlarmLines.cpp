/*
 * Writes the JSON Lines of alarm episodes and mission events by appending fixed literal pieces and
 * the JsonPieces helpers straight into a caller's QByteArray. The field and caption members of
 * every field are built once, on first use, and indexed by the field's index. Both line writers
 * reuse that text, so each field is written the same way in every line.
 */
#include "AlarmLines.h"

#include "JsonPieces.h"
#include "output/InfluxExport.h"
#include "output/JsonExport.h"

#include <array>

namespace tavrik {

namespace {

// "field":"batt_voltage","caption":"Batt Voltage", for every field, made once.
const std::array<QByteArray, FieldCount>& fieldMembers()
{
    // The lambda runs only once. Each text ends in a comma, so a caller can write the next member
    // right after it without adding a separator.
    static const std::array<QByteArray, FieldCount> members = [] {
        std::array<QByteArray, FieldCount> texts;
        for (const FieldDef& field : FieldTable) {
            QByteArray& text = texts[static_cast<size_t>(field.index)];
            // The key comes from influxFieldKeys() at the same index, so a field's JSON name
            // matches its name in the InfluxDB export.
            text = "\"field\":\"" + influxFieldKeys()[static_cast<size_t>(field.index)] + "\",\"caption\":";
            appendJsonString(text, QString::fromLatin1(field.caption.data(), qsizetype(field.caption.size())));
            text += ',';
        }
        return texts;
    }();
    return members;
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
    // Reached only for a value outside the listed kinds, which then gets an empty name instead of
    // failing.
    return "";
}

void appendEpisodeLine(QByteArray& text, const AlarmEpisode& episode)
{
    text += "{\"kind\":\"alarm\",";
    text += fieldMembers()[static_cast<size_t>(episode.fieldIndex)];
    text +=
        episode.severity == LimitLevel::Red ? "\"severity\":\"red\",\"start\":" : "\"severity\":\"yellow\",\"start\":";
    appendJsonTime(text, episode.start);
    text += ",\"end\":";
    appendJsonTime(text, episode.end);
    text += ",\"worst\":";
    appendJsonNumber(text, episode.worst);
    text += ",\"beacons\":" + QByteArray::number(episode.beacons) + "}\n";
}

void appendEventLine(QByteArray& text, const MissionEvent& event)
{
    text += "{\"kind\":\"event\",\"event\":\"";
    text += eventName(event.kind);
    text += "\",";
    // A silence has no field, so its line goes straight from the event name to "time". For every
    // other kind, the trailing comma of the field members leads into "time".
    if (event.kind != EventKind::Silence)
        text += fieldMembers()[static_cast<size_t>(event.fieldIndex)];
    text += "\"time\":";
    appendJsonTime(text, event.time);
    // A silence carries its length in hours, while every other kind carries the counter's values
    // before and after.
    if (event.kind == EventKind::Silence) {
        text += ",\"hours\":";
        appendJsonNumber(text, event.hours);
    } else {
        text += ",\"from\":";
        appendJsonNumber(text, event.from);
        text += ",\"to\":";
        appendJsonNumber(text, event.to);
    }
    text += "}\n";
}

} // namespace tavrik
