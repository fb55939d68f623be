#pragma once

#include <QByteArray>
#include <QString>

namespace tavrik {

enum class LineEnds {
    Kept,       // the log already holds a CR LF pair somewhere
    Rewritten,  // LF line ends were rewritten as CR LF on disk
    NotALog,    // a NUL or FEND byte: no text log (a KISS recording, say); never rewritten
    ReadOnly,   // the log holds LF line ends only but cannot be rewritten
    WriteFailed // rewriting failed; the original file is intact
};

// A gr-satellites log that holds no CR LF pair gets CR LF line ends on disk. The file is replaced
// atomically with its permissions kept, so a crash leaves the original whole; a file that is not
// writable, or is no text log, is left alone. data holds the file's bytes and becomes the
// rewritten text when the file was rewritten.
LineEnds normalizeLineEnds(const QString& path, QByteArray& data);

} // namespace tavrik
