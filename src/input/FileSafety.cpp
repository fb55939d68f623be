#include "FileSafety.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSaveFile>

#include <filesystem>
#include <system_error>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif
#ifdef Q_OS_LINUX
#include <fcntl.h>
#include <unistd.h>
#endif

namespace tavrik {

namespace {

// Quiet time a log must have before it is rewritten: a recorder that wrote to it this recently
// may write again.
constexpr qint64 QuietMilliseconds = 2000;

QString lowerFirst(QString text)
{
    if (!text.isEmpty())
        text[0] = text[0].toLower();
    return text;
}

#ifdef Q_OS_LINUX
// Closes a descriptor at the end of a scope.
struct Descriptor
{
    int fd;
    ~Descriptor()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

FileState stateOf(const struct stat& st)
{
    FileState state;
    state.identity = {quint64(st.st_dev), quint64(st.st_ino)};
    state.size = st.st_size;
    state.modified = qint64(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1000000;
    return state;
}

// True when no other process holds the file open for writing: only then does the kernel grant a
// read lease. The lease is given back at once, so no other process is ever made to wait for it.
bool noOtherWriter(int fd)
{
    if (::fcntl(fd, F_SETLEASE, F_RDLCK) != 0)
        return false;
    ::fcntl(fd, F_SETLEASE, F_UNLCK);
    return true;
}

// Gives the new file the owner, group and mode bits (setgid and sticky included) of the old one;
// false when the system does not allow all of them.
bool carryOver(int fd, const struct stat& old)
{
    // The owner first: changing it clears the setuid and setgid bits.
    if (::fchown(fd, old.st_uid, old.st_gid) != 0 || ::fchmod(fd, old.st_mode & 07777) != 0)
        return false;
    struct stat now;
    return ::fstat(fd, &now) == 0 && now.st_uid == old.st_uid && now.st_gid == old.st_gid &&
           (now.st_mode & 07777) == (old.st_mode & 07777);
}
#endif

} // namespace

QString displayPath(const QString& path)
{
    QString shown;
    shown.reserve(path.size());
    for (const QChar c : path) {
        const char16_t u = c.unicode();
        if (u == u'\n')
            shown += QLatin1String("\\n");
        else if (u < 0x20 || u == 0x7f || c.isSurrogate() || u == 0xFFFD)
            shown += QStringLiteral("\\u%1").arg(u, 4, 16, QLatin1Char('0'));
        else
            shown += c;
    }
    return shown;
}

QString failureReason(const QFileDevice& file)
{
    return lowerFirst(file.errorString());
}

std::optional<QString> regularFileProblem(const QString& path)
{
    const QFileInfo info(path);
    const QString shown = displayPath(path);
    if (!info.exists()) {
        const QFileInfo folder(info.absolutePath());
        const bool closedFolder = folder.isDir() && !folder.isExecutable();
        return shown + (closedFolder ? QStringLiteral(" cannot be read: permission denied")
                                     : QStringLiteral(" cannot be read: no such file or directory"));
    }
    if (info.isDir())
        return shown + QStringLiteral(" cannot be read: it is a folder");
    // A device, FIFO or socket: it might never end, or block until some writer comes.
    if (!info.isFile())
        return shown + QStringLiteral(" is not a regular file");
    return std::nullopt;
}

std::optional<FileIdentity> fileIdentity(const QString& path)
{
#ifdef Q_OS_UNIX
    struct stat st;
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return std::nullopt;
    return FileIdentity{quint64(st.st_dev), quint64(st.st_ino)};
#else
    Q_UNUSED(path);
    return std::nullopt;
#endif
}

bool sameFile(const QString& a, const QString& b)
{
    const QFileInfo infoA(a), infoB(b);
    if (infoA.absoluteFilePath() == infoB.absoluteFilePath())
        return true;
    if (!infoA.exists() || !infoB.exists())
        return false;
    if (const auto idA = fileIdentity(a), idB = fileIdentity(b); idA && idB)
        return *idA == *idB;
    // No identity from the platform: compare what Qt can tell and lean towards "the same".
    return infoA.canonicalFilePath() == infoB.canonicalFilePath() ||
           (infoA.size() == infoB.size() && infoA.birthTime() == infoB.birthTime() &&
            infoA.lastModified() == infoB.lastModified());
}

ReplacingFile::ReplacingFile(const QString& path) : m_target(path)
{
    // Through a symbolic link to its target, so that the link stays a link.
    const QFileInfo info(path);
    if (info.isSymLink() && info.exists())
        m_target = info.canonicalFilePath();
}

ReplacingFile::~ReplacingFile()
{
    cancel();
}

bool ReplacingFile::open()
{
    const QFileInfo target(m_target);
    if (target.isDir()) {
        m_reason = QStringLiteral("it is a folder");
        return false;
    }
    const QString stem = target.absolutePath() + QStringLiteral("/.") + target.fileName() + QLatin1Char('.');
    for (int attempt = 0; attempt < 100; ++attempt) {
        m_file.setFileName(stem + QString::number(QRandomGenerator::global()->generate(), 36) + QStringLiteral(".tmp"));
        if (m_file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            if (target.exists())
                m_file.setPermissions(target.permissions());
            m_reason.clear();
            return true;
        }
        m_reason = failureReason(m_file);
        // A name that is taken belongs to somebody else: never remove it.
        const bool taken = QFile::exists(m_file.fileName());
        m_file.setFileName(QString());
        if (!taken)
            break;
    }
    return false;
}

bool ReplacingFile::commit()
{
    if (!m_file.isOpen())
        return false;
    const bool written = m_file.flush();
    m_file.close();
    if (!written || m_file.error() != QFileDevice::NoError) {
        m_reason = failureReason(m_file);
        cancel();
        return false;
    }
    std::error_code error;
    std::filesystem::rename(QFileInfo(m_file.fileName()).filesystemAbsoluteFilePath(),
                            QFileInfo(m_target).filesystemAbsoluteFilePath(), error);
    if (error) {
        m_reason = lowerFirst(QString::fromStdString(error.message()));
        QFile::remove(m_file.fileName());
        return false;
    }
    m_file.setFileName(QString());
    return true;
}

void ReplacingFile::cancel()
{
    if (m_file.fileName().isEmpty())
        return;
    m_file.close();
    QFile::remove(m_file.fileName());
    m_file.setFileName(QString());
}

bool isStreamFile(const QString& path)
{
#ifdef Q_OS_UNIX
    struct stat st;
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 && (S_ISFIFO(st.st_mode) || S_ISCHR(st.st_mode));
#else
    Q_UNUSED(path);
    return false;
#endif
}

std::optional<bool> heldOpenForWriting(const QString& path)
{
#ifdef Q_OS_LINUX
    // O_NONBLOCK: whatever path names by now, opening it never waits.
    const Descriptor file{::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)};
    struct stat st;
    if (file.fd < 0 || ::fstat(file.fd, &st) != 0 || !S_ISREG(st.st_mode))
        return std::nullopt;
    if (noOtherWriter(file.fd))
        return false;
    // EAGAIN: a writer holds it; anything else (not the owner, no leases here) tells nothing.
    return errno == EAGAIN ? std::optional<bool>(true) : std::nullopt;
#else
    Q_UNUSED(path);
    return std::nullopt;
#endif
}

std::optional<FileState> fileState(const QString& path)
{
#ifdef Q_OS_LINUX
    struct stat st;
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return std::nullopt;
    return stateOf(st);
#else
    const QFileInfo info(path);
    if (!info.isFile() || info.isSymLink())
        return std::nullopt;
    FileState state;
    state.size = info.size();
    state.modified = info.lastModified().toMSecsSinceEpoch();
    return state;
#endif
}

ReplaceRefusal replaceFileInPlace(const QString& path, const FileState& read, const QByteArray& bytes)
{
    return replaceFileInPlace(path, read, [&bytes](QIODevice& out) { return out.write(bytes) == bytes.size(); });
}

ReplaceRefusal replaceFileInPlace(const QString& path, const FileState& read,
                                  const std::function<bool(QIODevice& out)>& write)
{
#ifdef Q_OS_LINUX
    const QByteArray name = QFile::encodeName(path);
    // O_NOFOLLOW: a rename over a symbolic link would replace the link, not the log.
    const Descriptor original{::open(name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC)};
    struct stat st;
    if (original.fd < 0 || ::fstat(original.fd, &st) != 0)
        return errno == ELOOP ? ReplaceRefusal::CannotKeep : ReplaceRefusal::WriteFailed;
    // A second name would keep the old text, and a rename would split the two.
    if (!S_ISREG(st.st_mode) || st.st_nlink != 1)
        return ReplaceRefusal::CannotKeep;
    if ((st.st_mode & S_IWUSR) == 0 || ::access(name.constData(), W_OK) != 0)
        return ReplaceRefusal::ReadOnly;
    const FileState now = stateOf(st);
    if (now != read || QDateTime::currentMSecsSinceEpoch() - now.modified < QuietMilliseconds)
        return ReplaceRefusal::RecentlyWritten;
    if (!noOtherWriter(original.fd))
        return ReplaceRefusal::InUse;

    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return ReplaceRefusal::WriteFailed;
    if (!carryOver(file.handle(), st)) {
        file.cancelWriting();
        return ReplaceRefusal::CannotKeep;
    }
    if (!write(file) || !file.flush()) {
        file.cancelWriting();
        return ReplaceRefusal::WriteFailed;
    }
    // A last look: a file that changed while the new one was written is left as it now is.
    if (fileState(path) != std::optional<FileState>(read)) {
        file.cancelWriting();
        return ReplaceRefusal::RecentlyWritten;
    }
    return file.commit() ? ReplaceRefusal::None : ReplaceRefusal::WriteFailed;
#else
    // Whether another program is writing the file cannot be told here: leave it as it is.
    Q_UNUSED(path);
    Q_UNUSED(read);
    Q_UNUSED(write);
    return ReplaceRefusal::InUse;
#endif
}

} // namespace tavrik
