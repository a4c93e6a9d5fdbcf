#pragma once
// Reading and writing whole files, for the program's own files and the files
// the user picks.
#include <QByteArray>
#include <QSaveFile>
#include <QString>
#include <QtGlobal>

// The bytes of a regular file (a link to one is followed). Anything else in
// its place (a folder, a named pipe, a device) is refused rather than opened:
// a pipe nobody writes would block the reader for good, and a device such as
// /dev/zero never ends. Throws EFileError when the file cannot be opened or
// read.
QByteArray ReadWholeFile(const QString &path);
// Opens a regular file for reading under the same rule, for readers that
// take it in blocks.
void OpenRegularFile(class QFile &file, const QString &path);

// Replaces the file at path with bytes atomically: they are written beside it
// and renamed over it only once all of them are on the disk, so a failed
// write (a full disk, a vanished folder) leaves the old file whole. Only a
// regular file, or nothing, is replaced (a link is followed): a device, a
// pipe, a socket or a folder at path is refused. Throws EFileError when the
// file cannot be written, with the system's reason.
void WriteFileAtomically(const QString &path, const QByteArray &bytes);

// The same replace for bytes written piece by piece, so that a long file is
// never held whole: nothing changes at path until Commit. Every step throws
// EFileError as WriteFileAtomically does; a writer dropped without Commit
// leaves the old file as it was.
class TAtomicFileWriter {
public:
    explicit TAtomicFileWriter(const QString &path);
    void Write(const char *data, qint64 size);
    void Commit();

private:
    [[noreturn]] void Fail();
    [[noreturn]] void Fail(const QString &why);
    QSaveFile m_file;
};

// What tells one version of a file from the next without reading it: the
// file a path names (device and inode), its size, its modification time and
// its status change time. Every write of the program's own files makes a new
// file and renames it over the old one, so each write gives a new stamp. A
// program that writes in place and then sets the size and modification time
// back (cp, then touch -r) still moves the change time, which only the
// system sets.
struct TFileStamp {
    bool Exists = false;
    quint64 Device = 0;
    quint64 Inode = 0;
    qint64 Size = 0;
    qint64 ModifiedNs = 0;
    qint64 ChangedNs = 0;
    bool operator==(const TFileStamp &) const = default;
};
// The stamp of what path names now (a link is followed), read from the file
// opened anew when it is a regular file one may read; Exists is false when
// nothing is there.
TFileStamp FileStampOf(const QString &path);

// The system's text for an errno value.
QString SystemReason(int error);

// Moves the file (or whatever else) at path to path + suffix, or to
// path + suffix + "-2", "-3"... when that name is taken: an earlier kept
// file is never replaced, also when another program takes a name at the same
// moment. One rename, so the content is either at its old name or at its
// new one. Returns the new path; throws EFileError when it cannot be moved.
QString MoveAside(const QString &path, const QString &suffix);
// Keeps a copy of the file at path under the same kind of free name, and
// leaves the file where it is: a second name for the same file when the file
// system allows one, else a byte copy. Returns the copy's path; throws
// EFileError when no copy could be made.
QString KeepCopyAside(const QString &path, const QString &suffix);
// Writes bytes to a new file under the same kind of free name beside path
// (path + suffix, then "-2", "-3"...), never replacing a file: the bytes
// reach the disk under a temporary name first. Returns the new path; throws
// EFileError when it cannot be written.
QString WriteAside(const QString &path, const QString &suffix, const QByteArray &bytes);

// An advisory lock on a folder's work, held while the object lives: an
// exclusive record lock (fcntl) on the lock file FolderLockFile(folder),
// opened for reading and writing, made when missing and never removed. The
// system gives it back when the process ends, however it ends, and network
// file systems carry it to their server. Copies of the program that take it
// around the same work never run that work at once. The constructor waits at
// most timeoutMs for another holder; then it throws EFileError. When no lock
// can be had for another reason (no lock file can be made, a file system
// without such locks), the work goes on unlocked, and the first time in a run
// standard error says so.
QString FolderLockFile(const QString &folder);
class TFolderLock {
public:
    TFolderLock(const QString &folder, int timeoutMs);
    ~TFolderLock();
    TFolderLock(const TFolderLock &) = delete;
    TFolderLock &operator=(const TFolderLock &) = delete;
    bool Held() const { return m_fd >= 0; }

private:
    int m_fd = -1;
};
