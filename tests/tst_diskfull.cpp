// The data file and the settings file written when their disk is full: the
// previous file stays whole, nothing half-written is left beside it, and the
// failure reaches the user (or the caller). The full disk is a small tmpfs
// mounted over the data folder, which needs root.
#include "main/MainFrm.h"
#include "platform/Dialogs.h"
#include "platform/Exception.h"
#include "saved/DataFrm.h"
#include "savedsession.h"
#include "support/testsupport.h"

#include <QAction>
#include <QDir>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace {

QString RunTool(const QString &program, const QStringList &args)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    if (!p.waitForFinished(30000))
        return program + QStringLiteral(" did not finish: ") + p.errorString();
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return QString::fromLocal8Bit(p.readAll()).trimmed() + QStringLiteral(" (exit %1)").arg(p.exitCode());
    return QString();
}

// A 64 KiB tmpfs mounted on a folder for the object's lifetime.
class TSmallDisk {
public:
    explicit TSmallDisk(const QString &dir)
        : m_dir(dir)
    {
        if (geteuid() != 0) {
            m_error = QStringLiteral("mounting a small disk needs root");
            return;
        }
        m_error = RunTool(QStringLiteral("mount"), {"-t", "tmpfs", "-o", "size=64k", "tmpfs", dir});
        m_mounted = m_error.isEmpty();
    }
    ~TSmallDisk()
    {
        if (m_mounted && !RunTool(QStringLiteral("umount"), {m_dir}).isEmpty())
            RunTool(QStringLiteral("umount"), {"-l", m_dir});
    }
    bool Mounted() const { return m_mounted; }
    QString Error() const { return m_error; }

    // Fills the disk to its last byte; true once the disk refused more.
    bool Fill()
    {
        const int fd = ::open(QFile::encodeName(Filler()).constData(), O_WRONLY | O_CREAT | O_APPEND, 0644);
        if (fd < 0)
            return false;
        const QByteArray block(4096, 'x');
        while (::write(fd, block.constData(), size_t(block.size())) > 0) {
        }
        while (::write(fd, "x", 1) == 1) {
        }
        const int why = errno;
        ::close(fd);
        return why == ENOSPC;
    }
    void Free() { QFile::remove(Filler()); }
    QString Filler() const { return m_dir + QStringLiteral("filler"); }

private:
    QString m_dir;
    QString m_error;
    bool m_mounted = false;
};

#define REQUIRE_SMALL_DISK(disk)                                                                     \
    if (!(disk).Mounted())                                                                           \
        QSKIP(qPrintable(QStringLiteral("no full disk to write to (%1); run as root where mount " \
                                        "may mount a tmpfs")                                         \
                             .arg((disk).Error())))

QStringList FilesIn(const QString &dir)
{
    return QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

} // namespace

class TestDiskFull : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void dataFileOnAFullDisk()
    {
        Session s;
        TSmallDisk disk(s.Home.DataDir());
        REQUIRE_SMALL_DISK(disk);
        TDataForm *f = s.Create();   // first start: the default list is written
        QCOMPARE(FileEntries(s.DataFile()), DefaultEntries());
        const QByteArray before = ReadFileBytes(s.DataFile());
        QVERIFY(disk.Fill());

        f->Show();
        f->WordEdit->setText(QStringLiteral("red shoes"));
        f->AddWordBtn->click();
        QCOMPARE(s.Dialogs.Log.size(), 1);
        QCOMPARE(s.Dialogs.Log.first().Type, TMsgDlgType::mtError);
        QVERIFY2(s.Dialogs.Log.first().Text.contains(s.DataFile()), qPrintable(s.Dialogs.Log.first().Text));
        QCOMPARE(Entries(*f->DataGrid).last(), QStringLiteral("|red shoes"));
        QCOMPARE(ReadFileBytes(s.DataFile()), before);

        f->OkBtn->click();
        QCOMPARE(s.Dialogs.Log.size(), 2);
        QCOMPARE(s.Dialogs.Log.last().Type, TMsgDlgType::mtError);
        QVERIFY(f->isVisible());
        QVERIFY(s.HandedBack().isEmpty());
        QCOMPARE(ReadFileBytes(s.DataFile()), before);
        QCOMPARE(FilesIn(s.Home.DataDir()), (QStringList{"filler", "quellbrook.lock", "searchesdata.qbrd"}));

        // With room again, the next Ok writes the whole list.
        disk.Free();
        f->OkBtn->click();
        QCOMPARE(s.Dialogs.Log.size(), 2);
        QVERIFY(!f->isVisible());
        QCOMPARE(s.HandedBack(), QStringList{"SITE=red shoes"});
        QCOMPARE(FileEntries(s.DataFile()), DefaultEntries() << QStringLiteral("|red shoes"));
    }

    void settingsFileOnAFullDisk()
    {
        Session s;
        TSmallDisk disk(s.Home.DataDir());
        REQUIRE_SMALL_DISK(disk);
        TDataForm *f = s.Create();
        WorkingDir = QStringLiteral("/first/");
        MainForm->SaveWorkingDir();
        const QByteArray before = ReadFileBytes(SoftIniFile);
        QVERIFY(before.contains("WorkingDir=/first/"));
        QVERIFY(disk.Fill());

        WorkingDir = QStringLiteral("/second/");
        QVERIFY_THROWS_EXCEPTION(EFileError, MainForm->SaveWorkingDir());
        QCOMPARE(ReadFileBytes(SoftIniFile), before);

        // An export to another disk records its folder; the failed settings
        // write is shown once the export is done.
        const QString exported = s.Home.Path() + QStringLiteral("/saved.txt");
        s.Dialogs.NextFileName(exported);
        f->SaveToTextFileMI->trigger();
        QVERIFY(QFile::exists(exported));
        QCOMPARE(s.Dialogs.Log.size(), 2);   // the save dialog, then the error
        QCOMPARE(s.Dialogs.Log.last().Type, TMsgDlgType::mtError);
        QVERIFY2(s.Dialogs.Log.last().Text.contains(SoftIniFile), qPrintable(s.Dialogs.Log.last().Text));
        QCOMPARE(ReadFileBytes(SoftIniFile), before);
        QCOMPARE(FilesIn(s.Home.DataDir()), (QStringList{"filler", "quellbrook.ini", "quellbrook.lock", "searchesdata.qbrd"}));
    }
};

QTEST_MAIN(TestDiskFull)
#include "tst_diskfull.moc"
