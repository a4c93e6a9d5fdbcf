// The file helpers that keep a file aside and tell one version of a file
// from the next.
#include "platform/Exception.h"
#include "platform/FileIO.h"
#include "platform/IniFile.h"
#include "support/testsupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <sys/stat.h>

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
};

QTEST_MAIN(TestFileIO)
#include "tst_fileio.moc"
