/*
 * Tests the InfluxDB line-protocol export. Field keys must be unique snake_case names, match a
 * pinned sample of indices and appear in the README table. Keys must be escaped with backslashes.
 * A store of decoded beacons must become one line per record whose fields parse back to the
 * record's values. Name and Value are combined into the Line and Field patterns. parse() uses them
 * to split a line into its measurement, its fields in order and its timestamp, and influxText()
 * joins the appendInfluxLine output over records 1 to count.
 */
#include "output/InfluxExport.h"

#include "../QtPrinters.h"
#include "SampleGenerator.h"
#include "input/KissReader.h"
#include "input/ReaderState.h"

#include <QBuffer>
#include <QFile>
#include <QMap>
#include <QRegularExpression>
#include <QSet>

#include <gtest/gtest.h>

#include <limits>

using namespace tavrik;

namespace {

// The line protocol: measurement[,tag=value...] field=value[,field=value...] [timestamp]. Commas and
// spaces in names, and equals signs in keys, are escaped with a backslash; a field value is a
// float, an integer with "i", an unsigned integer with "u", a string in quotes or a boolean.
const QString Name = QStringLiteral(R"((?:[^,\\ =]|\\[,= \\])+)");
const QString Value =
    QStringLiteral(R"((?:-?\d+i|\d+u|[+-]?(?:\d+\.?\d*|\.\d+)(?:[eE][+-]?\d+)?|"(?:[^"\\]|\\["\\])*"|t|f|true|false))");
// Captures the key as group 1 and the value as group 2; it is run with globalMatch over the field
// set that Line captures.
const QRegularExpression Field(QStringLiteral("(%1)=(%2)").arg(Name, Value));
// Anchored at both ends. Group 1 is the measurement, tags are matched but not captured, group 2 is
// the whole comma-separated field set and group 3 is the optional signed timestamp; tag values
// follow the same grammar as names.
const QRegularExpression Line(QStringLiteral("^(%1)(?:,%1=%1)* (%1=%2(?:,%1=%2)*)(?: (-?\\d+))?$").arg(Name, Value));

struct ParsedLine
{
    QString measurement;
    QMap<QString, QString> fields;
    // Unlike the map, this list keeps the line's order and any repeated key, so tests can check
    // which field comes first and last.
    QStringList keys; // in the line's order
    qint64 timestamp = 0;
};

// Parses one line, failing the test when it breaks the grammar.
ParsedLine parse(const QString& line)
{
    ParsedLine parsed;
    const QRegularExpressionMatch match = Line.match(line);
    // EXPECT rather than ASSERT, so a line that breaks the grammar still returns; its captures are
    // then empty, giving an empty measurement and no fields, which the caller's checks also flag.
    EXPECT_TRUE(match.hasMatch()) << line.toStdString();
    parsed.measurement = match.captured(1);
    // With no timestamp the capture is empty and toLongLong yields 0, the struct's default.
    parsed.timestamp = match.captured(3).toLongLong();
    for (auto it = Field.globalMatch(match.captured(2)); it.hasNext();) {
        const QRegularExpressionMatch field = it.next();
        parsed.keys << field.captured(1);
        parsed.fields[field.captured(1)] = field.captured(2);
    }
    return parsed;
}

QByteArray influxText(const BeaconStore& store)
{
    QByteArray text;
    // Store records are numbered from 1, so the loop runs from 1 through count inclusive.
    for (int n = 1; n <= store.count(); ++n)
        appendInfluxLine(text, store.record(n));
    return text;
}

} // namespace

TEST(InfluxExport, FieldKeysAreUniqueSnakeCaseNamesOfTheCaptions)
{
    const auto& keys = influxFieldKeys();
    const QSet<QByteArray> distinct(keys.begin(), keys.end());
    // The set collapses duplicates, so its size equals FieldCount only when no two fields share a
    // key.
    EXPECT_EQ(distinct.size(), FieldCount);
    for (const QByteArray& key : keys)
        EXPECT_TRUE(QRegularExpression("^[a-z][a-z0-9]*(_[a-z0-9]+)*$").match(QString::fromLatin1(key)).hasMatch())
            << key.constData();
    // A sample of fixed index-to-key pairs; the four boot counts at 1, 20, 65 and 68 show one
    // caption made distinct by its subsystem prefix.
    const struct
    {
        int field;
        const char* key;
    } pinned[] = {
        {0, "flags"},
        {1, "obc_boot_count"},
        {2, "board_temp_1"},
        {4, "panel_x_plus_temp"},
        {5, "panel_x_minus_temp"},
        {16, "last_rssi"},
        {20, "com_boot_count"},
        {24, "batt_voltage"},
        {44, "wdt_i2c_reboots"},
        {46, "eps_boot_cause"},
        {65, "plovir_boot_count"},
        {66, "plovir_boot_cause"},
        {68, "hub_boot_count"},
        {81, "status"},
        {94, "sun_sensor_8"},
    };
    for (const auto& p : pinned)
        EXPECT_EQ(keys[static_cast<size_t>(p.field)], p.key) << p.field;
}

