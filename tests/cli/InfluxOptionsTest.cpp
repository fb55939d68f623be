// The InfluxDB options of the command line: --influx-url and --influx-tag, checked when parsed,
// and the tags on every line of an --influx file.
#include "../TestFiles.h"
#include "SampleGenerator.h"
#include "cli/CommandLine.h"
#include "run/HeadlessRun.h"

#include <QBuffer>
#include <QTemporaryDir>
#include <QTextStream>

#include <gtest/gtest.h>

using namespace tavrik;
using tavrik::test::readFile;
using tavrik::test::writeFile;

namespace {

CommandLine parse(const QString& arguments)
{
    return parseCommandLine(QStringList{"tavrik-decoder"} + arguments.split(' ', Qt::SkipEmptyParts));
}

} // namespace

TEST(CommandLine, InfluxUrlsAndTagsAreCheckedAndNoCredentialIsQuoted)
{
    const struct
    {
        const char* url;
        const char* problem; // empty: accepted
    } urls[] = {
        {"http://127.0.0.1:8086/write?db=tavrik", ""},
        {"https://db.example:8086/write?db=tavrik&rp=week", ""},
        {"http://localhost:8086/api/v2/write?org=ground&bucket=tavrik", ""},
        {"http://localhost:8086/api/v2/write?orgID=0123&bucket=tavrik", ""},
        {"http://localhost:8086/write", "needs db=NAME"},
        {"http://localhost:8086/api/v2/write?bucket=tavrik", "needs org=ORG and bucket=BUCKET"},
        {"http://localhost:8086/query?db=tavrik", "is neither"},
        {"ftp://localhost/write?db=tavrik", "is not an http:// or https:// URL"},
        {"localhost:8086/write?db=tavrik", "is not an http:// or https:// URL"},
        {"http://admin:s3cret@localhost:8086/write?db=tavrik", "INFLUX_USERNAME"},
        {"http://localhost:8086/write?db=tavrik&u=admin&p=s3cret", "INFLUX_USERNAME"},
    };
    for (const auto& c : urls) {
        const CommandLine line =
            parseCommandLine({"tavrik-decoder", "--influx-url", QString::fromLatin1(c.url), "a.kss"});
        if (*c.problem == 0) {
            EXPECT_EQ(line.mode, CommandLine::Mode::Headless) << c.url << ": " << line.message.toStdString();
            EXPECT_EQ(line.influxUrl, QString::fromLatin1(c.url));
        } else {
            EXPECT_EQ(line.mode, CommandLine::Mode::UsageError) << c.url;
            EXPECT_TRUE(line.message.contains(QLatin1String(c.problem))) << line.message.toStdString();
            EXPECT_FALSE(line.message.contains("s3cret")) << line.message.toStdString();
        }
    }
    EXPECT_EQ(parse("--influx-url http://h:8086/write?db=x").mode, CommandLine::Mode::UsageError); // no FILE

    const struct
    {
        QStringList tags;
        QByteArray text;     // the escaped tags
        const char* problem; // empty: accepted
    } tags[] = {
        {{"station=home"}, ",station=home", ""},
        {{"station=Hill 2, north", "a b=c=d"}, ",a\\ b=c\\=d,station=Hill\\ 2\\,\\ north", ""},
        {{"station"}, "", "not KEY=VALUE"},
        {{"station="}, "", "cannot be empty"},
        {{"=home"}, "", "cannot be empty"},
        {{"a=1", "a=2"}, "", "given twice"},
        {{"a=b\\"}, "", "backslash"},
        {{"a=b\nc"}, "", "control character"},
    };
    for (const auto& c : tags) {
        QStringList arguments{"tavrik-decoder", "--influx", "-"};
        for (const QString& tag : c.tags)
            arguments << "--influx-tag" << tag;
        const CommandLine line = parseCommandLine(arguments << "a.kss");
        if (*c.problem == 0) {
            EXPECT_EQ(line.mode, CommandLine::Mode::Headless) << line.message.toStdString();
            EXPECT_EQ(line.influxTags, c.text);
        } else {
            EXPECT_EQ(line.mode, CommandLine::Mode::UsageError) << c.tags.join(' ').toStdString();
            EXPECT_TRUE(line.message.contains(QLatin1String(c.problem))) << line.message.toStdString();
        }
    }
}

// Tags stand between the measurement and the fields, in files as well.
TEST(CommandLine, InfluxTagsGoOnEveryLine)
{
    QTemporaryDir dir;
    writeFile(dir.filePath("pass.kss"), samples::kissRecording(samples::makePass(2)));
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    QString err;
    QTextStream errStream(&err);
    const CommandLine line = parseCommandLine(
        {"tavrik-decoder", "--influx", "-", "--influx-tag", "station=Hill 2", dir.filePath("pass.kss")});
    ASSERT_EQ(runHeadless(line, out, errStream), 0) << err.toStdString();
    const QList<QByteArray> lines = out.data().split('\n');
    ASSERT_EQ(lines.size(), 3);
    EXPECT_TRUE(lines[0].startsWith("tavrik1,station=Hill\\ 2 flags=")) << lines[0].left(60).constData();
    EXPECT_TRUE(lines[1].startsWith("tavrik1,station=Hill\\ 2 flags=")) << lines[1].left(60).constData();
}
