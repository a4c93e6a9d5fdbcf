#include "platform/FileIO.h"
#include "platform/Exception.h"

#include <QFile>
#include <QFileInfo>
#include <QDeadlineTimer>
#include <QRandomGenerator>
#include <QTemporaryFile>
#include <QThread>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>
#include <fcntl.h>
#include <sys/file.h>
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
    if (::stat(name.constData(), &st) != 0) {
        TFileStamp none;
        if (errno != ENOENT)
            none.Error = errno;
        return none;
    }
    // A regular file is opened and its stamp read from the open file: a
    // network file system asks its server again on an open, while a bare
    // look may answer from what it saw a moment ago.
    if (S_ISREG(st.st_mode)) {
        // A file that cannot be opened (no permission to read it, an I/O
        // error) may hold anything: no look was had.
        const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
        if (fd < 0) {
            TFileStamp none;
            none.Error = errno == ENOENT ? 0 : errno;
            return none;
        }
        struct stat opened {};
        if (::fstat(fd, &opened) == 0)
            st = opened;
        ::close(fd);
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
void SayUnlocked(const QString &why)
{
    static bool said = false;
    if (!std::exchange(said, true))
        qWarning("Quellbrook: %s; saving goes on without a lock.", qUtf8Printable(why));
}

} // namespace

QString FolderLockFile(const QString &folder)
{
    return folder + QStringLiteral("/quellbrook.lock");
}

TFolderLock::TFolderLock(const QString &folder, int timeoutMs)
    : m_folder(folder)
    , m_lockFile(FolderLockFile(folder))
    , m_timeoutMs(timeoutMs)
    , m_deadline(timeoutMs)
{
    // The folder itself first, then the lock file, always in this order, so
    // that two copies never hold one each while waiting for the other. A
    // lock on the folder cannot be taken away by removing or replacing
    // anything in it, and copies that locked only the folder wait for it
    // too. A network file system may refuse it (its clients emulate flock
    // with record locks, which need a file opened for writing): the lock
    // file's lock then stands alone.
    const int dfd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOCTTY);
    if (dfd < 0)
        m_folderWhy = SystemReason(errno);
    while (dfd >= 0) {
        if (::flock(dfd, LOCK_EX | LOCK_NB) == 0) {
            m_folderFd = dfd;
            break;
        }
        const int error = errno;
        if (error == EINTR)
            continue;
        if (error != EWOULDBLOCK) {
            ::close(dfd);
            m_folderWhy = SystemReason(error);
            break;
        }
        if (m_deadline.hasExpired()) {
            ::close(dfd);
            TimedOut();
        }
        QThread::msleep(10);
    }
    try {
        LockTheLockFile();
    } catch (...) {
        if (m_folderFd >= 0)
            ::close(m_folderFd);
        throw;
    }
    if (!Held())
        SayUnlocked(Why());
}

TFolderLock::~TFolderLock()
{
    // Closing the only descriptors gives the locks back.
    if (m_fd >= 0)
        ::close(m_fd);
    if (m_folderFd >= 0)
        ::close(m_folderFd);
}

void TFolderLock::TimedOut()
{
    throw EFileError(QStringLiteral("Another copy of Quellbrook has been saving in \"%1\" for more than %2 "
                                    "seconds, so nothing was saved. Try again in a moment")
                         .arg(m_folder)
                         .arg(m_timeoutMs / 1000.0));
}

void TFolderLock::LockTheLockFile()
{
    // A record lock on a file opened for writing: the kind of lock that
    // network file systems (NFS, SMB) carry to the server and that needs no
    // read permission on the folder. The file is made when missing and never
    // removed, so that every copy locks the same file; one that was removed
    // or replaced while this copy waited for it is no longer the file the
    // others open, so the file now there is locked instead.
    for (;;) {
        const int fd = ::open(QFile::encodeName(m_lockFile).constData(),
                              O_RDWR | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW | O_NONBLOCK, 0666);
        if (fd < 0) {
            m_fileWhy = SystemReason(errno);
            return;
        }
        struct stat st {};
        if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
            ::close(fd);
            m_fileWhy = QStringLiteral("It is not a regular file");
            return;
        }
        for (;;) {
            const int error = TryLockFile(fd);
            if (error == 0)
                break;
            if (error == EINTR)
                continue;
            if (error != EAGAIN && error != EACCES) {
                // Not another holder: this file system takes no such lock.
                ::close(fd);
                m_fileWhy = SystemReason(error);
                return;
            }
            if (m_deadline.hasExpired()) {
                ::close(fd);
                TimedOut();
            }
            QThread::msleep(10);
        }
        m_fd = fd;
        if (LockFileInPlace())
            return;
        ::close(m_fd);
        m_fd = -1;
        if (m_deadline.hasExpired()) {
            m_fileWhy = QStringLiteral("It was removed or replaced each time it was locked");
            return;
        }
    }
}

