// Start-up with a settings file or a data file that cannot be used: a folder
// in its place, a named pipe that nobody writes, a link to an endless device,
// a file that cannot be read, garbage. The windows refuse the file with a
// message and start; then the real program, in a real X window, starts,
// answers a search and closes cleanly.
#include "main/MainFrm.h"
#include "platform/Dialogs.h"
#include "platform/Grid.h"
#include "saved/DataFrm.h"
#include "savedsession.h"
#include "support/testsupport.h"
#include "support/xprogram.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QRandomGenerator>
#include <QTest>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Generous: the sanitizer build starts slowly on a loaded machine.
constexpr int kWaitMs = 60000;

QByteArray Garbage()
{
    QByteArray bytes(4096, '\0');
    QRandomGenerator random(11);
    random.fillRange(reinterpret_cast<quint32 *>(bytes.data()), bytes.size() / 4);
    return bytes;
}

// Puts something that is no usable file at `path`; returns what the
// refusal says about it, or an empty text when the row cannot be made here.
QString MakeBadFile(const QString &path, const QString &kind)
{
    if (kind == QLatin1String("folder")) {
        QDir().mkpath(path);
        return QStringLiteral("It is a folder");
    }
    if (kind == QLatin1String("pipe")) {
        ::mkfifo(QFile::encodeName(path).constData(), 0644);
        return QStringLiteral("It is not a regular file");
    }
    if (kind == QLatin1String("device")) {
        QFile::link(QStringLiteral("/dev/zero"), path);
        return QStringLiteral("It is not a regular file");
    }
    if (kind == QLatin1String("unreadable")) {
        WriteFileBytes(path, "[SETTINGS]\nWorkingDir=/x/\n");
        QFile::setPermissions(path, QFileDevice::Permissions());
        return geteuid() == 0 ? QString() : QStringLiteral("Permission denied");
    }
    WriteFileBytes(path, Garbage());
    return QStringLiteral("File contains no data or corrupt file");
}

} // namespace

class TestStartFaults : public QObject {
    Q_OBJECT
    TDisplay m_display;
    QString m_displayProblem;

private Q_SLOTS:
    void initTestCase()
    {
        m_displayProblem = m_display.Start();
    }

    void badFilesAreRefusedAndTheWindowsStart_data()
    {
        QTest::addColumn<bool>("settings");   // else the data file
        QTest::addColumn<QString>("kind");
        for (const char *kind : {"folder", "pipe", "device"}) {
            QTest::addRow("settings file: %s", kind) << true << QString::fromLatin1(kind);
            QTest::addRow("data file: %s", kind) << false << QString::fromLatin1(kind);
        }
    }
    void badFilesAreRefusedAndTheWindowsStart()
    {
        QFETCH(bool, settings);
        QFETCH(QString, kind);
        Session s;
        const QString path = settings ? SoftIniFile : s.DataFile();
        const QString reason = MakeBadFile(path, kind);
        InitSharedState(s.Home.Path());   // the main window's start-up once more, with the file
        QCOMPARE(WorkingDir, CurDir);
        TDataForm *f = s.Create();
        QCOMPARE(s.Dialogs.Log.size(), 1);
        QCOMPARE(s.Dialogs.Log.first().Type, TMsgDlgType::mtError);
        QCOMPARE(s.Dialogs.Log.first().Text, QStringLiteral("Cannot open file \"%1\". %2.").arg(path, reason));
        QCOMPARE(Entries(*f->DataGrid), settings ? DefaultEntries() : QStringList{"|"});
    }

    void programStartsWithBadFiles_data()
    {
        QTest::addColumn<bool>("settings");
        QTest::addColumn<QString>("kind");
        QTest::newRow("settings file is a folder") << true << "folder";
        QTest::newRow("settings file cannot be read") << true << "unreadable";
        QTest::newRow("settings file is a named pipe") << true << "pipe";
        QTest::newRow("data file is a folder") << false << "folder";
        QTest::newRow("data file is a named pipe") << false << "pipe";
        QTest::newRow("data file holds garbage") << false << "garbage";
    }
    void programStartsWithBadFiles()
    {
        QFETCH(bool, settings);
        QFETCH(QString, kind);
        if (!m_displayProblem.isEmpty())
            QSKIP(qPrintable(QStringLiteral("no X display for the program: ") + m_displayProblem));
        QVERIFY2(QFileInfo(TProgram::Binary()).isExecutable(), qPrintable(TProgram::Binary()));

        TempHome home;
        RecordingOpener opener;
        QDir().mkpath(home.DataDir());
        const QString path = home.DataDir() + (settings ? QStringLiteral("quellbrook.ini") : QStringLiteral("searchesdata.qbrd"));
        if (MakeBadFile(path, kind).isEmpty())
            QSKIP("root reads a file whatever its mode says; the named pipe row stands for a settings file that cannot be read");
        if (kind == QLatin1String("garbage")) {
            TGrid grid;
            QVERIFY(!grid.LoadFromBytes(Garbage()));
        }

        TProgram program;
        QVERIFY(program.Start(m_display, kWaitMs));   // HOME and PATH as set above

        // The main window comes up once the error box shown before it has
        // been answered (Return presses its OK button).
        QString mainWindow;
        QMap<QString, QDeadlineTimer> boxes;   // each box, and when to press again
        QDeadlineTimer deadline(kWaitMs);
        while (mainWindow.isEmpty() && !deadline.hasExpired() && program.Process.state() == QProcess::Running) {
            for (const QString &id : m_display.Xdo({"search", "--onlyvisible", "--class", "quellbrook"})) {
                if (m_display.Xdo({"getwindowname", id}).value(0) == kMainTitle) {
                    mainWindow = id;
                } else if (!boxes.contains(id) || boxes.value(id).hasExpired()) {
                    boxes.insert(id, QDeadlineTimer(3000));
                    m_display.Xdo({"windowfocus", "--sync", id});
                    m_display.Xdo({"key", "Return"});
                }
            }
            QTest::qWait(100);
        }
        QVERIFY2(!mainWindow.isEmpty(), qPrintable(QStringLiteral("no main window; ") + program.Output()));
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(program.Process.state(), QProcess::Running);

        // Usable: a phrase and Return hand one address to the opener.
        m_display.Xdo({"mousemove", "--window", mainWindow, "118", "91", "click", "1"});
        m_display.Xdo({"type", "--delay", "20", "red shoes"});
        m_display.Xdo({"key", "Return"});
        QTRY_COMPARE_WITH_TIMEOUT(opener.Arguments(),
                                  QStringList{"https://www.facebook.com/search/top/?q=red+shoes"}, kWaitMs);

        // The toolbar's first button closes the program.
        m_display.Xdo({"mousemove", "--window", mainWindow, "25", "25", "click", "1"});
        QVERIFY2(program.Process.waitForFinished(kWaitMs), "the program did not end");
        QVERIFY2(program.Process.exitStatus() == QProcess::NormalExit && program.Process.exitCode() == 0,
                 qPrintable(program.Output()));
    }
};

QTEST_MAIN(TestStartFaults)
#include "tst_startfaults.moc"
