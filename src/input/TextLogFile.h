#pragma once

#include <QByteArray>
#include <QString>

#include <string_view>

namespace tavrik {

enum class LineEnds {
    Kept,          // the log already holds a CR LF pair somewhere, or no line end at all
    Rewritten,     // LF line ends were rewritten as CR LF on disk
    NotALog,       // not recognised as a gr-satellites log (a script, a KISS recording); never written
    ReadOnly,      // the log holds LF line ends only but may not be written
    LeftUnchanged, // the log may be in use, or its owner, mode or links could not be kept: left as it is
    WriteFailed    // rewriting failed; the original file is intact
};

// Whether data is a gr-satellites log: it holds no NUL or FEND byte, and at least one length line
// ("pdu_length …" or "pdu length = …" at the start of a line) or one closing line of 33 or more
// asterisks.
bool isGrSatellitesLog(const QByteArray& data);
// Whether one line (without its LF) is a length line or a closing line as isGrSatellitesLog means them.
bool isGrSatellitesLogLine(std::string_view line);

// A gr-satellites log that holds no CR LF pair gets CR LF line ends on disk. The file is read in
// pieces, twice when it is rewritten, and never held whole. A file that cannot be read is left
// unchanged.
//
// Only a recognised log is rewritten, and only when nobody can lose by it: the file is replaced
// through a temporary file (a crash leaves the original whole), with its owner, group and every
// mode bit kept, and not at all when it is a link or has a second name, when another program holds
// it open for writing or wrote it in the last two seconds, or when it changed after it was read.
LineEnds normalizeLineEnds(const QString& path);

} // namespace tavrik