bool TFolderLock::LockFileInPlace() const
{
    if (m_fd < 0)
        return true;
    struct stat held {};
    struct stat now {};
    return ::fstat(m_fd, &held) == 0 && ::lstat(QFile::encodeName(m_lockFile).constData(), &now) == 0
        && held.st_dev == now.st_dev && held.st_ino == now.st_ino;
}

void TFolderLock::LockAgain()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    m_fileWhy.clear();
    LockTheLockFile();
    if (!Held())
        SayUnlocked(Why());
}

QString TFolderLock::Why() const
{
    if (Held())
        return QString();
    return QStringLiteral("Neither the folder \"%1\" (%2) nor the lock file \"%3\" (%4) can be locked")
        .arg(m_folder, m_folderWhy, m_lockFile, m_fileWhy);
}

TPathEnd FollowLinks(const QString &path)
{
    // The system follows at most 40 links in a row; so does this, so that
    // the file written is the one every other look at the path finds.
    constexpr int kMaxLinks = 40;
    TPathEnd out;
    QByteArray at = QFile::encodeName(path);
    for (int links = 0;;) {
        struct stat st {};
        if (::lstat(at.constData(), &st) != 0) {
            if (errno != ENOENT)
                out.Error = errno;
            break;
        }
        if (!S_ISLNK(st.st_mode)) {
            out.Exists = true;
            break;
        }
        if (++links > kMaxLinks) {
            out.Error = ELOOP;
            break;
        }
        QByteArray target(qMax<qsizetype>(qsizetype(st.st_size), 255) + 1, Qt::Uninitialized);
        const ssize_t n = ::readlink(at.constData(), target.data(), size_t(target.size()));
        if (n < 0) {
            out.Error = errno;
            break;
        }
        if (n >= target.size()) {   // changed meanwhile: looked at again
            --links;
            continue;
        }
        target.truncate(n);
        const qsizetype slash = at.lastIndexOf('/');
        at = target.startsWith('/') || slash < 0 ? target : at.left(slash + 1) + target;
        out.ViaLink = true;
    }
    out.End = QFile::decodeName(at);
    return out;
}

namespace {

// Why the file at the end of path's links cannot be replaced by a new file,
// or an empty text when it can: a save writes over a regular file or over
// nothing, and never renames a file over a device, a pipe or a socket.
QString NotReplaceable(const TPathEnd &end)
{
    struct stat st {};
    if (::lstat(QFile::encodeName(end.End).constData(), &st) != 0)
        return errno == ENOENT ? QString() : SystemReason(errno);
    if (S_ISREG(st.st_mode))
        return QString();
    const QString what = S_ISDIR(st.st_mode) ? QStringLiteral("a folder") : QStringLiteral("not a regular file");
    if (end.ViaLink)
        return QStringLiteral("It is a link to \"%1\", which is %2").arg(end.End, what);
    return QStringLiteral("It is %1").arg(what);
}

QByteArray FolderOfName(const QByteArray &name)
{
    const qsizetype slash = name.lastIndexOf('/');
    return slash < 0 ? QByteArray(".") : slash == 0 ? QByteArray("/") : name.left(slash);
}

QByteArray RandomNamePart()
{
    static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    QByteArray out(6, Qt::Uninitialized);
    for (char &c : out)
        c = letters[QRandomGenerator::global()->bounded(int(sizeof letters - 1))];
    return out;
}

constexpr int kMaxTempNames = 100;

thread_local TBeforeReplaceCheck *t_checks = nullptr;

} // namespace

TBeforeReplaceCheck::TBeforeReplaceCheck(std::function<void()> check)
    : m_check(std::move(check))
    , m_outer(t_checks)
{
    t_checks = this;
}

TBeforeReplaceCheck::~TBeforeReplaceCheck()
{
    t_checks = m_outer;
}

void TBeforeReplaceCheck::RunAll()
{
    for (const TBeforeReplaceCheck *c = t_checks; c; c = c->m_outer)
        c->m_check();
}

