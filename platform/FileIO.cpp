#include "platform/FileIO.h"
#include "platform/Exception.h"

#include <QFile>
#include <QFileInfo>
#include <QDeadlineTimer>
#include <QSaveFile>
#include <QTemporaryFile>
#include <QThread>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

void OpenRegularFile(QFile &f, const QString &path)
{
    const QFileInfo info(path);
    if (info.exists() && !info.isFile())
        throw EFileError(QStringLiteral("Cannot open file \"%1\". %2")
                             .arg(path, info.isDir() ? QStringLiteral("It is a folder")
                                                     : QStringLiteral("It is not a regular file")));
    f.setFileName(path);
    if (!f.open(QIODevice::ReadOnly))
        throw EFileError(QStringLiteral("Cannot open file \"%1\". %2").arg(path, f.errorString()));
}

QByteArray ReadWholeFile(const QString &path)
{
    QFile f;
    OpenRegularFile(f, path);
    QByteArray bytes = f.readAll();
    if (f.error() != QFileDevice::NoError)
        throw EFileError(QStringLiteral("Cannot read file \"%1\". %2").arg(path, f.errorString()));
    return bytes;
}

namespace {

TFileStamp StampOf(const struct stat &st)
{
    TFileStamp stamp;
    stamp.Exists = true;
    stamp.Device = quint64(st.st_dev);
    stamp.Inode = quint64(st.st_ino);
    stamp.Size = qint64(st.st_size);
#if defined(__APPLE__)
    stamp.ModifiedNs = qint64(st.st_mtimespec.tv_sec) * 1000000000 + st.st_mtimespec.tv_nsec;
    stamp.ChangedNs = qint64(st.st_ctimespec.tv_sec) * 1000000000 + st.st_ctimespec.tv_nsec;
#else
    stamp.ModifiedNs = qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    stamp.ChangedNs = qint64(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
#endif
    return stamp;
}

} // namespace

TFileStamp FileStampOf(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat st {};
    if (::stat(name.constData(), &st) != 0)
        return TFileStamp();
    // A regular file is opened and its stamp read from the open file: a
    // network file system asks its server again on an open, while a bare
    // look may answer from what it saw a moment ago.
    if (S_ISREG(st.st_mode)) {
        const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
        if (fd >= 0) {
            struct stat opened {};
            if (::fstat(fd, &opened) == 0)
                st = opened;
            ::close(fd);
        }
    }
    return StampOf(st);
}

namespace {

constexpr int kMaxAsideNames = 10000;

QString AsideName(const QString &path, const QString &suffix, int n)
{
    return n == 1 ? path + suffix : path + suffix + QLatin1Char('-') + QString::number(n);
}

// Renames from to to unless to exists; false with errno EEXIST when it does.
bool RenameNoReplace(const QByteArray &from, const QByteArray &to)
{
#if defined(__linux__)
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS)
        return false;
#elif defined(__APPLE__)
    if (::renamex_np(from.constData(), to.constData(), RENAME_EXCL) == 0)
        return true;
    if (errno != ENOTSUP)
        return false;
#endif
    // A file system without an exclusive rename: a second name, which link()
    // never gives over an existing one, then the first name removed.
    if (::link(from.constData(), to.constData()) != 0)
        return false;
    ::unlink(from.constData());
    return true;
}

// Writes bytes to a new file at path, never over one: each step checked,
// the file synced to the disk and closed before it counts as written, and
// removed again when a step fails. Returns 0, or the errno value of the
// failed step (EEXIST: something is at path already).
int WriteNewFile(const QByteArray &path, const QByteArray &bytes)
{
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
    if (fd < 0)
        return errno;
    int error = 0;
    for (qsizetype done = 0; done < bytes.size() && error == 0;) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n > 0)
            done += n;
        else if (n < 0 && errno != EINTR)
            error = errno;
    }
    if (error == 0 && ::fsync(fd) != 0)
        error = errno;
    if (::close(fd) != 0 && error == 0 && errno != EINTR)
        error = errno;
    if (error != 0)
        ::unlink(path.constData());
    return error;
}

} // namespace

