#include "GrSatellitesReader.h"

#include "RecordingFiles.h"
#include "TextLogFile.h"
#include "decode/HexText.h"
#include "decode/UtcTime.h"
#include "mission/FrameForms.h"

#include <charconv>
#include <cmath>
#include <string>
#include <string_view>

namespace tavrik {

namespace {

constexpr int BeaconLength = 216;
constexpr int TextBase = 0;                                               // packet byte k at buffer position k
constexpr std::string_view EndMark = "*********************************"; // 33 asterisks

// The decimal number at the start of text after leading blanks: sign, digits, a decimal point and
// an exponent, up to the first character that cannot continue it. Rounded half to even; nothing
// when it does not fit a signed 16-bit integer.
std::optional<qint16> decimalNumber(std::string_view text)
{
    size_t i = 0;
    while (i < text.size() && isBlank(text[i]))
        ++i;
    std::string number;
    auto digits = [&] {
        while (i < text.size() && text[i] >= '0' && text[i] <= '9')
            number += text[i++];
    };
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        number += text[i++];
    digits();
    if (i < text.size() && text[i] == '.') {
        number += text[i++];
        digits();
    }
    if (i + 1 < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        const size_t mark = number.size();
        number += 'e';
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-'))
            number += text[i++];
        const size_t before = number.size();
        digits();
        if (number.size() == before)
            number.resize(mark); // "e" without digits ends the number before it
    }
    // from_chars reads the C form whatever the process's locale: a comma-decimal LC_NUMERIC, as
    // the window sets it, must not turn "215.6" into 215.
    const char* first = number.data() + (!number.empty() && number[0] == '+' ? 1 : 0);
    double parsed = 0;
    if (std::from_chars(first, number.data() + number.size(), parsed).ec == std::errc::result_out_of_range)
        parsed = number.find("e-") != std::string::npos ? 0.0 : HUGE_VAL; // underflow reads 0
    const double value = std::nearbyint(parsed);
    if (!(value >= -32768 && value <= 32767))
        return std::nullopt;
    return static_cast<qint16>(value);
}

std::optional<qint16> lengthOfLine(std::string_view line)
{
    if (line.find("pdu_length") != std::string_view::npos)
        return line.size() > 13 ? decimalNumber(line.substr(13)) : qint16(0);
    if (line.find("pdu length") != std::string_view::npos) {
        const size_t equals = line.find('=');
        if (equals != std::string_view::npos)
            return decimalNumber(line.substr(equals + 1));
    }
    return std::nullopt;
}

// The usual token, two hex digits, without the general parser.
std::optional<qint32> hexPair(std::string_view token)
{
    if (token.size() != 2)
        return std::nullopt;
    const int high = hexDigit(token[0]);
    const int low = hexDigit(token[1]);
    if (high < 0 || low < 0)
        return std::nullopt;
    return high * 16 + low;
}

void storeHexLine(std::string_view line, FrameBuffer& buffer)
{
    // Tokens are split at every single space; token 0 is the offset with its colons removed.
    const char* p = line.data();
    const char* const end = p + line.size();
    std::string offsetText;
    for (; p < end && *p != ' '; ++p)
        if (*p != ':')
            offsetText += *p;
    const qint64 offset = parseHexText(offsetText);
    // p stands on the space before token k + 1, or at the end when there is none.
    for (int k = 0; k < 16 && p < end; ++k) {
        const char* const start = p + 1;
        for (p = start; p < end && *p != ' ';)
            ++p;
        const std::string_view token(start, static_cast<size_t>(p - start));
        const auto pair = hexPair(token);
        const qint32 value = pair ? *pair : parseHexText(QByteArrayView(token.data(), qsizetype(token.size())));
        if (value < 0 || value > 255)
            continue;
        // Byte 0 has no position; it is kept aside for the sinks that keep whole beacons.
        if (offset + k == 0)
            buffer.data()[0] = static_cast<quint8>(value);
        else
            buffer.set(offset + k, static_cast<quint8>(value));
    }
}

} // namespace

GrSatellitesStream::GrSatellitesStream(ReaderState& session, RecordSink& sink, const ReadOptions& options,
                                       bool passText)
    : m_session(session), m_sink(sink), m_options(options), m_passText(passText)
{
    session.reception.source = options.fileName;
}

void GrSatellitesStream::feed(QByteArrayView piece)
{
    if (m_passText)
        m_sink.textLogPiece(piece);
    noteBytes(piece);
    const std::string_view text(piece.data(), static_cast<size_t>(piece.size()));
    size_t start = 0;
    for (size_t end; (end = text.find('\n', start)) != std::string_view::npos; start = end + 1) {
        if (m_partial.isEmpty()) {
            readLine(text.substr(start, end - start));
        } else {
            m_partial.append(text.data() + start, qsizetype(end - start));
            readLine(std::string_view(m_partial.constData(), static_cast<size_t>(m_partial.size())));
            m_partial.clear();
        }
    }
    m_partial.append(text.data() + start, qsizetype(text.size() - start));
}

void GrSatellitesStream::noteBytes(QByteArrayView piece)
{
    // Each byte is looked for only until it is found once.
    m_seen.lineFeed = m_seen.lineFeed || piece.contains('\n');
    m_seen.carriageReturn = m_seen.carriageReturn || piece.contains('\r');
    m_seen.binary = m_seen.binary || piece.contains('\0') || piece.contains('\xC0');
}

LoadResult GrSatellitesStream::finish()
{
    // The last line need not end in LF.
    if (!m_partial.isEmpty())
        readLine(std::string_view(m_partial.constData(), static_cast<size_t>(m_partial.size())));
    m_partial.clear();
    return m_result;
}

void GrSatellitesStream::readLine(std::string_view line)
{
    if (m_firstLine) {
        // A byte order mark before the first line is no part of it.
        m_firstLine = false;
        const QByteArrayView rest = withoutByteOrderMark(QByteArrayView(line.data(), qsizetype(line.size())));
        line = std::string_view(rest.data(), static_cast<size_t>(rest.size()));
    }
    m_seen.logLine = m_seen.logLine || isGrSatellitesLogLine(line);
    if (auto length = lengthOfLine(line))
        m_pduLength = *length;
    if (line.size() >= 14 && line[0] == '2' && line[1] == '0' && line[13] == ':')
        takeTime(line.substr(0, 19));
    if (line.size() >= 2 && line[0] == '0' && line[1] == '0')
        storeHexLine(line, m_session.frameBuffer);
    if (line.find(EndMark) != std::string_view::npos)
        endPacket();
}

void GrSatellitesStream::endPacket()
{
    // A packet of 216 bytes is the beacon; one of another length when it holds the beacon in exactly
    // one form. Packet byte k stands at buffer position k (byte 0 kept aside in element 0).
    std::optional<BeaconInFrame> found;
    if (m_pduLength == BeaconLength)
        found = BeaconInFrame{FrameForm::Beacon, 0};
    else if (m_pduLength > 0 && m_pduLength <= FrameBuffer::Size)
        found = findBeaconInFrame(QByteArrayView(m_session.frameBuffer.data(), m_pduLength), false);
    if (!found)
        return;
    m_session.reception.form = found->form;
    handOverBeacon(m_sink, m_session.frameBuffer, TextBase + int(found->offset), m_session.format, m_session.reception,
                   {}, m_result);
}

void GrSatellitesStream::takeTime(std::string_view text)
{
    m_session.setFrameTime(text.data(), qsizetype(text.size()));
    const std::optional<qint64> seconds = utcTimeSeconds(QLatin1StringView(text.data(), qsizetype(text.size())));
    m_session.reception.utcMs = seconds ? *seconds * 1000 : Reception::NoTime;
}

LoadResult readGrSatellites(QByteArrayView data, ReaderState& session, RecordSink& sink, const ReadOptions& options)
{
    GrSatellitesStream stream(session, sink, options);
    // Progress is told every mebibyte, as a file read in pieces tells it.
    constexpr qsizetype ProgressStep = 1 << 20;
    for (qsizetype start = 0; start < data.size(); start += ProgressStep) {
        stream.feed(data.sliced(start, std::min(ProgressStep, data.size() - start)));
        if (options.progress)
            options.progress(std::min(start + ProgressStep, data.size()));
    }
    return stream.finish();
}

LoadResult loadGrSatellitesFile(const QString& path, ReaderState& session, RecordSink& sink, const ReadOptions& options,
                                TextSeen* seen, qint64 pieceSize)
{
    std::optional<GrSatellitesStream> stream;
    const LoadResult result = streamRecording(
        path, options,
        [&](qint64 size) -> GrSatellitesStream& {
            if (options.hexDump)
                sink.textLogStarts(size);
            return stream.emplace(session, sink, options, options.hexDump);
        },
        pieceSize);
    if (seen && stream)
        *seen = stream->seen();
    return result;
}

} // namespace tavrik
