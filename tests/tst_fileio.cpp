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

    void stampTellsEveryRewriteApart()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("list.qbrd"));
        QVERIFY(!FileStampOf(path).Exists);
        WriteFileAtomically(path, "same size");
        const TFileStamp first = FileStampOf(path);
        QVERIFY(first.Exists);
        QCOMPARE(FileStampOf(path), first);
        // The same number of bytes, written again at once.
        WriteFileAtomically(path, "SAME SIZE");
        QVERIFY(FileStampOf(path) != first);
    }

    void heldFileIsTheOneReadAfterAReplace()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("list.qbrd"));
        WriteFileAtomically(path, "before");
        QFile held;
        QVERIFY(OpenRegularFileNoWait(held, path));
        const TFileStamp stamp = FileStampOf(held);
        QCOMPARE(stamp, FileStampOf(path));
        WriteFileAtomically(path, "after!");
        QVERIFY(FileStampOf(path) != stamp);
        QCOMPARE(FileStampOf(held), stamp);
        QCOMPARE(held.readAll(), QByteArray("before"));
    }

    void onlyARegularFileIsHeld_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("named pipe nobody writes") << "pipe";
        QTest::newRow("folder") << "folder";
        QTest::newRow("nothing") << "none";
    }
    void onlyARegularFileIsHeld()
    {
        QFETCH(QString, kind);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("list.qbrd"));
        if (kind == QLatin1String("pipe"))
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0644), 0);
        else if (kind == QLatin1String("folder"))
            QVERIFY(QDir().mkdir(path));
        QFile held;
        QVERIFY(!OpenRegularFileNoWait(held, path));
        QVERIFY(!held.isOpen());
    }
};

QTEST_MAIN(TestFileIO)
#include "tst_fileio.moc"
