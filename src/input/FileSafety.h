#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include <functional>
#include <optional>

class QFileDevice;
class QIODevice;

namespace tavrik {

// A path as messages print it: control characters (a newline, say) and characters that stand for
// bytes the locale could not decode are written as escapes, so one message stays one line.
QString displayPath(const QString& path);

// The system's reason for the last failure of file, in lower case: "permission denied",
// "no space left on device", …
QString failureReason(const QFileDevice& file);

// Whether path may be opened for reading as a recording or configuration file, checked before it is
// opened: nothing when it is a regular file (or a link to one); otherwise the message
// "<path> cannot be read: <reason>" for a missing file or a folder, and "<path> is not a regular
// file" for a device, FIFO or socket, which might never end or block the program.
std::optional<QString> regularFileProblem(const QString& path);

// Where a file lives on its file system: one file has one identity under all its names, hard links
// included.
struct FileIdentity
{
    quint64 device = 0;
    quint64 inode = 0;
    friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};

// The identity of the file at path (links followed); nothing when it does not exist or the
// platform cannot tell.
std::optional<FileIdentity> fileIdentity(const QString& path);

// True when a and b name one existing file: the same path, a symbolic link to it or a hard link.
// Where the platform gives no identity, files of equal canonical path, or of equal size, creation
// and modification time, count as one, so that a doubt refuses rather than overwrites.
bool sameFile(const QString& a, const QString& b);

// A file written under a temporary name in the folder of path, which commit() renames over path:
// path only ever holds its old or its complete new contents, and a file that was never committed
// leaves no temporary file behind. A new path gets the mode a new file would get, an existing one
// keeps its permissions; a symbolic link is written through to its target. The data is not forced
// to the disk (no fsync), which would cost far more than the writing itself.
class ReplacingFile
{
public:
    explicit ReplacingFile(const QString& path);
    ~ReplacingFile();
    ReplacingFile(const ReplacingFile&) = delete;
    ReplacingFile& operator=(const ReplacingFile&) = delete;

    // Creates the temporary file; false (and reason() says why) when it cannot be made.
    bool open();
    // Where to write, once open.
    QFile* device() { return &m_file; }
    // Closes the temporary file and renames it over path; false when anything failed, and the
    // temporary file is then gone.
    bool commit();
    // Drops the temporary file; path stays as it was.
    void cancel();
    // The system's reason for the last failure, in lower case; empty when there was none.
    QString reason() const { return m_reason; }
    // The temporary file's path while it is open; empty otherwise.
    QString temporaryPath() const { return m_file.fileName(); }

private:
    QString m_target;
    QFile m_file;
    QString m_reason;
};

// Whether path names a FIFO or a character device (a terminal, /dev/null), which is written as it
// comes rather than replaced.
bool isStreamFile(const QString& path);

// Whether some process (this one included) holds the regular file at path open for writing; nothing
// when the system cannot tell (another platform, a file of another owner, a file system without
// leases).
std::optional<bool> heldOpenForWriting(const QString& path);

// What a file looks like at one moment, as far as an in-place rewrite cares.
struct FileState
{
    FileIdentity identity;
    qint64 size = -1;
    qint64 modified = 0; // milliseconds since 1970
    friend bool operator==(const FileState&, const FileState&) = default;
};

// Why an in-place rewrite did not happen.
enum class ReplaceRefusal {
    None,            // replaced
    InUse,           // another process holds the file open for writing, or this cannot be checked
    RecentlyWritten, // modified in the last two seconds, or changed since it was read
    CannotKeep,      // a symbolic or hard link, or owner, group or mode cannot be carried over
    ReadOnly,        // neither the file's mode nor the system lets this program write it
    WriteFailed,     // writing the new file failed; the original is intact
};

// The state of the regular file at path, links not followed; nothing for anything else.
std::optional<FileState> fileState(const QString& path);

// Replaces the file at path with new contents, keeping its owner, group and every mode bit, but only when
// it is safe for everybody who uses the file: it is a regular file with one name (not a symbolic
// link, one hard link), its mode allows its owner to write it, no process holds it open for
// writing (checked with a read lease on Linux; elsewhere it cannot be checked and nothing is
// replaced), it was last modified at least two seconds ago and it is still in state read, the
// state in which its bytes were read. Anything else leaves the file untouched.
// write puts the new contents on the device it is given and returns false when that failed.
ReplaceRefusal replaceFileInPlace(const QString& path, const FileState& read,
                                  const std::function<bool(QIODevice& out)>& write);
// replaceFileInPlace with bytes as the new contents.
ReplaceRefusal replaceFileInPlace(const QString& path, const FileState& read, const QByteArray& bytes);

} // namespace tavrik