QString SystemReason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// Renames the file `from` to the first free name of `path` + suffix,
// "-2", "-3"..., never over another file.
static QString RenameToFreeName(const QString &from, const QString &path, const QString &suffix)
{
    const QByteArray source = QFile::encodeName(from);
    for (int n = 1; n <= kMaxAsideNames; ++n) {
        const QString target = AsideName(path, suffix, n);
        if (RenameNoReplace(source, QFile::encodeName(target)))
            return target;
        if (errno != EEXIST)
            throw EFileError(QStringLiteral("Cannot move file \"%1\" to \"%2\". %3")
                                 .arg(from, target, SystemReason(errno)));
    }
    throw EFileError(QStringLiteral("Cannot move file \"%1\" aside. Every name for it is taken").arg(path));
}

QString MoveAside(const QString &path, const QString &suffix)
{
    return RenameToFreeName(path, path, suffix);
}

QString KeepCopyAside(const QString &path, const QString &suffix)
{
    const QByteArray from = QFile::encodeName(path);
    QByteArray bytes;
    bool haveBytes = false;
    for (int n = 1; n <= kMaxAsideNames; ++n) {
        const QString target = AsideName(path, suffix, n);
        if (::link(from.constData(), QFile::encodeName(target).constData()) == 0)
            return target;
        if (errno == EEXIST)
            continue;
        // No second name here (another file system kind, or a link to the
        // file): a byte copy, made only under a name nobody holds.
        if (!haveBytes) {
            bytes = ReadWholeFile(path);
            haveBytes = true;
        }
        const int error = WriteNewFile(QFile::encodeName(target), bytes);
        if (error == EEXIST)
            continue;
        if (error != 0)
            throw EFileError(QStringLiteral("Cannot write file \"%1\". %2").arg(target, SystemReason(error)));
        return target;
    }
    throw EFileError(QStringLiteral("Cannot keep a copy of file \"%1\". Every name for it is taken").arg(path));
}

QString WriteAside(const QString &path, const QString &suffix, const QByteArray &bytes)
{
    QTemporaryFile temp(path + QStringLiteral(".new-XXXXXX"));
    if (!temp.open())
        throw EFileError(QStringLiteral("Cannot create file \"%1\". %2").arg(temp.fileTemplate(), temp.errorString()));
    if (temp.write(bytes) != bytes.size() || !temp.flush() || ::fsync(temp.handle()) != 0)
        throw EFileError(QStringLiteral("Cannot write file \"%1\". %2").arg(temp.fileName(), temp.errorString()));
    const QString target = RenameToFreeName(temp.fileName(), path, suffix);
    temp.setAutoRemove(false);
    return target;
}

namespace {

// Takes the write lock on the whole of the open file fd without waiting:
// 0, or the errno value. A lock of the open file itself where the system
// has them (another open of the same file in this process is another
// holder, and a child process inherits nothing), else a lock of the
// process.
int TryLockFile(int fd)
{
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
#if defined(F_OFD_SETLK)
    if (::fcntl(fd, F_OFD_SETLK, &lock) == 0)
        return 0;
    if (errno != EINVAL)
        return errno;
    lock = {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
#endif
    return ::fcntl(fd, F_SETLK, &lock) == 0 ? 0 : errno;
}

// Says once a run, on standard error, that the work goes on unlocked.
void SayUnlocked(const QString &lockFile, const QString &why)
{
    static bool said = false;
    if (!std::exchange(said, true))
        qWarning("Quellbrook: cannot lock \"%s\" (%s); saving goes on without the lock.",
                 qUtf8Printable(lockFile), qUtf8Printable(why));
}

} // namespace

QString FolderLockFile(const QString &folder)
{
    return folder + QStringLiteral("/quellbrook.lock");
}

TFolderLock::TFolderLock(const QString &folder, int timeoutMs)
{
    // A record lock on a file opened for writing: the kind of lock that
    // network file systems (NFS, SMB) carry to the server and that needs no
    // read permission on the folder. The file is made when missing and never
    // removed, so that every copy locks the same file.
    const QString lockFile = FolderLockFile(folder);
    const int fd = ::open(QFile::encodeName(lockFile).constData(),
                          O_RDWR | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW | O_NONBLOCK, 0666);
    if (fd < 0) {
        SayUnlocked(lockFile, SystemReason(errno));
        return;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        SayUnlocked(lockFile, QStringLiteral("it is not a regular file"));
        return;
    }
    const QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        const int error = TryLockFile(fd);
        if (error == 0)
            break;
        if (error == EINTR)
            continue;
        if (error != EAGAIN && error != EACCES) {
            // Not another holder: this file system takes no such lock.
            ::close(fd);
            SayUnlocked(lockFile, SystemReason(error));
            return;
        }
        if (deadline.hasExpired()) {
            ::close(fd);
            throw EFileError(QStringLiteral("Another copy of Quellbrook has been saving in \"%1\" for more than %2 "
                                            "seconds, so nothing was saved. Try again in a moment")
                                 .arg(folder)
                                 .arg(timeoutMs / 1000.0));
        }
        QThread::msleep(10);
    }
    m_fd = fd;
}

