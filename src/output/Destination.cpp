/*
 * Writes exports and recordings to standard output, streams or files, refusing any path the run
 * reads. open() checks the path against ReadFiles (and, for Append, the recording rules), then
 * picks one device: the given standard output, an unbuffered QFile for a stream or a Grow or
 * Append file, or a ReplacingFile's temporary file for Replace. write() gathers bytes in m_held
 * and writeOut() hands them on; the first failure is kept and stops all later writes. endPiece()
 * notes the size at the last whole record so that a failed live file is cut back to it, finish()
 * commits or closes, cancel() discards, and openAll() opens every destination before it starts
 * any, so no file is emptied unless all of them opened.
 */
#include "Destination.h"

#include "EndSignals.h"
#include "archive/Archive.h"
#include "input/RecordingFiles.h"

#include <QFileInfo>

#include <cstring>

namespace tavrik {

namespace {

// 128 KiB; write() sends a text of 64 KiB or more straight to the device when nothing is held.
constexpr qsizetype WritePiece = 1 << 17;

// The first bytes of the file at path: a KISS recording begins with FEND.
bool beginsAsKiss(const QString& path)
{
    QFile file(path);
    char first = 0;
    // A file that cannot be opened or read counts as not KISS; recordingProblem() asks only about
    // files that are not empty.
    return file.open(QIODevice::ReadOnly) && file.read(&first, 1) == 1 && first == char(0xC0);
}

} // namespace

// The checks run in a fixed order and the first one that matches gives the message; an empty
// archive or recording name skips its check.
std::optional<QString> readFileProblem(const QString& path, const ReadFiles& readFiles)
{
    if (!readFiles.archive.isEmpty() && sameFile(path, readFiles.archive))
        return QStringLiteral("%1 is the archive and is never written as an export").arg(displayPath(path));
    if (!readFiles.archive.isEmpty() && Archive::isArchiveFile(path, readFiles.archive))
        return QStringLiteral("%1 is part of the archive %2 and is never written as an export")
            .arg(displayPath(path), displayPath(readFiles.archive));
    if (!readFiles.recording.isEmpty() && sameFile(path, readFiles.recording))
        return QStringLiteral("%1 is the recording and is never written as an export").arg(displayPath(path));
    for (const QString& input : readFiles.inputs)
        if (sameFile(path, input))
            return QStringLiteral("%1 is an input file and is never written").arg(displayPath(path));
    return std::nullopt;
}

// The suffix is checked before the path is looked at, so a new "x.CSV" is refused as well: the
// suffix is lower-cased first.
std::optional<QString> recordingProblem(const QString& path)
{
    const QString shown = displayPath(path);
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QLatin1String("txt") || suffix == QLatin1String("log") || suffix == QLatin1String("csv"))
        return QStringLiteral("%1 is not recorded to: a .%2 file is read as a text log or a SatNOGS export, "
                              "not as a KISS recording")
            .arg(shown, suffix);
    const QFileInfo info(path);
    // A missing path is allowed, since open() creates it.
    if (!info.exists())
        return std::nullopt;
    if (info.isDir())
        return shown + QStringLiteral(" cannot be written: it is a folder");
    if (!info.isFile())
        return shown + QStringLiteral(" is not a regular file");
    // An empty file is accepted and is treated as a new recording.
    if (info.size() > 0 && !beginsAsKiss(path))
        return QStringLiteral("%1 is not recorded to: it holds something other than a KISS recording").arg(shown);
    return std::nullopt;
}

Destination::Destination(const QString& path, WriteMode mode, QIODevice* standardOutput, Streams streams)
    : m_path(path), m_mode(mode), m_standardOutput(standardOutput), m_streams(streams)
{
}

Destination::~Destination()
{
    cancel();
}

QString Destination::name() const
{
    return isStandardOutput() ? QStringLiteral("standard output") : displayPath(m_path);
}

// Only the first failure's message is kept; returning false lets callers write "return fail(...)".
bool Destination::fail(const QString& reason)
{
    m_ok = false;
    if (m_error.isEmpty())
        m_error = name() + QStringLiteral(" cannot be written") +
                  (reason.isEmpty() ? QString() : QStringLiteral(": ") + reason);
    return false;
}

