/*
 * Reads SatNOGS DB telemetry in two forms: export lines "time|hex|…|observer" and saved API pages
 * of JSON. SatnogsStream is fed the recording piece by piece, and the first character that is not
 * blank decides the form. A page is gathered whole and parsed in finish(). Lines are split at LF,
 * with a line that spans pieces kept in m_partial. Every frame, from a line or a page, goes
 * through takeFrame, which finds the beacon, normalises its time, fills the session's reception
 * and frame buffer, writes the hex line and hands the beacon to the sink. feed() may be called any
 * number of times, and finish() once at the end.
 */
#include "SatnogsReader.h"

#include "HexLine.h"
#include "RecordingFiles.h"
#include "decode/HexText.h"
#include "decode/UtcTime.h"
#include "mission/FrameForms.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <array>
#include <optional>
#include <string_view>

namespace tavrik {

namespace {

// The number of beacon bytes copied into the frame buffer from the offset where the beacon was
// found.
constexpr size_t BeaconLength = 216;
constexpr int ExportBase = 0;     // beacon byte k at buffer position k
constexpr size_t TimeLength = 19; // yyyy-MM-dd HH:mm:ss
// A longer line is counted as one non-beacon and its text is not kept; it also bounds how much
// blank lead-in feed() holds before choosing lines.
constexpr qsizetype MaxLineLength = 4096;
// A saved API page is read whole; SatNOGS serves 25 frames a page, some 15 KB.
constexpr qsizetype MaxPageSize = qsizetype(64) << 20;

// One frame as read from a line; of a frame longer than the frame buffer only the length is kept.
constexpr size_t MaxFrameLength = 512;
// length can exceed MaxFrameLength, and then bytes holds only the first 512; takeFrame does not
// search such a frame.
struct Frame
{
    std::array<quint8, MaxFrameLength> bytes{};
    size_t length = 0;
};

// yyyy-MM-dd HH:mm:ss naming a real date and time.

// The line without its line end and trailing blanks.
std::string_view trimmed(std::string_view line)
{
    // Dropping a CR here lets CR LF lines read like LF ones.
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t'))
        line.remove_suffix(1);
    return line;
}

// The frame of hex digits, or nothing when they are not an even, non-zero number of hex digits.
std::optional<Frame> frameOfHex(std::string_view hex)
{
    // "ABC" (odd) and "" give nothing; "0A1B" gives two bytes.
    if (hex.empty() || hex.size() % 2 != 0)
        return std::nullopt;
    Frame frame;
    frame.length = hex.size() / 2;
    for (size_t i = 0; i < frame.length; ++i) {
        const int high = hexDigit(hex[2 * i]);
        const int low = hexDigit(hex[2 * i + 1]);
        // Every digit pair is checked, also beyond byte 512, so a long frame with one bad digit
        // still gives nothing; 1200 digits give length 600 with bytes 0 to 511 stored.
        if (high < 0 || low < 0)
            return std::nullopt;
        if (i < MaxFrameLength)
            frame.bytes[i] = static_cast<quint8>(high * 16 + low);
    }
    return frame;
}

// A reception time yyyy-MM-dd HH:mm:ss or yyyy-MM-ddTHH:mm:ss, either followed by fractions of a
// second and a "Z", as yyyy-MM-dd HH:mm:ss in out; its seconds since 1970, or nothing when the
// text is no such valid time.
std::optional<qint64> normalTime(std::string_view text, std::array<char, TimeLength>& out)
{
    // Character 10 separates date and time; it becomes a space in out, so "…ddTHH…" and "…dd HH…"
    // give the same text.
    if (text.size() < TimeLength || (text[10] != ' ' && text[10] != 'T'))
        return std::nullopt;
    std::copy_n(text.begin(), TimeLength, out.begin());
    out[10] = ' ';
    std::string_view rest = text.substr(TimeLength);
    if (!rest.empty() && rest.front() == '.') {
        // digits starts at 1 to pass the dot; a dot with no digit after it fails.
        size_t digits = 1;
        while (digits < rest.size() && rest[digits] >= '0' && rest[digits] <= '9')
            ++digits;
        if (digits == 1)
            return std::nullopt;
        rest.remove_prefix(digits);
    }
    // Only a single trailing Z is allowed; an offset such as "+00:00" or text after the Z fails.
    if (rest == "Z")
        rest = {};
    if (!rest.empty())
        return std::nullopt;
    // Whether the date and time exist is left to utcTimeSeconds; the fractions are dropped, so
    // ".750" gives the same seconds as none.
    return utcTimeSeconds(QLatin1StringView(out.data(), qsizetype(out.size())));
}

// A line's fields: time, hex and observer (a last further field that is not empty).
struct LineFields
{
    std::string_view time, hex, observer;
};

std::optional<LineFields> fieldsOfLine(std::string_view line)
{
    // "t|h" gives time t, hex h and no observer; "t|h|x|o" gives observer o; "t|h|" gives an empty
    // observer.
    const size_t bar = line.find('|');
    if (bar == std::string_view::npos)
        return std::nullopt;
    LineFields fields;
    fields.time = line.substr(0, bar);
    const std::string_view rest = line.substr(bar + 1);
    const size_t next = rest.find('|');
    fields.hex = rest.substr(0, next);
    if (next != std::string_view::npos)
        fields.observer = rest.substr(rest.rfind('|') + 1);
    return fields;
}

// The time and hex must be valid, but the frame need not hold a beacon.
bool isExportLine(std::string_view line)
{
    const std::optional<LineFields> fields = fieldsOfLine(line);
    std::array<char, TimeLength> time;
    return fields && frameOfHex(fields->hex) && normalTime(fields->time, time).has_value();
}

std::string_view viewOf(const QByteArray& bytes)
{
    return std::string_view(bytes.constData(), static_cast<size_t>(bytes.size()));
}

} // namespace

// m_name is only for messages; the reception's source is set once, so every record of this stream
// carries the file name.
SatnogsStream::SatnogsStream(ReaderState& session, RecordSink& sink, const ReadOptions& options, const QString& name)
    : m_session(session), m_sink(sink), m_options(options), m_name(name.isEmpty() ? options.fileName : name)
{
    session.reception.source = options.fileName;
}

void SatnogsStream::feed(QByteArrayView piece)
{
    // Until the form is known, pieces are held in m_partial.
    if (m_form == Form::Unknown) {
        // The first character that is not blank tells a page from an export: what comes before it
        // is held until it arrives.
        m_partial.append(piece);
        const QByteArrayView head = withoutByteOrderMark(m_partial);
        const std::string_view text(head.data(), static_cast<size_t>(head.size()));
        const size_t first = text.find_first_not_of(" \t\r\n");
        // A piece that ends inside a byte order mark, such as the single byte EF, would otherwise
        // be taken as the first character.
        if (first != std::string_view::npos && QByteArrayView("\xEF\xBB\xBF").startsWith(m_partial))
            return; // a byte order mark begun
        // Only blanks so far: wait for more, up to MaxLineLength, then treat the file as lines.
        if (first == std::string_view::npos && m_partial.size() <= MaxLineLength)
            return;
        m_form =
            first != std::string_view::npos && (text[first] == '[' || text[first] == '{') ? Form::Page : Form::Lines;
        // The held bytes are fed again along the chosen form; the mark is stripped for a page
        // because the JSON parser would fail on it, and for lines readLine strips it.
        const QByteArray held = std::exchange(m_partial, {});
        feed(m_form == Form::Page ? withoutByteOrderMark(held) : QByteArrayView(held));
        return;
    }
    if (m_form == Form::Page) {
        // Once too large, the page stays refused even when later pieces are small; readPage then
        // reports the size.
        if (m_page.size() + piece.size() > MaxPageSize)
            m_pageTooLarge = true;
        else if (!m_pageTooLarge)
            m_page.append(piece);
        return;
    }
    const std::string_view text(piece.data(), static_cast<size_t>(piece.size()));
    size_t start = 0;
    // A line with no pending tail is read straight from the piece without a copy; otherwise it is
    // joined to the tail first.
    for (size_t end; (end = text.find('\n', start)) != std::string_view::npos; start = end + 1) {
        const std::string_view line = text.substr(start, end - start);
        if (m_partial.isEmpty() && !m_overlong) {
            readLine(line);
        } else {
            keepPartial(line);
            endPartialLine();
        }
    }
    // The text after the last LF waits for the next piece or for finish().
    keepPartial(text.substr(start));
}

LoadResult SatnogsStream::finish()
{
    // A page is parsed only now, when it is whole; for lines, a last line without LF is read here.
    if (m_form == Form::Page)
        readPage();
    else
        endPartialLine();
    return m_result;
}

void SatnogsStream::readPage()
{
    m_result.apiPage = true;
    // The size reason stands unless parseTelemetryPage replaces it with its own.
    QString why = QStringLiteral("it is larger than %1 MiB").arg(MaxPageSize >> 20);
    const std::optional<TelemetryPage> page =
        m_pageTooLarge ? std::nullopt : parseTelemetryPage(std::exchange(m_page, {}), why);
    if (!page) {
        m_result.ok = false;
        m_result.error = QStringLiteral("%1 is not a saved SatNOGS DB API page: %2").arg(m_name, why);
        return;
    }
    takePage(*page);
}

void SatnogsStream::takePage(const TelemetryPage& page)
{
    // Set here as well because readTelemetryPage calls takePage without passing through readPage.
    m_result.apiPage = true;
    // The page lists the newest frame first.
    for (auto frame = page.frames.rbegin(); frame != page.frames.rend(); ++frame)
        takeFrame(viewOf(frame->timestamp), viewOf(frame->frame), viewOf(frame->observer));
}

void SatnogsStream::endPartialLine()
{
    // An overlong line counts once as a non-beacon, however many pieces it spanned.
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
    // 4000 bytes held plus a 200-byte part exceed 4096: the line is marked overlong, and its
    // further parts are ignored until endPartialLine.
    if (m_partial.size() + qsizetype(part.size()) > MaxLineLength) {
        m_overlong = true;
        m_partial.clear();
        return;
    }
    m_partial.append(part.data(), qsizetype(part.size()));
}

void SatnogsStream::readLine(std::string_view line)
{
    // A byte order mark can only stand at the start of the first line.
    if (m_firstLine) {
        m_firstLine = false;
        const QByteArrayView rest = withoutByteOrderMark(QByteArrayView(line.data(), qsizetype(line.size())));
        line = std::string_view(rest.data(), static_cast<size_t>(rest.size()));
    }
    line = trimmed(line);
    // Blank lines are neither beacons nor counted.
    if (line.empty())
        return;
    const std::optional<LineFields> fields = fieldsOfLine(line);
    // A line without a bar is counted as a non-beacon.
    if (!fields) {
        ++m_result.notBeacons;
        return;
    }
    takeFrame(fields->time, fields->hex, fields->observer);
}

void SatnogsStream::takeFrame(std::string_view timeText, std::string_view hex, std::string_view observer)
{
    const std::optional<Frame> frame = frameOfHex(hex);
    std::array<char, TimeLength> time;
    // A frame of 216 bytes is the beacon; one of another length when it holds the beacon in exactly
    // one form.
    std::optional<BeaconInFrame> found;
    // A frame longer than MaxFrameLength is not searched, because its bytes are not all kept, and
    // so it counts as a non-beacon.
    if (frame && frame->length <= MaxFrameLength)
        found = findBeaconInFrame(QByteArrayView(frame->bytes.data(), qsizetype(frame->length)), false);
    // The time is checked only for a frame holding a beacon; a beacon with a bad time counts as a
    // non-beacon too.
    const std::optional<qint64> seconds = found ? normalTime(timeText, time) : std::nullopt;
    if (!seconds) {
        ++m_result.notBeacons;
        return;
    }
    m_session.setFrameTime(time.data(), qsizetype(time.size()));
    Reception& reception = m_session.reception;
    reception.utcMs = *seconds * 1000;
    // The UTF-8 conversion runs only when the observer changes; the emptiness test also clears a
    // station left by an earlier reader when this frame names none.
    if (viewOf(m_observer) != observer || reception.station.isEmpty() != observer.empty()) {
        m_observer = QByteArray(observer.data(), qsizetype(observer.size()));
        reception.station = QString::fromUtf8(m_observer);
    }
    // Position 0 does not exist: byte 0, which no field reads, is kept aside in element 0.
    const quint8* beacon = frame->bytes.data() + found->offset;
    m_session.frameBuffer.data()[0] = beacon[0];
    for (size_t k = 1; k < BeaconLength; ++k)
        m_session.frameBuffer.set(qint64(k), beacon[k]);
    reception.form = found->form;
    // The hex line shows the whole frame, not only the beacon, with the time in front only when
    // addTimestamp is set.
    if (m_options.hexDump)
        writeHexLine(m_hexLine, frame->bytes.data(), qsizetype(frame->length),
                     m_options.addTimestamp ? &m_session.frameTimeText : nullptr);
    handOverBeacon(m_sink, m_session.frameBuffer, ExportBase, m_session.format, m_session.reception,
                   m_options.hexDump ? QByteArrayView(m_hexLine) : QByteArrayView(), m_result);
}

LoadResult readSatnogs(QByteArrayView data, ReaderState& session, RecordSink& sink, const ReadOptions& options)
{
    // All data goes in one piece, so the form is decided on the whole text.
    SatnogsStream stream(session, sink, options);
    stream.feed(data);
    return stream.finish();
}

LoadResult readTelemetryPage(const TelemetryPage& page, ReaderState& session, RecordSink& sink,
                             const ReadOptions& options)
{
    SatnogsStream stream(session, sink, options);
    // takePage bypasses feed(), so the form stays Unknown and finish() only calls endPartialLine,
    // which finds nothing held.
    stream.takePage(page);
    return stream.finish();
}

LoadResult loadSatnogsFile(const QString& path, ReaderState& session, RecordSink& sink, const ReadOptions& options)
{
    // The file size is not used; messages name the file by displayPath.
    return streamRecording(path, options,
                           [&](qint64) { return SatnogsStream(session, sink, options, displayPath(path)); });
}

QString notBeaconsText(int count, bool frames)
{
    // frames is true for an API page, whose items are frames rather than lines.
    if (frames)
        return count == 1 ? QStringLiteral("1 frame was not a beacon")
                          : QStringLiteral("%1 frames were not beacons").arg(count);
    return count == 1 ? QStringLiteral("1 line was not a beacon")
                      : QStringLiteral("%1 lines were not beacons").arg(count);
}

bool looksLikeSatnogsExport(QByteArrayView data)
{
    data = withoutByteOrderMark(data);
    const std::string_view text(data.data(), static_cast<size_t>(data.size()));
    const size_t first = text.find_first_not_of(" \t\r\n");
    // The data may be only the head of a file, so JSON is not parsed, only searched for one of the
    // two keys.
    if (first != std::string_view::npos && (text[first] == '[' || text[first] == '{'))
        return text.find("\"frame\"") != std::string_view::npos || text.find("\"results\"") != std::string_view::npos;
    for (size_t start = 0; start < text.size();) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos)
            end = text.size();
        const std::string_view line = trimmed(text.substr(start, end - start));
        start = end + 1;
        // Only the first line that is not blank decides.
        if (!line.empty())
            return isExportLine(line);
    }
    return false;
}

