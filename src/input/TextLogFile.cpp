#include "TextLogFile.h"

#include "FileSafety.h"
#include "RecordingFiles.h"

#include <string_view>

namespace tavrik {

namespace {

// A length line of either generation of gr-satellites: "pdu_length = 216", or
// "pdu length =        216 bytes".
bool isLengthLine(std::string_view line)
{
    while (!line.empty() && isBlank(line.front()))
        line.remove_prefix(1);
    return (line.starts_with("pdu_length") || line.starts_with("pdu length")) &&
           line.find('=') != std::string_view::npos;
}

// The line of asterisks that closes a printed packet: nothing else on it.
bool isClosingLine(std::string_view line)
{
    while (!line.empty() && (isBlank(line.back()) || line.back() == '\r'))
        line.remove_suffix(1);
    return line.size() >= 33 && line.find_first_not_of('*') == std::string_view::npos;
}

} // namespace

bool isGrSatellitesLog(const QByteArray& data)
{
    if (data.contains('\0') || data.contains('\xC0'))
        return false;
    const QByteArrayView body = withoutByteOrderMark(data);
    const std::string_view text(body.data(), size_t(body.size()));
    for (size_t start = 0; start < text.size();) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos)
            end = text.size();
        const std::string_view line = text.substr(start, end - start);
        if (isLengthLine(line) || isClosingLine(line))
            return true;
        start = end + 1;
    }
    return false;
}

LineEnds normalizeLineEnds(const QString& path, QByteArray& data)
{
    if (data.contains("\r\n") || !data.contains('\n'))
        return LineEnds::Kept;
    if (!isGrSatellitesLog(data))
        return LineEnds::NotALog;
    // The file as it is now must be the file whose bytes are in data.
    const std::optional<FileState> read = fileState(path);
    if (!read || read->size != data.size())
        return LineEnds::LeftUnchanged;
    QByteArray rewritten;
    rewritten.reserve(data.size() + data.count('\n'));
    for (const char c : data) {
        if (c == '\n')
            rewritten += '\r';
        rewritten += c;
    }
    switch (replaceFileInPlace(path, *read, rewritten)) {
    case ReplaceRefusal::None: data = std::move(rewritten); return LineEnds::Rewritten;
    case ReplaceRefusal::ReadOnly: return LineEnds::ReadOnly;
    case ReplaceRefusal::WriteFailed: return LineEnds::WriteFailed;
    case ReplaceRefusal::InUse:
    case ReplaceRefusal::RecentlyWritten:
    case ReplaceRefusal::CannotKeep: break;
    }
    return LineEnds::LeftUnchanged;
}

} // namespace tavrik