// The state is reset so that reopen() can call this again; a null standard output fails with no
// reason given: "standard output cannot be written".
bool Destination::open(const ReadFiles& readFiles)
{
    m_ok = true;
    m_error.clear();
    m_held.clear();
    if (isStandardOutput()) {
        m_device = m_standardOutput;
        m_stream = true;
        return m_device ? true : fail(QString());
    }
    // Unlike fail(), a refusal replaces any earlier error and gives the message without the
    // "cannot be written" prefix.
    auto refuse = [this](const QString& message) {
        m_ok = false;
        m_error = message;
        return false;
    };
    if (m_mode == WriteMode::Append) {
        // The recording is what it appends to; only the inputs are out of bounds.
        if (const std::optional<QString> problem =
                readFileProblem(m_path, {readFiles.inputs, QString(), readFiles.archive}))
            return refuse(*problem);
        if (const std::optional<QString> problem = recordingProblem(m_path))
            return refuse(*problem);
    } else if (const std::optional<QString> problem = readFileProblem(m_path, readFiles)) {
        return refuse(*problem);
    }

    const QFileInfo info(m_path);
    if (info.isDir())
        return fail(QStringLiteral("it is a folder"));
    // An existing path that is not a regular file is written only when streams are allowed and it
    // is a FIFO or character device; it is opened without emptying it, and m_stream makes start()
    // and endPiece() leave its size alone.
    if (info.exists() && !info.isFile()) {
        if (m_streams == Streams::Refused || !isStreamFile(m_path))
            return refuse(name() + QStringLiteral(" is not a regular file"));
        m_file.setFileName(m_path);
        if (!m_file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
            return fail(failureReason(m_file));
        m_device = &m_file;
        m_stream = true;
        return true;
    }
    // Only a definite "held open" refuses; nullopt, where the system cannot tell, lets the open go
    // ahead.
    if (info.exists() && heldOpenForWriting(m_path) == std::optional<bool>(true))
        return refuse(QStringLiteral("%1 is being written by another program and is left as it is").arg(name()));

    if (m_mode == WriteMode::Replace)
        return openReplacing();
    // Write-only with Append empties nothing: a Grow file is emptied only by start().
    m_created = !info.exists();
    m_file.setFileName(m_path);
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered))
        return fail(failureReason(m_file));
    m_device = &m_file;
    m_wholeSize = m_file.size();
    if (m_mode == WriteMode::Append)
        m_identity = fileIdentity(m_path);
    return true;
}

bool Destination::openReplacing()
{
    // End signals are held off until the function returns, so none can arrive between making the
    // temporary file and listing it with holdTemporary().
    const EndSignalsDeferred deferred;
    m_replacing = std::make_unique<ReplacingFile>(m_path);
    if (!m_replacing->open()) {
        const QString reason = m_replacing->reason();
        m_replacing.reset();
        return fail(reason);
    }
    m_device = m_replacing->device();
    // The encoded name lives in a member because holdTemporary() keeps the pointer until
    // releaseTemporary().
    m_temporaryName = QFile::encodeName(m_replacing->temporaryPath());
    holdTemporary(m_temporaryName.constData());
    return true;
}

bool Destination::start()
{
    // A non-Grow mode, a stream, an unopened file or one already empty needs no emptying; m_ok
    // then passes on an earlier failure.
    if (m_mode != WriteMode::Grow || m_stream || !m_file.isOpen() || m_wholeSize == 0)
        return m_ok;
    if (!m_file.resize(0))
        return fail(failureReason(m_file));
    m_wholeSize = 0;
    return true;
}

// Example: 10 KiB is held; then 200 KiB comes, 118 KiB of it fills the piece, which is handed
// over, and the remaining 82 KiB, at least half a piece with nothing held, goes straight out.
void Destination::write(QByteArrayView bytes)
{
    // The room is reserved once; writeHeld() empties the buffer with resize(0), which keeps it.
    if (m_held.capacity() < WritePiece)
        m_held.reserve(WritePiece);
    // Small texts are gathered in the held piece, which is handed over when full. A text of half a
    // piece or more is a large piece of its own: it goes to the system from where it stands, which
    // spares copying the bulk of an export whose writer hands over large blocks. Nothing is moved
    // within the buffer, and it never grows.
    while (!bytes.isEmpty()) {
        if (m_held.isEmpty() && bytes.size() >= WritePiece / 2) {
            writeOut(bytes);
            return;
        }
        const qsizetype take = std::min(WritePiece - m_held.size(), bytes.size());
        m_held.append(bytes.first(take));
        bytes = bytes.sliced(take);
        if (m_held.size() == WritePiece)
            writeHeld();
    }
}

void Destination::writeOut(QByteArrayView bytes)
{
    // After the first failure every later write is dropped, so a destination never continues past
    // a gap.
    if (!m_ok || bytes.isEmpty())
        return;
    if (!m_device)
        fail(QString());
    else if (m_device->write(bytes.data(), bytes.size()) != bytes.size())
        fail(reasonAfterShortWrite());
}