TEST(InfluxExport, TheReadmeTableNamesEveryKey)
{
    QFile readme(QStringLiteral(TAVRIK_SAMPLES "/../README.md"));
    ASSERT_TRUE(readme.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(readme.readAll());
    for (const FieldDef& field : FieldTable) {
        // Each row must start a line of the README, which the MultilineOption lets ^ match: "|
        // index | caption | `key` |". The key goes into the pattern unescaped, which the
        // snake_case test above makes harmless.
        const QString row = QStringLiteral("^\\| %1 \\| [^|]+ \\| `%2` \\|")
                                .arg(field.index)
                                .arg(QString::fromLatin1(influxFieldKeys()[static_cast<size_t>(field.index)]));
        EXPECT_TRUE(QRegularExpression(row, QRegularExpression::MultilineOption).match(text).hasMatch())
            << row.toStdString();
    }
}

TEST(InfluxExport, KeysAreEscaped)
{
    const struct
    {
        const char* text;
        const char* escaped;
    } cases[] = {
        {"board_temp_1", "board_temp_1"},
        {"a b", R"(a\ b)"},
        {"a,b=c", R"(a\,b\=c)"},
        {"x==", R"(x\=\=)"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(influxKey(c.text), c.escaped) << c.text;
        // Puts the escaped key into the smallest valid line, so the test also proves the escaping
        // fits the grammar.
        const QString line = QStringLiteral("m %1=1i 0").arg(QString::fromLatin1(influxKey(c.text)));
        EXPECT_TRUE(Line.match(line).hasMatch()) << line.toStdString();
    }
}

TEST(InfluxExport, OneLinePerBeaconWithTypedFieldsAndTheBeaconsTime)
{
    ReaderState session(QLocale::c());
    readKiss(samples::kissRecording(samples::makePass(3)), session, {});
    BeaconRecord& changed = session.store.record(2);
    // Record 2 is altered: -0.5 for a negative decimal, NaN and -infinity for two fields that must
    // be left out (hence FieldCount - 2 below), 1e-7 for exponent form, and an ICAO text with a
    // quote and a backslash for string escaping.
    changed.values[3] = -0.5;
    changed.values[73] = std::numeric_limits<double>::quiet_NaN();
    changed.values[74] = -std::numeric_limits<double>::infinity();
    changed.values[61] = 1e-7;
    changed.icaoText = R"(4B"0\C3)";

    const QByteArray text = influxText(session.store);
    ASSERT_TRUE(text.endsWith('\n'));
    // Dropping the final newline keeps split from adding an empty last element.
    const QList<QByteArray> lines = text.chopped(1).split('\n');
    ASSERT_EQ(lines.size(), 3);
    const auto& keys = influxFieldKeys();
    for (int n = 1; n <= 3; ++n) {
        const BeaconRecord& record = session.store.record(n);
        const ParsedLine line = parse(QString::fromLatin1(lines[n - 1]));
        EXPECT_EQ(line.measurement, "tavrik1");
        EXPECT_EQ(line.timestamp, record.beaconTime);
        EXPECT_EQ(line.keys.size(), n == 2 ? FieldCount - 2 : FieldCount);
        for (const FieldDef& field : FieldTable) {
            const QString key = QString::fromLatin1(keys[static_cast<size_t>(field.index)]);
            const double value = record.values[static_cast<size_t>(field.index)];
            // A non-finite Number is omitted from the line, while the other kinds are always
            // written.
            if (!std::isfinite(value) && field.shownAs == ShownAs::Number) {
                EXPECT_FALSE(line.fields.contains(key)) << key.toStdString();
                continue;
            }
            const QString written = line.fields.value(key);
            switch (field.shownAs) {
            case ShownAs::Number:
                EXPECT_FALSE(written.endsWith('i')) << key.toStdString();
                EXPECT_EQ(written.toDouble(), value) << key.toStdString() << " " << written.toStdString();
                break;
            case ShownAs::Hex:
            case ShownAs::TimeText:
                // Hex and TimeText fields are written as the value truncated to an integer with
                // the i suffix, e.g. 1513485602.0 as "1513485602i".
                EXPECT_EQ(written, QString::number(qint64(value)) + 'i') << key.toStdString();
                break;
            case ShownAs::IcaoText:
                // For record 2 the quote and backslash are each escaped: 4B"0\C3 becomes
                // "4B\"0\\C3".
                EXPECT_EQ(written, n == 2 ? QStringLiteral(R"("4B\"0\\C3")") : '"' + record.icaoText + '"');
                break;
            }
        }
    }
    const ParsedLine second = parse(QString::fromLatin1(lines[1]));
    // Pins the exact text for fields 3 and 61 changed above: "-0.5" and the exponent form "1e-07".
    EXPECT_EQ(second.fields.value("board_temp_2"), "-0.5");
    EXPECT_EQ(second.fields.value("last_latitude"), "1e-07");
    // The first and last keys are those of indices 0 and 94, so fields are written in index order.
    EXPECT_EQ(second.keys.first(), "flags");
    EXPECT_EQ(second.keys.last(), "sun_sensor_8");
}
