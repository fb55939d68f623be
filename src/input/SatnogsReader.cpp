#include "SatnogsReader.h"

#include "HexLine.h"
#include "RecordingFiles.h"
#include "decode/HexText.h"

#include <QDate>
#include <QTime>

#include <array>
#include <optional>
#include <string_view>

namespace tavrik {

namespace {

constexpr size_t BeaconLength = 216;
constexpr int ExportBase = 0;     // beacon byte k at buffer position k
constexpr size_t TimeLength = 19; // yyyy-MM-dd HH:mm:ss
constexpr qsizetype MaxLineLength = 4096;

// One frame as read from a line; frames longer than a beacon are only counted.
struct Frame
{
    std::array<quint8, BeaconLength> bytes{};
    size_t length = 0;
};

bool isDigits(std::string_view text)
{
    for (char c : text)
        if (c < '0' || c > '9')
            return false;
    return true;
}

int number(std::string_view digits)
{
    int n = 0;
    for (char c : digits)
        n = n * 10 + (c - '0');
    return n;
}

// yyyy-MM-dd HH:mm:ss naming a real date and time.
bool isValidTime(std::string_view t)
{
    if (t.size() != TimeLength || t[4] != '-' || t[7] != '-' || t[10] != ' ' || t[13] != ':' || t[16] != ':')
        return false;
    constexpr std::array<size_t, 6> numberStarts{0, 5, 8, 11, 14, 17};
    for (size_t start : numberStarts)
        if (!isDigits(t.substr(start, start == 0 ? 4 : 2)))
            return false;
    return QDate::isValid(number(t.substr(0, 4)), number(t.substr(5, 2)), number(t.substr(8, 2))) &&
           QTime::isValid(number(t.substr(11, 2)), number(t.substr(14, 2)), number(t.substr(17, 2)));
}

// The line without its line end and trailing blanks.
std::string_view trimmed(std::string_view line)
{
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t'))
        line.remove_suffix(1);
    return line;
}

// The frame of a line "time|hex", or nothing when the line has another form. The time is checked
// by the caller.
std::optional<Frame> frameOfLine(std::string_view line)
{
    if (line.size() <= TimeLength || line[TimeLength] != '|')
        return std::nullopt;
    const std::string_view hex = line.substr(TimeLength + 1);
    if (hex.empty() || hex.size() % 2 != 0)
        return std::nullopt;
    Frame frame;
    frame.length = hex.size() / 2;
    for (size_t i = 0; i < frame.length; ++i) {
        const int high = hexDigit(hex[2 * i]);
        const int low = hexDigit(hex[2 * i + 1]);
        if (high < 0 || low < 0)
            return std::nullopt;
        if (i < BeaconLength)
            frame.bytes[i] = static_cast<quint8>(high * 16 + low);
    }
    return frame;
}

bool isExportLine(std::string_view line)
{
    return frameOfLine(line) && isValidTime(line.substr(0, TimeLength));
}

} // namespace

SatnogsStream::SatnogsStream(Session& session, RecordSink& sink, const ReadOptions& options)
    : m_session(session), m_sink(sink), m_options(options)
{
}

void SatnogsStream::feed(QByteArrayView piece)
{
    const std::string_view text(piece.data(), static_cast<size_t>(piece.size()));
    size_t start = 0;
    for (size_t end; (end = text.find('\n', start)) != std::string_view::npos; start = end + 1) {
        const std::string_view line = text.substr(start, end - start);
        if (m_partial.isEmpty() && !m_overlong) {
            readLine(line);
        } else {
            keepPartial(line);
            endPartialLine();
        }
    }
    keepPartial(text.substr(start));
}

LoadResult SatnogsStream::finish()
{
    endPartialLine();
    return m_result;
}

void SatnogsStream::endPartialLine()
{
    if (m_overlong)
        ++m_result.notBeacons;
    else if (!m_partial.isEmpty())
        readLine(std::string_view(m_partial.constData(), static_cast<size_t>(m_partial.size())));
    m_partial.clear();
    m_overlong = false;
}

void SatnogsStream::keepPartial(std::string_view part)
{
    // A line far longer than a beacon's is no beacon: only the fact is kept, not its text.
    if (m_overlong || part.empty())
        return;
    if (m_partial.size() + qsizetype(part.size()) > MaxLineLength) {
        m_overlong = true;
        m_partial.clear();
        return;
    }
    m_partial.append(part.data(), qsizetype(part.size()));
}

void SatnogsStream::readLine(std::string_view line)
{
    if (m_firstLine) {
        m_firstLine = false;
        const QByteArrayView rest = withoutByteOrderMark(QByteArrayView(line.data(), qsizetype(line.size())));
        line = std::string_view(rest.data(), static_cast<size_t>(rest.size()));
    }
    line = trimmed(line);
    if (line.empty())
        return;
    const std::optional<Frame> frame = frameOfLine(line);
    const std::string_view time = line.substr(0, std::min(line.size(), TimeLength));
    if (!frame || frame->length != BeaconLength || !isValidTime(time)) {
        ++m_result.notBeacons;
        return;
    }
    m_session.setFrameTime(time.data(), qsizetype(time.size()));
    // Position 0 does not exist: byte 0, which no field reads, is kept aside in element 0.
    m_session.frameBuffer.data()[0] = frame->bytes[0];
    for (size_t k = 1; k < BeaconLength; ++k)
        m_session.frameBuffer.set(qint64(k), frame->bytes[k]);
    if (m_options.hexDump)
        writeHexLine(m_hexLine, frame->bytes.data(), qsizetype(BeaconLength),
                     m_options.addTimestamp ? &m_session.frameTimeText : nullptr);
    handOverBeacon(m_sink, m_session.frameBuffer, ExportBase, m_session.format, m_options.fileName,
                   m_options.hexDump ? QByteArrayView(m_hexLine) : QByteArrayView(), m_result);
}

LoadResult readSatnogs(QByteArrayView data, Session& session, RecordSink& sink, const ReadOptions& options)
{
    SatnogsStream stream(session, sink, options);
    stream.feed(data);
    return stream.finish();
}

LoadResult loadSatnogsFile(const QString& path, Session& session, RecordSink& sink, const ReadOptions& options)
{
    return streamRecording(path, options, [&](qint64) { return SatnogsStream(session, sink, options); });
}

QString notBeaconsText(int count)
{
    return count == 1 ? QStringLiteral("1 line was not a beacon")
                      : QStringLiteral("%1 lines were not beacons").arg(count);
}

bool looksLikeSatnogsExport(QByteArrayView data)
{
    data = withoutByteOrderMark(data);
    const std::string_view text(data.data(), static_cast<size_t>(data.size()));
    for (size_t start = 0; start < text.size();) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos)
            end = text.size();
        const std::string_view line = trimmed(text.substr(start, end - start));
        start = end + 1;
        if (!line.empty())
            return isExportLine(line);
    }
    return false;
}

} // namespace tavrik
