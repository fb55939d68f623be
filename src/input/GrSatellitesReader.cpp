#include "GrSatellitesReader.h"

#include "RecordingFiles.h"
#include "decode/HexText.h"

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

LoadResult readGrSatellites(QByteArrayView data, Session& session, RecordSink& sink, const ReadOptions& options)
{
    LoadResult result;
    qint16 pduLength = 0;
    data = withoutByteOrderMark(data);
    const std::string_view text(data.data(), static_cast<size_t>(data.size()));
    constexpr size_t ProgressStep = 1 << 20;
    size_t nextProgress = ProgressStep;
    for (size_t start = 0; start < text.size();) {
        if (options.progress && start >= nextProgress) {
            options.progress(qint64(start));
            nextProgress = start + ProgressStep;
        }
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos)
            end = text.size();
        const std::string_view line = text.substr(start, end - start);
        start = end + 1;

        if (auto length = lengthOfLine(line))
            pduLength = *length;
        if (line.size() >= 14 && line[0] == '2' && line[1] == '0' && line[13] == ':')
            session.setFrameTime(line.data(), qsizetype(std::min<size_t>(line.size(), 19)));
        if (line.size() >= 2 && line[0] == '0' && line[1] == '0')
            storeHexLine(line, session.frameBuffer);
        if (line.find(EndMark) != std::string_view::npos && pduLength == BeaconLength)
            handOverBeacon(sink, session.frameBuffer, TextBase, session.format, options.fileName, {}, result);
    }
    return result;
}

} // namespace tavrik