TFolderLock::~TFolderLock()
{
    if (m_fd >= 0)
        ::close(m_fd);   // closing the only descriptor gives the lock back
}

namespace {

// Why path cannot be replaced by a new file, or an empty text when it can:
// a save writes over a regular file or over nothing, wherever a link
// points, and never renames a file over a device, a pipe or a socket.
QString NotReplaceable(const QString &path)
{
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0 || S_ISREG(st.st_mode))
        return QString();
    const QString what = S_ISDIR(st.st_mode) ? QStringLiteral("a folder") : QStringLiteral("not a regular file");
    const QFileInfo info(path);
    if (info.isSymLink())
        return QStringLiteral("It is a link to \"%1\", which is %2").arg(info.symLinkTarget(), what);
    return QStringLiteral("It is %1").arg(what);
}

} // namespace

TAtomicFileWriter::TAtomicFileWriter(const QString &path)
    : m_file(path)
{
    const QString why = NotReplaceable(path);
    if (!why.isEmpty())
        throw EFileError(QStringLiteral("Cannot write file \"%1\". %2").arg(path, why));
    if (!m_file.open(QIODevice::WriteOnly))
        throw EFileError(QStringLiteral("Cannot create file \"%1\". %2").arg(path, m_file.errorString()));
}

void TAtomicFileWriter::Fail()
{
    Fail(m_file.errorString());
}

void TAtomicFileWriter::Fail(const QString &why)
{
    m_file.cancelWriting();
    throw EFileError(QStringLiteral("Cannot write file \"%1\". %2").arg(m_file.fileName(), why));
}

void TAtomicFileWriter::Write(const char *data, qint64 size)
{
    if (m_file.write(data, size) != size)
        Fail();
}

void TAtomicFileWriter::Commit()
{
    // The new content went beside the file and is renamed over it only when
    // every byte has reached the disk, so a full disk or a vanished folder
    // never leaves a truncated file behind. The sync is ours: the renaming
    // step syncs too, but goes on when that fails.
    if (!m_file.flush())
        Fail();
    if (::fdatasync(m_file.handle()) != 0)
        Fail(SystemReason(errno));
    errno = 0;
    if (!m_file.commit()) {
        // The last step, putting the new file in place, can fail without a
        // text of its own: the system's reason then.
        const int error = errno;
        const QString why = m_file.errorString();
        throw EFileError(QStringLiteral("Cannot write file \"%1\". %2")
                             .arg(m_file.fileName(),
                                  error != 0 && (why.isEmpty() || why == QFile().errorString()) ? SystemReason(error)
                                                                                              : why));
    }
}

void WriteFileAtomically(const QString &path, const QByteArray &bytes)
{
    TAtomicFileWriter f(path);
    f.Write(bytes.constData(), bytes.size());
    f.Commit();
}
