/*
 * Checks CSV and JSON Lines export of records decoded from generated KISS recordings. The CSV
 * tests cover the heading, the separator count per line, locale-formatted numbers, NaN text and
 * heading-only output for an empty store; the JSON tests cover one object per record with values
 * that read back exactly, null for non-finite values, and escaping of file names, control
 * characters and lone surrogates so that each line parses back.
 */
#include "../QtPrinters.h"
#include "SampleGenerator.h"
#include "input/KissReader.h"
#include "input/ReaderState.h"
#include "output/CsvExport.h"
#include "output/JsonExport.h"

#include <QBuffer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace tavrik;

TEST(CsvExport, HeadingThenOneLinePerRecordWithTimeTextFirst)
{
    ReaderState session(QLocale(QLocale::German, QLocale::Germany));
    readKiss(samples::kissRecording(samples::makePass(3)), session, {});
    // Cell k from 1 on shows values[k + 2]: values[3] lands in cell 1 as "-0,50", and values[94]
    // lands in cell 92 as "NaN".
    session.store.record(2).values[3] = -0.5;
    session.store.record(2).values[94] = std::numeric_limits<double>::quiet_NaN();

    const QString text = QString::fromUtf8(csvText(session.store, session.format));
    ASSERT_TRUE(text.endsWith("\r\n"));
    // Removing the final CR LF first keeps split from adding an empty fifth line: one heading plus
    // three records.
    const QStringList lines = text.chopped(2).split("\r\n");
    ASSERT_EQ(lines.size(), 4);
    EXPECT_TRUE(lines[0].startsWith("Board Temp #1;Board Temp #2;Panel X+ Temp;"));
    EXPECT_TRUE(lines[0].endsWith("Sun Sensor #7;Sun Sensor #8;"));
    for (const QString& line : lines)
        EXPECT_EQ(line.count(';'), 93);
    const QStringList cells = lines[2].split(';');
    EXPECT_EQ(cells[0], "17.12.2017 04:40:32");
    EXPECT_EQ(cells[1], "-0,50");
    EXPECT_EQ(cells[IcaoField - 2], "0,00");
    // The timestamp field is expected as its value with no decimals followed by ",00".
    EXPECT_EQ(cells[TimestampField - 2], QString::number(session.store.record(2).values[60], 'f', 0) + ",00");
    EXPECT_EQ(cells[92], "NaN");
    EXPECT_TRUE(cells[22].contains(',')); // Batt Voltage with a decimal comma
}

TEST(CsvExport, NoRecordsGiveTheHeadingOnly)
{
    ReaderState session;
    readKiss(samples::kissRecording(samples::makePass(10)), session, {});
    // After reset the store holds no records, so only the heading and its single CR LF remain.
    session.store.reset();
    const QByteArray csv = csvText(session.store, session.format);
    EXPECT_EQ(csv.count("\r\n"), 1);
}

TEST(JsonExport, OneObjectPerRecordWithFullPrecision)
{
    ReaderState session(QLocale::c());
    readKiss(samples::kissRecording(samples::makePass(2)), session, ReadOptions{false, "pass \"1\".kss"});
    // Record 1's infinite value must come out as JSON null, which the loop below checks for every
    // non-finite value.
    session.store.record(1).values[73] = std::numeric_limits<double>::infinity();
    const QList<QByteArray> lines = jsonLinesText(session.store).split('\n');
    // Two records give three pieces because every line, the last one included, ends in LF.
    ASSERT_EQ(lines.size(), 3);
    EXPECT_TRUE(lines[2].isEmpty());
    for (int n = 1; n <= 2; ++n) {
        QJsonParseError error;
        const QJsonObject o = QJsonDocument::fromJson(lines[n - 1], &error).object();
        ASSERT_EQ(error.error, QJsonParseError::NoError) << lines[n - 1].constData();
        // Records are numbered from 1, and the "record" key carries that number.
        const BeaconRecord& r = session.store.record(n);
        EXPECT_EQ(o["record"].toInt(), n);
        EXPECT_EQ(o["file"].toString(), "pass \"1\".kss");
        EXPECT_EQ(o["time"].toInteger(), r.beaconTime);
        EXPECT_EQ(o["timeText"].toString(), r.timeText);
        EXPECT_EQ(o["icao"].toString(), r.icaoText);
        const QJsonArray values = o["values"].toArray();
        ASSERT_EQ(values.size(), FieldCount);
        for (int i = 0; i < FieldCount; ++i) {
            if (std::isfinite(r.values[size_t(i)]))
                EXPECT_EQ(values[i].toDouble(), r.values[size_t(i)]) << i; // reads back exactly
            else
                EXPECT_TRUE(values[i].isNull());
        }
    }
    // The key order is fixed: "record" comes first, then "file".
    EXPECT_TRUE(lines[0].startsWith("{\"record\":1,\"file\":"));
}

TEST(JsonExport, StringsAreEscapedSoTheyParseBack)
{
    BeaconRecord record;
    const char16_t loneHigh[] = {u'a', 0xD83D, u'b', 0};
    const char16_t loneLow[] = {0xDEF0, u'c', 0xD83D, 0};
    record.fileName = QString::fromUtf8("\"pass\" C:\\rec\\\x01\x1f\t\n\r\x7f f\xc3\xbcr \xe5\x8d\xab\xe6\x98\x9f "
                                        "\xf0\x9f\x9b\xb0.kss");
    record.timeText = QString::fromUtf16(loneHigh);
    record.icaoText = QString::fromUtf16(loneLow);
    QByteArray out;
    // Control characters in the strings are escaped, so the only raw LF is the one that ends the
    // line.
    appendJsonLine(out, 7, record);

    ASSERT_TRUE(out.endsWith('\n'));
    EXPECT_EQ(out.count('\n'), 1); // control characters never break the line
    QJsonParseError error;
    const QJsonObject o = QJsonDocument::fromJson(out, &error).object();
    ASSERT_EQ(error.error, QJsonParseError::NoError) << out.constData();
    EXPECT_EQ(o["record"].toInt(), 7);
    EXPECT_EQ(o["file"].toString(), record.fileName);
    // A lone surrogate has no UTF-8 form: it becomes the replacement character.
    EXPECT_EQ(o["timeText"].toString(), QString::fromUtf8("a\xef\xbf\xbd"
                                                          "b"));
    EXPECT_EQ(o["icao"].toString(), QString::fromUtf8("\xef\xbf\xbd"
                                                      "c\xef\xbf\xbd"));
    EXPECT_TRUE(QString::fromUtf8(out).isValidUtf16());
}
