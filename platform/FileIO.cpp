#include "platform/FileIO.h"
#include "platform/Exception.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>
#include <cstdio>
#include <cstring>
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
#else
    stamp.ModifiedNs = qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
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

TFileStamp FileStampOf(const QFile &file)
{
    struct stat st {};
    if (file.handle() < 0 || ::fstat(file.handle(), &st) != 0)
        return TFileStamp();
    return StampOf(st);
}

bool OpenRegularFileNoWait(QFile &file, const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || !file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return false;
    }
    return true;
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

QString MoveAside(const QString &path, const QString &suffix)
{
    const QByteArray from = QFile::encodeName(path);
    for (int n = 1; n <= kMaxAsideNames; ++n) {
        const QString target = AsideName(path, suffix, n);
        if (RenameNoReplace(from, QFile::encodeName(target)))
            return target;
        if (errno != EEXIST)
            throw EFileError(QStringLiteral("Cannot move file \"%1\" to \"%2\". %3")
                                 .arg(path, target, QString::fromLocal8Bit(std::strerror(errno))));
    }
    throw EFileError(QStringLiteral("Cannot move file \"%1\" aside. Every name for it is taken").arg(path));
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

void WriteFileAtomically(const QString &path, const QByteArray &bytes)
{
    // The new content goes beside the file and is renamed over it only when
    // every byte has reached the disk, so a full disk or a vanished folder
    // never leaves a truncated file behind.
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        throw EFileError(QStringLiteral("Cannot create file \"%1\". %2").arg(path, f.errorString()));
    if (f.write(bytes) != bytes.size() || !f.flush()) {
        const QString why = f.errorString();
        f.cancelWriting();
        throw EFileError(QStringLiteral("Cannot write file \"%1\". %2").arg(path, why));
    }
    if (!f.commit())
        throw EFileError(QStringLiteral("Cannot write file \"%1\". %2").arg(path, f.errorString()));
}
