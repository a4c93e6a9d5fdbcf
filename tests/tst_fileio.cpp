// The file helpers that keep a file aside, tell one version of a file from
// the next, replace a file only where a file is, and lock a folder's work.
#include "platform/Exception.h"
#include "platform/FileIO.h"
#include "platform/IniFile.h"
#include "support/testsupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace {

constexpr char kWriteMode[] = "--write-atomically";
constexpr char kCopyMode[] = "--keep-copy-aside";
constexpr char kLockMode[] = "--lock-twice";

// This program started again in one of its modes under strace, which makes
// the system calls named in `inject` fail: the modes' output (the error
// text, or "written"), or a skip when strace cannot run here.
QString RunWithFaults(const char *mode, const QString &path, const QStringList &inject, bool &ran)
{
    ran = false;
    const QString strace = QStandardPaths::findExecutable(QStringLiteral("strace"));
    if (strace.isEmpty())
        return QStringLiteral("strace is not installed (scripts/setup.sh installs it)");
    QStringList args{QStringLiteral("-f"), QStringLiteral("-qq"), QStringLiteral("-o"), QStringLiteral("/dev/null")};
    for (const QString &i : inject)
        args << QStringLiteral("-e") << QStringLiteral("inject=") + i;
    args << QCoreApplication::applicationFilePath() << QString::fromLatin1(mode) << path;
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // LeakSanitizer cannot work in a traced process.
    env.insert(QStringLiteral("ASAN_OPTIONS"), env.value(QStringLiteral("ASAN_OPTIONS")) + QStringLiteral(":detect_leaks=0"));
    p.setProcessEnvironment(env);
    p.start(strace, args);
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit)
        return QStringLiteral("strace did not run: ") + QString::fromLocal8Bit(p.readAllStandardError());
    const QString out = QString::fromLocal8Bit(p.readAllStandardOutput()).trimmed();
    ran = out == QLatin1String("written") || out.startsWith(QLatin1String("error: "))
        || out.startsWith(QLatin1String("locks: "));
    return ran ? out : out + QString::fromLocal8Bit(p.readAllStandardError());
}

int g_lockWarnings = 0;

// The modes: one write or one kept copy, and what came of it; or the lock
// of a folder taken twice, one after the other: whether each was held, and
// how many times standard error told of no lock.
int RunMode(const char *mode, const QString &path)
{
    if (std::strcmp(mode, kLockMode) == 0) {
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &text) {
            if (text.contains(QLatin1String("saving goes on without")))
                ++g_lockWarnings;
        });
        QStringList held;
        for (int i = 0; i < 2; ++i)
            held << (TFolderLock(path, 0).Held() ? QStringLiteral("held") : QStringLiteral("none"));
        std::printf("locks: %s, said %d\n", qPrintable(held.join(QLatin1Char(' '))), g_lockWarnings);
        return 0;
    }
    try {
        if (std::strcmp(mode, kWriteMode) == 0)
            WriteFileAtomically(path, "new content");
        else
            KeepCopyAside(path, QStringLiteral(".kept"));
        std::puts("written");
    } catch (const EFileError &e) {
        std::printf("error: %s\n", e.Message().toLocal8Bit().constData());
    }
    return 0;
}

#define REQUIRE_RAN(ran, out)                                                                          \
    if (!(ran))                                                                                        \
        QSKIP(qPrintable(out))

// What is at path, without following a link: S_IFREG, S_IFIFO...
mode_t KindAt(const QString &path, bool follow)
{
    struct stat st {};
    const int r = follow ? ::stat(QFile::encodeName(path).constData(), &st)
                         : ::lstat(QFile::encodeName(path).constData(), &st);
    return r == 0 ? (st.st_mode & S_IFMT) : 0;
}

} // namespace

