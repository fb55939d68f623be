/*
 * Recognises gr-satellites text logs by their length lines and closing lines, and rewrites a log's
 * LF line ends as CR LF on disk. normalizeLineEnds reads the file once in pieces through
 * readInPieces, feeding a LineEndScan that gathers everything the outcome depends on. It then
 * reads the file again inside replaceFileInPlace to write the rewritten copy. The file state taken
 * before the scan is the one handed to the replacement, and both reads must match its size, so a
 * file that changes between them is not rewritten.
 */
#include "TextLogFile.h"

#include "FileSafety.h"
#include "RecordingFiles.h"

#include <QFile>

#include <string_view>

namespace tavrik {

namespace {

// A length line of either generation of gr-satellites: "pdu_length = 216", or
// "pdu length =        216 bytes".
bool isLengthLine(std::string_view line)
{
    // Leading blanks are allowed, so an indented "   pdu_length = 216" still counts; the "=" test
    // stops a line that only begins with those words from counting.
    while (!line.empty() && isBlank(line.front()))
        line.remove_prefix(1);
    return (line.starts_with("pdu_length") || line.starts_with("pdu length")) &&
           line.find('=') != std::string_view::npos;
}

// The line of asterisks that closes a printed packet: nothing else on it.
bool isClosingLine(std::string_view line)
{
    // A trailing CR is stripped too, so a closing line in a CR LF file still matches.
    while (!line.empty() && (isBlank(line.back()) || line.back() == '\r'))
        line.remove_suffix(1);
    // An empty or all-blank line fails the size test, and so does a row of fewer than 33
    // asterisks.
    return line.size() >= 33 && line.find_first_not_of('*') == std::string_view::npos;
}

} // namespace

bool isGrSatellitesLogLine(std::string_view line)
{
    return isLengthLine(line) || isClosingLine(line);
}

bool isGrSatellitesLog(const QByteArray& data)
{
    // A NUL or FEND (0xC0) byte anywhere marks binary data, such as a KISS recording, whatever its
    // lines say.
    if (data.contains('\0') || data.contains('\xC0'))
        return false;
    const QByteArrayView body = withoutByteOrderMark(data);
    const std::string_view text(body.data(), size_t(body.size()));
    // Lines are split on LF only; a CR left at a line's end is dropped by the closing-line test
    // and does not matter to the length-line test.
    for (size_t start = 0; start < text.size();) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos)
            end = text.size();
        const std::string_view line = text.substr(start, end - start);
        if (isGrSatellitesLogLine(line))
            return true;
        start = end + 1;
    }
    return false;
}

namespace {

// What the line-end rewrite needs to know of a text, read in pieces.
class LineEndScan
{
public:
    void feed(QByteArrayView piece)
    {
        if (piece.isEmpty())
            return;
        // A CR LF pair split across two pieces is caught by remembering whether the previous piece
        // ended in CR.
        crLf = crLf || (m_lastWasCr && piece.front() == '\n') || piece.contains("\r\n");
        m_lastWasCr = piece.back() == '\r';
        lineFeed = lineFeed || piece.contains('\n');
        binary = binary || piece.contains('\0') || piece.contains('\xC0');
        // Lines are looked at only until one tells a log.
        if (logLine)
            return;
        const std::string_view text(piece.data(), static_cast<size_t>(piece.size()));
        size_t start = 0;
        // Each complete line is joined to any part carried over from earlier pieces and then
        // tested; the loop stops at the first log line, and the rest of the piece is not kept.
        for (size_t end; !logLine && (end = text.find('\n', start)) != std::string_view::npos; start = end + 1) {
            m_partial.append(text.data() + start, qsizetype(end - start));
            endLine();
        }
        if (!logLine)
            m_partial.append(text.data() + start, qsizetype(text.size() - start));
    }
    void finish()
    {
        // A last line with no LF is tested only here, so a scan must end with finish().
        if (!logLine && !m_partial.isEmpty())
            endLine();
    }

    bool crLf = false;
    bool lineFeed = false;
    bool binary = false;
    bool logLine = false;

private:
    void endLine()
    {
        QByteArrayView line = m_partial;
        if (m_firstLine)
            line = withoutByteOrderMark(line);
        m_firstLine = false;
        logLine = isGrSatellitesLogLine(std::string_view(line.data(), size_t(line.size())));
        m_partial.clear();
    }

    QByteArray m_partial;
    bool m_firstLine = true;
    bool m_lastWasCr = false;
};

// 64 KiB per read: neither pass holds more of the file than one piece and its rewritten copy.
constexpr qint64 PieceSize = 1 << 16;

// Reads the file at path in pieces into take; false when it cannot be read to its end.
template <typename Take> bool readInPieces(const QString& path, Take take)
{
    if (regularFileProblem(path))
        return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QByteArray piece(PieceSize, Qt::Uninitialized);
    for (;;) {
        const qint64 n = file.read(piece.data(), PieceSize);
        // A count of zero is the end of the file and counts as success; a negative count is a read
        // error.
        if (n <= 0)
            return n == 0;
        if (!take(QByteArrayView(piece.constData(), n)))
            return false;
    }
}

} // namespace

LineEnds normalizeLineEnds(const QString& path)
{
    // The file as it is before it is scanned must be the file that is rewritten.
    const std::optional<FileState> read = fileState(path);
    LineEndScan scan;
    qint64 size = 0;
    const bool scanned = readInPieces(path, [&](QByteArrayView piece) {
        scan.feed(piece);
        size += piece.size();
        return true;
    });
    scan.finish();
    // Either failure leaves the file alone and does not say why.
    if (!scanned || !read)
        return LineEnds::LeftUnchanged;
    // One CR LF anywhere, or no LF at all, leaves the line ends as they are, even in a file that
    // mixes LF and CR LF.
    if (scan.crLf || !scan.lineFeed)
        return LineEnds::Kept;
    // A log line does not outweigh a NUL or FEND byte: either that byte or a missing log line
    // gives NotALog.
    if (scan.binary || !scan.logLine)
        return LineEnds::NotALog;
    // The size read must equal the size in the state taken before the scan; otherwise the file
    // changed in between and is left alone.
    if (read->size != size)
        return LineEnds::LeftUnchanged;
    const auto writeRewritten = [&path, size](QIODevice& out) {
        QByteArray rewritten;
        qint64 copied = 0;
        const bool whole = readInPieces(path, [&](QByteArrayView piece) {
            // Each piece is rewritten into the same buffer, so the buffer never holds more than
            // twice one piece: "a\nb" becomes "a\r\nb".
            rewritten.resize(0);
            for (const char c : piece) {
                if (c == '\n')
                    rewritten += '\r';
                rewritten += c;
            }
            copied += piece.size();
            return out.write(rewritten) == rewritten.size();
        });
        // A second read that fails, or that gives more or fewer bytes than the first, fails the
        // write, so the original is kept.
        return whole && copied == size;
    };
    switch (replaceFileInPlace(path, *read, writeRewritten)) {
    case ReplaceRefusal::None: return LineEnds::Rewritten;
    case ReplaceRefusal::ReadOnly: return LineEnds::ReadOnly;
    case ReplaceRefusal::WriteFailed: return LineEnds::WriteFailed;
    // These refusals all leave the file as it was and share LeftUnchanged.
    case ReplaceRefusal::InUse:
    case ReplaceRefusal::RecentlyWritten:
    case ReplaceRefusal::CannotKeep: break;
    }
    return LineEnds::LeftUnchanged;
}

} // namespace tavrik
