#pragma once

#include "decode/FieldTable.h"

#include <QByteArrayView>
#include <QString>
#include <QStringList>

#include <array>
#include <optional>

namespace tavrik {

struct BeaconRecord;

// Where a value stands against its field's limits.
enum class LimitLevel { Normal, Yellow, Red };

// One field's limits in the field's scaled unit (volts, degrees, ...). A value below redLow or
// above redHigh is red; otherwise one below yellowLow or above yellowHigh is yellow. A side
// without a limit holds -infinity (the lows) or +infinity (the highs). Always
// redLow <= yellowLow <= yellowHigh <= redHigh. persistence is how many beacons in a row must be
// out of limits before an alarm begins, and back inside before it ends (1..MaxPersistence).
struct FieldLimits
{
    double redLow;
    double yellowLow;
    double yellowHigh;
    double redHigh;
    int persistence = 1;
};

inline constexpr int MaxPersistence = 10000;

// The level of value; a value that is not a number is Normal.
LimitLevel limitLevel(const FieldLimits& limits, double value);

// The limits of the 95 fields, by field index; a field may have none.
class Limits
{
public:
    const std::optional<FieldLimits>& field(int fieldIndex) const { return m_fields[static_cast<size_t>(fieldIndex)]; }
    void set(int fieldIndex, const FieldLimits& limits) { m_fields[static_cast<size_t>(fieldIndex)] = limits; }
    bool isEmpty() const;
    // Normal for a field without limits.
    LimitLevel level(int fieldIndex, double value) const;

private:
    std::array<std::optional<FieldLimits>, FieldCount> m_fields{};
};

// A limits file read: the limits of its good lines, and what was wrong with it.
struct LimitsFile
{
    Limits limits;
    // One text per bad line ("line 7: ..."), the first MaxReportedProblems of them, then
    // "… and 12 more bad lines" when there were more.
    QStringList problems;
    int problemCount = 0; // all bad lines, or 1 for a file that was not read
};

// Reads limits.ini text line by line (UTF-8, LF or CR LF):
//   Batt Voltage = 7.0 7.4 8.6 8.8
// that is a field, "=", then red-low, yellow-low, yellow-high and red-high, separated by blanks,
// with "." as decimal separator; "-" leaves a side without that limit. An optional fifth value is
// the persistence, a whole number of beacons (Batt Voltage = 7.0 7.4 8.6 8.8 3); without it, 1. The field is its index
// (0..94) or its caption, in any case and with runs of blanks counting as one; a caption that
// several fields share must be given as an index. Empty lines and lines whose first non-blank
// character is "#" or ";" are skipped. A bad line is skipped and reported once with its number,
// quoting the file only through quotedSettingText; when a field appears twice, the later line wins.
LimitsFile parseLimits(QByteArrayView text);

// The file at path, read with readSettingsFile and parsed; every problem text begins with the path.
// A missing file gives no limits and, unless mustExist (a file named on the command line), no
// problem; any other file that is not read gives no limits and one problem that says why.
LimitsFile readLimitsFile(const QString& path, bool mustExist);

// How many of a record's values are outside their limits.
struct LimitCount
{
    int yellow = 0;
    int red = 0;
    int total() const { return yellow + red; }
};
LimitCount countOutOfLimits(const Limits& limits, const BeaconRecord& record);

// "1 value out of limits (1 red)", "3 values out of limits (1 red, 2 yellow)"; empty for none.
QString outOfLimitsText(const LimitCount& count);

} // namespace tavrik
