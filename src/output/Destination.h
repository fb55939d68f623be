#pragma once

#include "input/FileSafety.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QFile>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <span>

class QIODevice;

namespace tavrik {

// How a destination that is a file gets its bytes.
enum class WriteMode {
    Replace, // under a temporary name beside it, put in place by finish(): the file only ever holds
             // its old or its complete new contents (file exports, the window's files, screenshots)
    Grow,    // emptied by start(), then written as records come (live exports): a reader sees it grow
    Append,  // appended to and never emptied (the live recording)
};

// Whether a path that names a FIFO or a character device (/dev/stdout, a named pipe) is written as
// it comes, as a shell redirection would: yes on the command line, never from the window, where
// opening a FIFO could block it.
enum class Streams { Allowed, Refused };

// The files a run reads, which are never written under any name.
struct ReadFiles
{
    QStringList inputs; // recordings loaded or being loaded
    QString recording;  // the live recording; empty: none
    QString archive;    // the mission archive; empty: none
};

// What forbids writing to path, or nothing: it is one of the read files (a symbolic or hard link
// counts as the same file). "x.kss is an input file and is never written",
// "x.kss is the recording and is never written as an export", "m.db is the archive and is never
// written as an export".
std::optional<QString> readFileProblem(const QString& path, const ReadFiles& readFiles);

// What forbids recording to path, or nothing: only a new or empty file, or a KISS recording
// (checked by its first bytes), is appended to; a name that loading would read as a text log or a
// SatNOGS export (.txt, .log, .csv), a folder, FIFO or device is refused without being opened.
std::optional<QString> recordingProblem(const QString& path);

// One place the program writes bytes for the user: standard output ("-"), a pipe or terminal named
// by its path, or a file written in one of the WriteModes. Every write goes through its buffer:
// write() collects bytes and hands them to the system in 128 KiB pieces at offsets that are
// multiples of 128 KiB, which file systems keep in large pages; endPiece() hands over what is
// held at once, after a whole record of a live export.
//
// Nothing existing is changed before start(): open() only checks and opens, so a run whose last
// destination fails to open leaves every file as it was (see openAll).
class Destination
{
public:
    Destination(const QString& path, WriteMode mode, QIODevice* standardOutput = nullptr,
                Streams streams = Streams::Allowed);
    ~Destination();
    Destination(const Destination&) = delete;
    Destination& operator=(const Destination&) = delete;

    // Checks the destination and opens it. Refused: a read file, a folder, a socket or block
    // device, a FIFO or character device unless streams are allowed, a file another program holds
    // open for writing (where the system can tell). False, with error(), when refused or when it
    // cannot be opened.
    bool open(const ReadFiles& readFiles = {});
    // Empties a Grow file; nothing for the other modes. False, with error(), when that fails.
    bool start();

    void write(QByteArrayView bytes);
    // The bytes written so far end a whole record: hands them to the system now. A file of a live
    // mode that fails is cut back to its last whole record and stays so. False once anything failed.
    bool endPiece();
    // Writes what is held and closes. A Replace file is put in place only when keep is true and
    // everything was written; otherwise the old file stays and the temporary file is removed.
    // False, with error(), when anything failed.
    bool finish(bool keep = true);
    // Closes without putting anything in place; a Grow or Append file keeps what was written, a
    // file that open() created and nothing was written to is removed.
    void cancel();

    bool ok() const { return m_ok; }
    bool isOpen() const { return m_device != nullptr; }
    bool isStandardOutput() const { return m_path == QLatin1String("-"); }
    // Written as it comes: standard output, a pipe or a terminal.
    bool isStream() const { return m_stream; }
    const QString& path() const { return m_path; }
    // "standard output", or the path as messages print it.
    QString name() const;
    // "<name> cannot be written: <reason>", or why it is refused; empty while all is well.
    const QString& error() const { return m_error; }

    // For an Append file: true when its path no longer names the open file (removed, or replaced by
    // another file), so that what is written is lost to whoever reads the path.
    bool pathMoved() const;
    // Closes the file and opens its path again, with the checks of open(). False, with error().
    bool reopen(const ReadFiles& readFiles = {});

private:
    // A Replace file's temporary file, made and listed for the signal handler to remove.
    bool openReplacing();
    bool fail(const QString& reason);
    // Hands bytes to the system; after a failure, nothing more.
    void writeOut(QByteArrayView bytes);
    // Hands over what is held and empties the buffer.
    void writeHeld();
    QString reasonAfterShortWrite();

    QString m_path;
    WriteMode m_mode;
    QIODevice* m_standardOutput;
    Streams m_streams;
    std::unique_ptr<ReplacingFile> m_replacing;
    QByteArray m_temporaryName; // its temporary file's name as the system spells it
    QFile m_file;               // a Grow or Append file, or a stream given by its path
    QIODevice* m_device = nullptr;
    std::optional<FileIdentity> m_identity; // of the Append file opened
    QByteArray m_held;                      // bytes not yet handed to the system
    qint64 m_wholeSize = 0;                 // size of a Grow or Append file at its last whole record
    bool m_created = false;                 // open() made the file
    bool m_stream = false;                  // written as it comes: standard output, a pipe, a terminal
    bool m_ok = true;
    QString m_error;
};

// Opens every destination, or none: when one is refused or fails, those opened before are
// cancelled and files they created are removed. Then starts them all. Returns the first error.
std::optional<QString> openAll(std::span<Destination* const> destinations, const ReadFiles& readFiles);

// Writes bytes to path in place of what it held (WriteMode::Replace, no streams): the window's
// exports and pictures. Returns the error, or nothing when written.
std::optional<QString> saveFile(const QString& path, QByteArrayView bytes, const ReadFiles& readFiles);

} // namespace tavrik
