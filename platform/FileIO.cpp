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
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return TFileStamp();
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

} // namespace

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
                                 .arg(from, target, QString::fromLocal8Bit(std::strerror(errno))));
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
        QFile copy(target);
        if (!copy.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            if (QFileInfo::exists(target))
                continue;
            throw EFileError(QStringLiteral("Cannot create file \"%1\". %2").arg(target, copy.errorString()));
        }
        if (copy.write(bytes) != bytes.size() || !copy.flush()) {
            const QString why = copy.errorString();
            copy.close();
            copy.remove();
            throw EFileError(QStringLiteral("Cannot write file \"%1\". %2").arg(target, why));
        }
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

TFolderLock::TFolderLock(const QString &folder, int timeoutMs)
{
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    const QDeadlineTimer deadline(timeoutMs);
    while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EINTR)
            continue;
        if (errno != EWOULDBLOCK) {
            // No locks on this file system: nothing to wait for.
            ::close(fd);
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

TAtomicFileWriter::TAtomicFileWriter(const QString &path)
    : m_file(path)
{
    if (!m_file.open(QIODevice::WriteOnly))
        throw EFileError(QStringLiteral("Cannot create file \"%1\". %2").arg(path, m_file.errorString()));
}

void TAtomicFileWriter::Fail()
{
    const QString why = m_file.errorString();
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
    // never leaves a truncated file behind.
    if (!m_file.flush())
        Fail();
    if (!m_file.commit())
        throw EFileError(QStringLiteral("Cannot write file \"%1\". %2").arg(m_file.fileName(), m_file.errorString()));
}

void WriteFileAtomically(const QString &path, const QByteArray &bytes)
{
    TAtomicFileWriter f(path);
    f.Write(bytes.constData(), bytes.size());
    f.Commit();
}
