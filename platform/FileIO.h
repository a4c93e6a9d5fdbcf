#pragma once
// Reading and writing whole files, for the program's own files and the files
// the user picks.
#include <QByteArray>
#include <QDeadlineTimer>
#include <QString>
#include <QtGlobal>

#include <functional>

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
// regular file, or nothing, is replaced: a link is followed to its end (as
// far as the system follows links, 40 of them) and the file there is
// replaced; a device, a pipe, a socket or a folder there is refused, also
// when it was put there while the bytes were written. Throws EFileError
// when the file cannot be written, with the system's reason.
void WriteFileAtomically(const QString &path, const QByteArray &bytes);

// The same replace for bytes written piece by piece, so that a long file is
// never held whole: nothing changes at path until Commit. Every step throws
// EFileError as WriteFileAtomically does; a writer dropped without Commit
// leaves the old file as it was.
class TAtomicFileWriter {
public:
    explicit TAtomicFileWriter(const QString &path);
    ~TAtomicFileWriter();
    TAtomicFileWriter(const TAtomicFileWriter &) = delete;
    TAtomicFileWriter &operator=(const TAtomicFileWriter &) = delete;
    void Write(const char *data, qint64 size);
    void Commit();

private:
    [[noreturn]] void Fail(const QString &why);
    void Discard();
    // Gives the new file a name of its own beside the target; false when
    // it went straight to the target's name, where nothing was.
    bool NameNewFile();

    QString m_path;        // as the caller named it, for the messages
    QByteArray m_target;   // what is replaced: the end of the links at m_path
    QByteArray m_temp;     // the new file's own name, once it has one
    int m_fd = -1;
    bool m_unnamed = false;   // the new file has no name yet (O_TMPFILE)
};

// While the object lives, `check` runs in this thread right before each
// replace that a TAtomicFileWriter makes: a check that throws stops the
// replace, the old file stays, and the exception reaches the writer's
// caller.
class TBeforeReplaceCheck {
public:
    explicit TBeforeReplaceCheck(std::function<void()> check);
    ~TBeforeReplaceCheck();
    TBeforeReplaceCheck(const TBeforeReplaceCheck &) = delete;
    TBeforeReplaceCheck &operator=(const TBeforeReplaceCheck &) = delete;
    static void RunAll();

private:
    std::function<void()> m_check;
    TBeforeReplaceCheck *m_outer;
};

// What path names at its end, each link followed as the system follows them
// (at most 40): End is that path; Error is 0 when a look found something or
// nothing (Exists), else the system's reason why no look could be had
// (ELOOP past 40 links, EACCES, EIO...). Only "no such file" counts as
// nothing there.
struct TPathEnd {
    QString End;
    bool Exists = false;
    bool ViaLink = false;
    int Error = 0;
};
TPathEnd FollowLinks(const QString &path);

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
    // The errno of a look that failed for another reason than "no such
    // file": then nobody can tell whether a file is there.
    int Error = 0;
    bool operator==(const TFileStamp &) const = default;
};
// The stamp of what path names now (a link is followed), read from the file
// opened anew when it is a regular file; Exists is false when nothing is
// there, and when the look or the open failed (Error says why).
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

// An advisory lock on a folder's work, held while the object lives. Two
// locks, always taken in this order and within one time limit: an exclusive
// flock on the folder itself, wherever the system gives one (local disks;
// network file systems may refuse it), which nothing in the folder can
// remove while it is held; and an exclusive record lock (fcntl) on the lock
// file FolderLockFile(folder), opened for reading and writing, made when
// missing (mode 0666 before the umask, so that everyone who may write the
// folder can lock it) and never removed, which network file systems carry to
// their server. Once the lock file is locked, the file at its path must
// still be the file locked; one removed or replaced meanwhile is locked
// again. The system gives both back when the process ends, however it ends.
// Copies of the program that take the lock around the same work never run
// that work at once. The constructor waits at most timeoutMs for another
// holder; then it throws EFileError. When neither lock can be had for
// another reason, the work goes on unlocked: Why() says why, and the first
// time in a run standard error says so too.
QString FolderLockFile(const QString &folder);
class TFolderLock {
public:
    TFolderLock(const QString &folder, int timeoutMs);
    ~TFolderLock();
    TFolderLock(const TFolderLock &) = delete;
    TFolderLock &operator=(const TFolderLock &) = delete;
    // Whether any lock is held: the folder's, the lock file's or both.
    bool Held() const { return m_folderFd >= 0 || m_fd >= 0; }
    // Why no lock at all could be had, with the system's reasons.
    QString Why() const;
    // Whether the lock file locked is still the file at its path (true when
    // no lock file is locked).
    bool LockFileInPlace() const;
    // Locks the lock file now at its path, in what is left of the time
    // limit; throws EFileError as the constructor does.
    void LockAgain();

private:
    void LockTheLockFile();
    [[noreturn]] void TimedOut();

    QString m_folder;
    QString m_lockFile;
    int m_timeoutMs;
    QDeadlineTimer m_deadline;
    int m_folderFd = -1;
    int m_fd = -1;
    QString m_folderWhy;
    QString m_fileWhy;
};