class TestFileIO : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void asideNeverReplacesAnEarlierKeptFile_data()
    {
        QTest::addColumn<bool>("move");   // else a kept copy
        QTest::newRow("moved") << true;
        QTest::newRow("copied") << false;
    }
    void asideNeverReplacesAnEarlierKeptFile()
    {
        QFETCH(bool, move);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("list.qbrd"));
        WriteFileBytes(path, "newest");
        WriteFileBytes(path + QStringLiteral(".old"), "first");
        WriteFileBytes(path + QStringLiteral(".old-2"), "second");
        const QString kept = move ? MoveAside(path, QStringLiteral(".old")) : KeepCopyAside(path, QStringLiteral(".old"));
        QCOMPARE(kept, path + QStringLiteral(".old-3"));
        QCOMPARE(ReadFileBytes(kept), QByteArray("newest"));
        QCOMPARE(ReadFileBytes(path + QStringLiteral(".old")), QByteArray("first"));
        QCOMPARE(ReadFileBytes(path + QStringLiteral(".old-2")), QByteArray("second"));
        QCOMPARE(QFile::exists(path), !move);
        if (!move) {
            // A kept copy stays as it was when the file is replaced.
            WriteFileAtomically(path, "replaced");
            QCOMPARE(ReadFileBytes(kept), QByteArray("newest"));
        }
    }

    void moveAsideOfNothingIsReported()
    {
        QTemporaryDir dir;
        QVERIFY_THROWS_EXCEPTION(EFileError, MoveAside(dir.filePath(QStringLiteral("none")), QStringLiteral(".old")));
        QVERIFY_THROWS_EXCEPTION(EFileError, KeepCopyAside(dir.filePath(QStringLiteral("none")), QStringLiteral(".old")));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList());
    }

    // Each way another program may rewrite the file, with the same number
    // of bytes at once: replaced by a rename, or written in place (cp) with
    // its modification time then set back (touch -r).
    void stampTellsEveryRewriteApart_data()
    {
        QTest::addColumn<bool>("inPlace");
        QTest::newRow("replaced") << false;
        QTest::newRow("written in place, time set back") << true;
    }
    void stampTellsEveryRewriteApart()
    {
        QFETCH(bool, inPlace);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("list.qbrd"));
        QVERIFY(!FileStampOf(path).Exists);
        WriteFileAtomically(path, "same size");
        const TFileStamp first = FileStampOf(path);
        QVERIFY(first.Exists);
        QCOMPARE(FileStampOf(path), first);
        if (inPlace) {
            struct stat before {};
            QCOMPARE(::stat(QFile::encodeName(path).constData(), &before), 0);
            QFile f(path);
            QVERIFY(f.open(QIODevice::ReadWrite));
            QCOMPARE(f.write("SAME SIZE"), qint64(9));
            f.close();
            const struct timespec times[2] = {before.st_atim, before.st_mtim};
            QCOMPARE(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
            const TFileStamp after = FileStampOf(path);
            QCOMPARE(after.Inode, first.Inode);
            QCOMPARE(after.Size, first.Size);
            QCOMPARE(after.ModifiedNs, first.ModifiedNs);
        } else {
            WriteFileAtomically(path, "SAME SIZE");
        }
        QVERIFY(FileStampOf(path) != first);
    }

    // A save writes over a regular file or over nothing, wherever a link
    // points; a device or a pipe there is left as it is and the save is
    // refused, naming the path and why.
    void saveReplacesOnlyAFile_data()
    {
        QTest::addColumn<int>("kind");   // what stands at the end: S_IFREG, S_IFIFO, S_IFCHR
        QTest::addColumn<bool>("link");
        QTest::newRow("a file") << int(S_IFREG) << false;
        QTest::newRow("a link to a file") << int(S_IFREG) << true;
        QTest::newRow("a named pipe") << int(S_IFIFO) << false;
        QTest::newRow("a link to a named pipe") << int(S_IFIFO) << true;
        QTest::newRow("a device") << int(S_IFCHR) << false;
        QTest::newRow("a link to a device") << int(S_IFCHR) << true;
    }
    void saveReplacesOnlyAFile()
    {
        QFETCH(int, kind);
        QFETCH(bool, link);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("list.qbrd"));
        const QString node = link ? dir.filePath(QStringLiteral("elsewhere")) : path;
        const QByteArray name = QFile::encodeName(node);
        if (kind == S_IFREG)
            WriteFileBytes(node, "old");
        else if (kind == S_IFIFO)
            QCOMPARE(::mkfifo(name.constData(), 0600), 0);
        else if (::mknod(name.constData(), S_IFCHR | 0600, makedev(1, 5)) != 0)   // a copy of /dev/zero
            QSKIP("no device can be made here (mknod needs the superuser)");
        if (link)
            QVERIFY(QFile::link(node, path));

        if (kind == S_IFREG) {
            WriteFileAtomically(path, "new");
            QCOMPARE(ReadFileBytes(node), QByteArray("new"));
        } else {
            try {
                WriteFileAtomically(path, "new");
                QFAIL("written over what is not a file");
            } catch (const EFileError &e) {
                QVERIFY2(e.Message().contains(QStringLiteral("\"%1\"").arg(path))
                             && e.Message().contains(QStringLiteral("not a regular file")),
                         qPrintable(e.Message()));
            }
        }
        QCOMPARE(int(KindAt(node, false)), kind);
        QCOMPARE(int(KindAt(path, false)), link ? int(S_IFLNK) : kind);
        QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System).size(),
                 link ? 2 : 1);
    }

    // Every step of a write that can fail names the system's reason, and a
    // step that fails leaves the old file whole: the sync of the new
    // content, and the last step that puts it in place (a second name
    // beside the old file, which cannot be made here).
    void failedWriteNamesTheSystemsReason_data()
    {
        QTest::addColumn<QStringList>("inject");
        QTest::addColumn<QString>("reason");
        QTest::newRow("sync") << QStringList{"fdatasync:error=EIO:when=1"} << "Input/output error";
        QTest::newRow("putting the new file in place")
            << QStringList{"linkat:error=ENOSPC:when=2+"} << "No space left on device";
    }
    void failedWriteNamesTheSystemsReason()
    {
        QFETCH(QStringList, inject);
        QFETCH(QString, reason);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("list.qbrd"));
        WriteFileBytes(path, "old");
        bool ran = false;
        const QString out = RunWithFaults(kWriteMode, path, inject, ran);
        REQUIRE_RAN(ran, out);
        QCOMPARE(out, QStringLiteral("error: Cannot write file \"%1\". %2").arg(path, reason));
        QCOMPARE(ReadFileBytes(path), QByteArray("old"));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"list.qbrd"});
    }

    // Where no second name can be made, the kept copy is a byte copy: it
    // counts only once it has reached the disk, since the caller replaces
    // the original right after.
    void byteCopyThatDoesNotReachTheDiskIsNoCopy()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("quellbrook.ini"));
        WriteFileBytes(path, "old settings");
        bool ran = false;
        QString out = RunWithFaults(kCopyMode, path, {QStringLiteral("link:error=EXDEV")}, ran);
        REQUIRE_RAN(ran, out);
        QCOMPARE(out, QStringLiteral("written"));
        QCOMPARE(ReadFileBytes(path + QStringLiteral(".kept")), QByteArray("old settings"));

        out = RunWithFaults(kCopyMode, path, {QStringLiteral("link:error=EXDEV"), QStringLiteral("fsync:error=EIO")},
                            ran);
        QCOMPARE(out, QStringLiteral("error: Cannot write file \"%1.kept-2\". Input/output error").arg(path));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), (QStringList{"quellbrook.ini", "quellbrook.ini.kept"}));
    }

    // The lock is a record lock on a regular file in the folder, opened for
    // writing: what network file systems carry to their server, and what a
    // folder without read permission still allows. Another open of the file
    // cannot take it while it is held; the file stays when it is given back.
    void lockIsARecordLockOnALockFile()
    {
        QTemporaryDir dir;
        QVERIFY(QFile::setPermissions(dir.path(), QFile::WriteOwner | QFile::ExeOwner));
        const QString lockFile = FolderLockFile(dir.path());
        {
            const TFolderLock lock(dir.path(), 0);
            QVERIFY(lock.Held());
            QCOMPARE(int(KindAt(lockFile, false)), int(S_IFREG));
            const int fd = ::open(QFile::encodeName(lockFile).constData(), O_RDWR | O_CLOEXEC);
            QVERIFY(fd >= 0);
            struct flock probe {};
            probe.l_type = F_WRLCK;
            probe.l_whence = SEEK_SET;
            QCOMPARE(::fcntl(fd, F_OFD_GETLK, &probe), 0);
            QCOMPARE(int(probe.l_type), int(F_WRLCK));   // held by the lock
            ::close(fd);
            QVERIFY_THROWS_EXCEPTION(EFileError, TFolderLock(dir.path(), 50));
        }
        QVERIFY(TFolderLock(dir.path(), 0).Held());
        QCOMPARE(int(KindAt(lockFile, false)), int(S_IFREG));
        QVERIFY(QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    }

    // A lock file that no copy can lock (a folder, a link to a file
    // elsewhere, a named pipe) leaves the folder's own lock: the folder is
    // still locked against every other copy, and what stands at the lock
    // file's name is left as it is.
    void lockFileNoCopyCanLockLeavesTheFolderLocked_data()
    {
        QTest::addColumn<int>("kind");   // S_IFDIR, S_IFLNK, S_IFIFO
        QTest::newRow("a folder") << int(S_IFDIR);
        QTest::newRow("a link to a file elsewhere") << int(S_IFLNK);
        QTest::newRow("a named pipe") << int(S_IFIFO);
    }
    void lockFileNoCopyCanLockLeavesTheFolderLocked()
    {
        QFETCH(int, kind);
        QTemporaryDir dir;
        QTemporaryDir elsewhere;
        const QString lockFile = FolderLockFile(dir.path());
        const QString target = elsewhere.filePath(QStringLiteral("target"));
        if (kind == S_IFDIR)
            QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("quellbrook.lock")));
        else if (kind == S_IFIFO)
            QCOMPARE(::mkfifo(QFile::encodeName(lockFile).constData(), 0600), 0);
        else {
            WriteFileBytes(target, "elsewhere");
            QVERIFY(QFile::link(target, lockFile));
        }
        {
            const TFolderLock lock(dir.path(), 0);
            QVERIFY(lock.Held());
            QVERIFY_THROWS_EXCEPTION(EFileError, TFolderLock(dir.path(), 50));
        }
        QVERIFY(TFolderLock(dir.path(), 0).Held());
        QCOMPARE(int(KindAt(lockFile, false)), kind);
        if (kind == S_IFLNK)
            QCOMPARE(ReadFileBytes(target), QByteArray("elsewhere"));
    }

    // The lock file removed or replaced while a copy holds its lock: the
    // copy sees that the file at the path is no longer the one it locked,
    // and locks the file now there.
    void lockFileReplacedWhileHeldIsLockedAgain_data()
    {
        QTest::addColumn<bool>("replaced");   // else removed
        QTest::newRow("removed") << false;
        QTest::newRow("replaced by another file") << true;
    }
    void lockFileReplacedWhileHeldIsLockedAgain()
    {
        QFETCH(bool, replaced);
        QTemporaryDir dir;
        const QString lockFile = FolderLockFile(dir.path());
        TFolderLock lock(dir.path(), 0);
        QVERIFY(lock.LockFileInPlace());
        QVERIFY(QFile::remove(lockFile));
        if (replaced)
            WriteFileBytes(lockFile, QByteArray());
        QVERIFY(!lock.LockFileInPlace());
        lock.LockAgain();
        QVERIFY(lock.LockFileInPlace());
        const int fd = ::open(QFile::encodeName(lockFile).constData(), O_RDWR | O_CLOEXEC);
        QVERIFY(fd >= 0);
        struct flock probe {};
        probe.l_type = F_WRLCK;
        probe.l_whence = SEEK_SET;
        QCOMPARE(::fcntl(fd, F_OFD_GETLK, &probe), 0);
        ::close(fd);
        QCOMPARE(int(probe.l_type), int(F_WRLCK));
    }

    // Neither lock to be had (a file system that refuses flock, and a
    // folder at the lock file's name): the work goes on unlocked, and
    // standard error says so once.
    void noLockToBeHadIsSaidOnce()
    {
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("quellbrook.lock")));
        bool ran = false;
        const QString out = RunWithFaults(kLockMode, dir.path(), {QStringLiteral("flock:error=ENOLCK")}, ran);
        REQUIRE_RAN(ran, out);
        QCOMPARE(out, QStringLiteral("locks: none none, said 1"));
    }

    // Something else than a file put at the name while the new content was
    // being written: it is looked at again right before the rename, and
    // left as it is.
    void whatIsPutThereWhileWritingIsNotReplaced_data()
    {
        QTest::addColumn<int>("kind");   // S_IFIFO, S_IFCHR
        QTest::addColumn<bool>("link");
        QTest::newRow("a named pipe") << int(S_IFIFO) << false;
        QTest::newRow("a named pipe behind a link") << int(S_IFIFO) << true;
        QTest::newRow("a device") << int(S_IFCHR) << false;
        QTest::newRow("a device behind a link") << int(S_IFCHR) << true;
    }
    void whatIsPutThereWhileWritingIsNotReplaced()
    {
        QFETCH(int, kind);
        QFETCH(bool, link);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("list.qbrd"));
        const QString node = link ? dir.filePath(QStringLiteral("elsewhere")) : path;
        const QByteArray name = QFile::encodeName(node);
        WriteFileBytes(node, "old");
        if (link)
            QVERIFY(QFile::link(node, path));
        TAtomicFileWriter writer(path);
        writer.Write("new", 3);
        QVERIFY(QFile::remove(node));
        if (kind == S_IFIFO)
            QCOMPARE(::mkfifo(name.constData(), 0600), 0);
        else if (::mknod(name.constData(), S_IFCHR | 0600, makedev(1, 5)) != 0)   // a copy of /dev/zero
            QSKIP("no device can be made here (mknod needs the superuser)");
        try {
            writer.Commit();
            QFAIL("renamed over what is not a file");
        } catch (const EFileError &e) {
            QVERIFY2(e.Message().contains(QStringLiteral("not a regular file")), qPrintable(e.Message()));
        }
        QCOMPARE(int(KindAt(node, false)), kind);
        QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System).size(),
                 link ? 2 : 1);
    }

    // A chain of links at the name is followed as far as the system follows
    // links (40): to its end, which is written and named; one link more is
    // refused with the system's reason, the file at the end untouched, and
    // no look at the name takes the file for missing.
    void linkChainsAreFollowedAsFarAsTheSystemDoes_data()
    {
        QTest::addColumn<int>("links");
        QTest::addColumn<int>("kind");   // at the end: S_IFREG, S_IFIFO
        QTest::newRow("40 links to a file") << 40 << int(S_IFREG);
        QTest::newRow("41 links to a file") << 41 << int(S_IFREG);
        QTest::newRow("40 links to a named pipe") << 40 << int(S_IFIFO);
        QTest::newRow("41 links to a named pipe") << 41 << int(S_IFIFO);
    }
    void linkChainsAreFollowedAsFarAsTheSystemDoes()
    {
        QFETCH(int, links);
        QFETCH(int, kind);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("list.qbrd"));
        const QString end = dir.filePath(QStringLiteral("end"));
        if (kind == S_IFREG)
            WriteFileBytes(end, "old");
        else
            QCOMPARE(::mkfifo(QFile::encodeName(end).constData(), 0600), 0);
        QVERIFY(MakeLinkChain(path, links, end, dir.path()));

        const TFileStamp stamp = FileStampOf(path);
        QCOMPARE(stamp.Exists, links <= 40);
        QCOMPARE(stamp.Error, links <= 40 ? 0 : ELOOP);
        QString error;
        try {
            WriteFileAtomically(path, "new");
        } catch (const EFileError &e) {
            error = e.Message();
        }
        if (links > 40)
            QCOMPARE(error, QStringLiteral("Cannot write file \"%1\". %2").arg(path, SystemReason(ELOOP)));
        else if (kind == S_IFIFO)
            QCOMPARE(error, QStringLiteral("Cannot write file \"%1\". It is a link to \"%2\", which is not a regular "
                                           "file")
                                .arg(path, end));
        else
            QCOMPARE(error, QString());
        QCOMPARE(int(KindAt(end, false)), kind);
        if (kind == S_IFREG)
            QCOMPARE(ReadFileBytes(end), QByteArray(links <= 40 ? "new" : "old"));
        QCOMPARE(int(KindAt(path, false)), int(S_IFLNK));
        QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System).size(), links + 1);
    }
};

int main(int argc, char **argv)
{
    if (argc == 3
        && (std::strcmp(argv[1], kWriteMode) == 0 || std::strcmp(argv[1], kCopyMode) == 0
            || std::strcmp(argv[1], kLockMode) == 0)) {
        QCoreApplication app(argc, argv);
        return RunMode(argv[1], QFile::decodeName(argv[2]));
    }
    QCoreApplication app(argc, argv);
    TestFileIO test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_fileio.moc"