TAtomicFileWriter::TAtomicFileWriter(const QString &path)
    : m_path(path)
{
    // The links at path are followed here, once, and the file at their end
    // is the one replaced.
    const TPathEnd end = FollowLinks(path);
    if (end.Error != 0)
        throw EFileError(QStringLiteral("Cannot write file \"%1\". %2").arg(path, SystemReason(end.Error)));
    const QString why = NotReplaceable(end);
    if (!why.isEmpty())
        throw EFileError(QStringLiteral("Cannot write file \"%1\". %2").arg(path, why));
    m_target = QFile::encodeName(end.End);
    struct stat old {};
    const bool exists = end.Exists && ::stat(m_target.constData(), &old) == 0;
    if (exists && ::access(m_target.constData(), W_OK) != 0)
        throw EFileError(QStringLiteral("Cannot create file \"%1\". Existing file %1 is not writable").arg(path));

    // The new file is written without a name where the system allows it
    // (nothing is left behind when the program dies meanwhile), else under
    // a free name beside the target. It takes the old file's permissions;
    // until then nobody else may open it.
    const mode_t mode = exists ? 0600 : 0666;
#if defined(O_TMPFILE)
    m_fd = ::open(FolderOfName(m_target).constData(), O_RDWR | O_TMPFILE | O_CLOEXEC, mode);
    if (m_fd >= 0)
        m_unnamed = true;
    else if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)
        throw EFileError(QStringLiteral("Cannot create file \"%1\". %2").arg(path, SystemReason(errno)));
#endif
    for (int n = 0; m_fd < 0; ++n) {
        const QByteArray name = m_target + '.' + RandomNamePart();
        m_fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, mode);
        if (m_fd >= 0)
            m_temp = name;
        else if (errno != EEXIST || n == kMaxTempNames)
            throw EFileError(QStringLiteral("Cannot create file \"%1\". %2").arg(path, SystemReason(errno)));
    }
    if (exists)
        ::fchmod(m_fd, old.st_mode & 0777);
}

TAtomicFileWriter::~TAtomicFileWriter()
{
    Discard();
}

void TAtomicFileWriter::Discard()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    if (!m_temp.isEmpty())
        ::unlink(m_temp.constData());
    m_temp.clear();
}

void TAtomicFileWriter::Fail(const QString &why)
{
    Discard();
    throw EFileError(QStringLiteral("Cannot write file \"%1\". %2").arg(m_path, why));
}

void TAtomicFileWriter::Write(const char *data, qint64 size)
{
    if (m_fd < 0)
        Fail(SystemReason(EBADF));
    while (size > 0) {
        const ssize_t n = ::write(m_fd, data, size_t(size));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            Fail(SystemReason(n < 0 ? errno : EIO));
        data += n;
        size -= n;
    }
}

bool TAtomicFileWriter::NameNewFile()
{
    if (!m_unnamed)
        return true;
    // Where nothing is at the target's name, the new file simply takes it:
    // a new name never replaces anything. Else it takes a free name beside
    // the target, to be renamed over it.
    const QByteArray self = "/proc/self/fd/" + QByteArray::number(m_fd);
    if (::linkat(AT_FDCWD, self.constData(), AT_FDCWD, m_target.constData(), AT_SYMLINK_FOLLOW) == 0) {
        m_unnamed = false;
        return false;
    }
    if (errno != EEXIST)
        Fail(SystemReason(errno));
    for (int n = 0;; ++n) {
        const QByteArray name = m_target + '.' + RandomNamePart();
        if (::linkat(AT_FDCWD, self.constData(), AT_FDCWD, name.constData(), AT_SYMLINK_FOLLOW) == 0) {
            m_temp = name;
            m_unnamed = false;
            return true;
        }
        if (errno != EEXIST || n == kMaxTempNames)
            Fail(SystemReason(errno));
    }
}

void TAtomicFileWriter::Commit()
{
    // The new content is renamed over the file only when every byte has
    // reached the disk, so a full disk or a vanished folder never leaves a
    // truncated file behind.
    if (m_fd < 0)
        Fail(SystemReason(EBADF));
    if (::fdatasync(m_fd) != 0)
        Fail(SystemReason(errno));
    try {
        TBeforeReplaceCheck::RunAll();
    } catch (...) {
        Discard();
        throw;
    }
    const bool rename = NameNewFile();
    const int fd = std::exchange(m_fd, -1);
    if (::close(fd) != 0 && errno != EINTR)
        Fail(SystemReason(errno));
    if (!rename)
        return;
    // What is at the target is looked at again right before the rename:
    // a device or a pipe put there while the file was written stays.
    const QString why = NotReplaceable(TPathEnd{QFile::decodeName(m_target), true, m_target != QFile::encodeName(m_path), 0});
    if (!why.isEmpty())
        Fail(why);
    if (::rename(m_temp.constData(), m_target.constData()) != 0)
        Fail(SystemReason(errno));
    m_temp.clear();
}

void WriteFileAtomically(const QString &path, const QByteArray &bytes)
{
    TAtomicFileWriter f(path);
    f.Write(bytes.constData(), bytes.size());
    f.Commit();
}