void Destination::writeHeld()
{
    writeOut(m_held);
    m_held.resize(0); // keeps the buffer's room
}

QString Destination::reasonAfterShortWrite()
{
    // A device that is not a file only has its errorString(), lower-cased to fit after "cannot be
    // written: ".
    auto* file = qobject_cast<QFileDevice*>(m_device);
    if (!file)
        return m_device ? m_device->errorString().toLower() : QString();
    // A write that fell short leaves no reason: one more byte brings it out. Only where that byte
    // is dropped anyway: a temporary file, or a live file that is cut back.
    if (file->error() == QFileDevice::NoError && !m_stream) {
        file->write("\n", 1);
        file->flush();
    }
    return file->error() == QFileDevice::NoError ? QString() : failureReason(*file);
}

// Bytes are flushed first; Replace files, streams and files already closed have no record boundary
// to remember.
bool Destination::endPiece()
{
    writeHeld();
    if (auto* file = qobject_cast<QFileDevice*>(m_device); file && m_ok && !file->flush())
        fail(failureReason(*file));
    if (m_mode == WriteMode::Replace || m_stream || !m_file.isOpen())
        return m_ok;
    if (m_ok) {
        m_wholeSize = m_file.size();
    } else {
        // A record cut in two would spoil the file for every reader: it ends at the last whole one.
        m_file.resize(m_wholeSize);
        m_file.close();
    }
    return m_ok;
}

// With no device nothing was opened, or finish() already ran; cancel() only tidies up, and an
// earlier error is still returned.
bool Destination::finish(bool keep)
{
    if (!m_device) {
        cancel();
        return m_ok;
    }
    endPiece();
    // A Replace file is put in place only after everything was written and keep is true; cancel()
    // then drops the ReplacingFile and releases its slot in the signal list.
    if (m_replacing) {
        if (m_ok && keep && !m_replacing->commit())
            fail(m_replacing->reason());
        cancel();
        return m_ok;
    }
    if (m_file.isOpen()) {
        m_file.close();
        // The close is checked because it can report a failure that the writes did not.
        if (m_file.error() != QFileDevice::NoError)
            fail(failureReason(m_file));
    }
    m_device = nullptr;
    return m_ok;
}

void Destination::cancel()
{
    if (m_replacing) {
        m_replacing->cancel();
        releaseTemporary(m_temporaryName.constData());
        m_replacing.reset();
    }
    if (m_file.isOpen()) {
        const bool empty = m_file.size() == 0;
        m_file.close();
        // An existing file, even one that start() emptied, is kept; only a file this open created
        // that is still empty is removed.
        if (m_created && empty)
            QFile::remove(m_path);
    }
    m_created = false;
    m_device = nullptr;
    m_held.clear();
}

// The identity taken by open() is compared with what the path names now, which is false for every
// mode but Append.
bool Destination::pathMoved() const
{
    if (m_mode != WriteMode::Append || !m_file.isOpen())
        return false;
    return fileIdentity(m_path) != m_identity;
}

// open() runs every check again and, for Append, takes the identity of the file now at the path.
bool Destination::reopen(const ReadFiles& readFiles)
{
    if (m_file.isOpen())
        m_file.close();
    m_device = nullptr;
    return open(readFiles);
}

// All opens come before any start(), because start() empties Grow files: a refusal met late in the
// list leaves every file as it was. Each error is copied before cancelAll() clears the
// destinations.
std::optional<QString> openAll(std::span<Destination* const> destinations, const ReadFiles& readFiles)
{
    auto cancelAll = [&] {
        for (Destination* destination : destinations)
            destination->cancel();
    };
    for (Destination* destination : destinations)
        if (!destination->open(readFiles)) {
            const QString error = destination->error();
            cancelAll();
            return error;
        }
    for (Destination* destination : destinations)
        if (!destination->start()) {
            const QString error = destination->error();
            cancelAll();
            return error;
        }
    return std::nullopt;
}

// Streams are refused, so a FIFO path is never opened here; the old file stays unless every byte
// was written and committed.
std::optional<QString> saveFile(const QString& path, QByteArrayView bytes, const ReadFiles& readFiles)
{
    Destination destination(path, WriteMode::Replace, nullptr, Streams::Refused);
    if (destination.open(readFiles)) {
        destination.write(bytes);
        if (destination.finish())
            return std::nullopt;
    }
    return destination.error();
}

} // namespace tavrik