std::optional<TelemetryPage> parseTelemetryPage(const QByteArray& json, QString& why)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (document.isNull()) {
        why = QStringLiteral("no JSON at byte %1: %2").arg(error.offset).arg(error.errorString());
        return std::nullopt;
    }
    TelemetryPage page;
    QJsonArray items;
    // A bare array is taken as the list of frames, with no next page.
    if (document.isArray()) {
        items = document.array();
    } else {
        const QJsonObject object = document.object();
        const QJsonValue results = object.value(QLatin1String("results"));
        if (!results.isArray()) {
            why = QStringLiteral("an object without a \"results\" array");
            return std::nullopt;
        }
        items = results.toArray();
        const QJsonValue next = object.value(QLatin1String("next"));
        // next may be a string, null or absent; any other value fails the page.
        if (!next.isString() && !next.isNull() && !next.isUndefined()) {
            why = QStringLiteral("\"next\" is no URL");
            return std::nullopt;
        }
        page.next = next.toString();
    }
    page.frames.reserve(size_t(items.size()));
    for (qsizetype i = 0; i < items.size(); ++i) {
        const QJsonObject item = items.at(i).toObject();
        const QJsonValue frame = item.value(QLatin1String("frame"));
        const QJsonValue timestamp = item.value(QLatin1String("timestamp"));
        const QJsonValue observer = item.value(QLatin1String("observer"));
        // A single bad item fails the whole page; the number given is counted from 1.
        if (!items.at(i).isObject() || !frame.isString() || !timestamp.isString()) {
            why = QStringLiteral("item %1 is no object with the strings \"frame\" and \"timestamp\"").arg(i + 1);
            return std::nullopt;
        }
        // frame and timestamp are kept as Latin-1 and the observer as UTF-8, empty when the item
        // has none.
        page.frames.push_back({frame.toString().toLatin1(), timestamp.toString().toLatin1(),
                               observer.isString() ? observer.toString().toUtf8() : QByteArray()});
    }
    return page;
}

} // namespace tavrik
