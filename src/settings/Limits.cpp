/*
 * Reads limits.ini lines of the form "field = red-low yellow-low yellow-high red-high
 * [persistence]" into Limits, and grades values against them. parseLimits resolves each key to a
 * field with lineField, either an index or a single matching caption, and reads the values with
 * lineLimits. It lists at most MaxReportedProblems problems and counts the rest. readLimitsFile
 * adds the path and decides when a missing file is a problem. limitLevel, countOutOfLimits and
 * outOfLimitsText turn values into levels, tallies and a one-line summary.
 */
#include "Limits.h"

#include "SettingsFile.h"
#include "decode/BeaconStore.h"
#include "input/FileSafety.h"

#include <cmath>
#include <limits>

namespace tavrik {

namespace {

constexpr double Infinity = std::numeric_limits<double>::infinity();

const QString ExpectedForm = QStringLiteral("expected \"field = red-low yellow-low yellow-high red-high\"");

QString simplifiedCaption(QStringView text)
{
    // simplified collapses runs of blanks and case folding removes case, so "Battery  Voltage"
    // matches "battery voltage".
    return text.toString().simplified().toCaseFolded();
}

// The fields whose caption is name, compared without regard to case and runs of blanks.
QList<int> fieldsNamed(const QString& name)
{
    const QString wanted = simplifiedCaption(name);
    QList<int> fields;
    // Every match is collected, not just the first, so a caption shared by several fields can be
    // refused as ambiguous.
    for (const FieldDef& field : FieldTable) {
        const QString caption = QString::fromLatin1(field.caption.data(), qsizetype(field.caption.size()));
        if (simplifiedCaption(caption) == wanted)
            fields << field.index;
    }
    return fields;
}

// The field a line names, or the reason it names none.
std::optional<int> lineField(const QString& key, QString& problem)
{
    bool isNumber = false;
    const int index = key.toInt(&isNumber);
    // A key that reads as a whole number is always taken as an index, never as a caption; "-1"
    // names no field.
    if (isNumber) {
        if (index >= 0 && index < FieldCount)
            return index;
        problem = QStringLiteral("no field has the index %1").arg(quotedSettingText(key));
        return std::nullopt;
    }
    const QList<int> fields = fieldsNamed(key);
    if (fields.size() == 1)
        return fields.first();
    if (fields.isEmpty()) {
        problem = QStringLiteral("unknown field \"%1\"").arg(quotedSettingText(key));
    } else {
        QStringList indexes;
        for (int field : fields)
            indexes << QString::number(field);
        // An ambiguous caption lists its indexes, for example "names fields 3, 7", so the user can
        // pick one.
        problem = QStringLiteral("\"%1\" names fields %2; give the index instead")
                      .arg(quotedSettingText(key), indexes.join(", "));
    }
    return std::nullopt;
}

// The four limits of a line's value part, or the reason they cannot be read.
std::optional<FieldLimits> lineLimits(const QString& value, QString& problem)
{
    // Only spaces separate the words, because parseLimits has already turned tabs into spaces; an
    // optional fifth word is the persistence.
    const QStringList words = value.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (words.size() != 4 && words.size() != 5) {
        problem = QStringLiteral("expected four limits: red-low yellow-low yellow-high red-high");
        return std::nullopt;
    }
    double numbers[4];
    for (int i = 0; i < 4; ++i) {
        if (words[i] == QLatin1String("-")) {
            // "-" leaves that side open: -Infinity for the two lows and Infinity for the two
            // highs, so "- - 40 50" never raises an alarm for a low value.
            numbers[i] = i < 2 ? -Infinity : Infinity;
            continue;
        }
        bool ok = false;
        numbers[i] = words[i].toDouble(&ok);
        // Infinite or NaN numbers are refused, so only "-" can open a side.
        if (!ok || !std::isfinite(numbers[i])) {
            problem = QStringLiteral("\"%1\" is not a number").arg(quotedSettingText(words[i]));
            return std::nullopt;
        }
    }
    // Equal neighbours pass the check; "0 0 10 10" makes the yellow band the same as the red one.
    if (!(numbers[0] <= numbers[1] && numbers[1] <= numbers[2] && numbers[2] <= numbers[3])) {
        problem = QStringLiteral("the limits must rise from red-low to red-high");
        return std::nullopt;
    }
    FieldLimits limits{numbers[0], numbers[1], numbers[2], numbers[3]};
    if (words.size() == 5) {
        bool ok = false;
        limits.persistence = words[4].toInt(&ok);
        if (!ok || limits.persistence < 1 || limits.persistence > MaxPersistence) {
            problem = QStringLiteral("\"%1\" is not a persistence: expected a whole number of beacons from 1 to %2")
                          .arg(quotedSettingText(words[4]))
                          .arg(MaxPersistence);
            return std::nullopt;
        }
    }
    return limits;
}

} // namespace

LimitLevel limitLevel(const FieldLimits& limits, double value)
{
    // Red is tested first because, with rising limits, the red band lies outside the yellow one.
    // With limits 0 5 20 30, 35 is red, 25 is yellow and 10 is normal.
    if (value < limits.redLow || value > limits.redHigh)
        return LimitLevel::Red;
    if (value < limits.yellowLow || value > limits.yellowHigh)
        return LimitLevel::Yellow;
    // Comparisons with NaN are all false, so it lands here.
    return LimitLevel::Normal;
}

bool Limits::isEmpty() const
{
    for (const std::optional<FieldLimits>& limits : m_fields)
        if (limits)
            return false;
    return true;
}

LimitLevel Limits::level(int fieldIndex, double value) const
{
    const std::optional<FieldLimits>& limits = field(fieldIndex);
    return limits ? limitLevel(*limits, value) : LimitLevel::Normal;
}

LimitsFile parseLimits(QByteArrayView text)
{
    LimitsFile file;
    const QStringList lines = QString::fromUtf8(text).split(QLatin1Char('\n'));
    for (qsizetype n = 0; n < lines.size(); ++n) {
        // Tabs count as blanks between the numbers.
        const QString line = lines[n].trimmed().replace(QLatin1Char('\t'), QLatin1Char(' '));
        // Comments start with "#" or ";" and may be indented, since the line is trimmed first.
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')) || line.startsWith(QLatin1Char(';')))
            continue;
        QString problem;
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        // A line without "=", or one starting with "=", has an empty key and gets ExpectedForm.
        const QString key = equals > 0 ? line.left(equals).trimmed() : QString();
        std::optional<int> field;
        std::optional<FieldLimits> limits;
        if (key.isEmpty())
            problem = ExpectedForm;
        else if ((field = lineField(key, problem)))
            limits = lineLimits(line.mid(equals + 1), problem);
        if (field && limits)
            file.limits.set(*field, *limits);
        else if (++file.problemCount <= MaxReportedProblems)
            file.problems << QStringLiteral("line %1: %2").arg(n + 1).arg(problem);
    }
    // For example, with a maximum of 10 and 13 bad lines, the list ends with "… and 3 more bad
    // lines".
    if (const int more = file.problemCount - MaxReportedProblems; more > 0)
        file.problems << QStringLiteral("\u2026 and %1 more bad %2")
                             .arg(more)
                             .arg(more == 1 ? QLatin1String("line") : QLatin1String("lines"));
    return file;
}

LimitsFile readLimitsFile(const QString& path, bool mustExist)
{
    const SettingsText text = readSettingsFile(path);
    if (!text.read()) {
        LimitsFile none;
        // A missing file that was not named gives empty limits with no problem and a count of 0.
        // Any other read failure counts as one problem.
        if (mustExist || !text.missing) {
            none.problems << text.problem + QStringLiteral("; no limits are used");
            none.problemCount = 1;
        }
        return none;
    }
    LimitsFile file = parseLimits(text.bytes);
    for (QString& problem : file.problems)
        problem.prepend(displayPath(path) + QLatin1Char(' '));
    return file;
}

LimitCount countOutOfLimits(const Limits& limits, const BeaconRecord& record)
{
    LimitCount count;
    for (int i = 0; i < FieldCount; ++i) {
        // Fields without limits, and NaN values, come back Normal and are not counted.
        switch (limits.level(i, record.values[static_cast<size_t>(i)])) {
        case LimitLevel::Yellow: ++count.yellow; break;
        case LimitLevel::Red: ++count.red; break;
        case LimitLevel::Normal: break;
        }
    }
    return count;
}

QString outOfLimitsText(const LimitCount& count)
{
    // Nothing out gives an empty string; otherwise the summary reads like "3 values out of limits
    // (1 red, 2 yellow)" or "1 value out of limits (1 red)".
    if (count.total() == 0)
        return {};
    QStringList parts;
    if (count.red > 0)
        parts << QStringLiteral("%1 red").arg(count.red);
    if (count.yellow > 0)
        parts << QStringLiteral("%1 yellow").arg(count.yellow);
    return QStringLiteral("%1 %2 out of limits (%3)")
        .arg(count.total())
        .arg(count.total() == 1 ? QStringLiteral("value") : QStringLiteral("values"))
        .arg(parts.join(QStringLiteral(", ")));
}

} // namespace tavrik
