// The opener queue: calls run one after another in call order without
// holding up the event loop, an opener past its time limit lets the next one
// go and is never killed, the end of the program hands what waits to a
// process that keeps that order without the program waiting for any opener,
// and a failure to start is reported once per batch.
#include "app/fOpen.h"
#include "app/header.h"
#include "platform/Application.h"
#include "platform/Dialogs.h"
#include "platform/Exception.h"
#include "platform/FileIO.h"
#include "platform/Forms.h"
#include "support/testsupport.h"
#include "support/xprogram.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <cerrno>
#include <fcntl.h>
#include <optional>
#include <unistd.h>

namespace {

// Generous: the sanitizer build starts slowly on a loaded machine.
constexpr int kProgramWaitMs = 60000;
// How long a test waits for what must come before it calls it a hang.
constexpr int kGuardMs = 30000;
// An opener's limit longer than any test takes: an opener held shut that
// long holds the next call back for the whole test.
constexpr int kHoldMs = 600000;

// What a symbolic link in /proc says, as it says it ("pipe:[5]", a path).
QString LinkText(const QString &link)
{
    char text[4096];
    const ssize_t n = ::readlink(QFile::encodeName(link).constData(), text, sizeof text);
    return n > 0 ? QFile::decodeName(QByteArray(text, int(n))) : QString();
}

// The main window of a run whose show handler does what a test asks.
std::function<void()> g_onShow;
struct EndingForm : TForm {
    void FormShow() override
    {
        if (g_onShow)
            g_onShow();
    }
};
EndingForm *EndingMain = nullptr;

// Sets the opener's time limit for one test.
class LimitFor {
public:
    explicit LimitFor(int ms) : m_old(TMisc::WaitLimitMs) { TMisc::WaitLimitMs = ms; }
    ~LimitFor() { TMisc::WaitLimitMs = m_old; }

private:
    int m_old;
};

// A search path on which no opener can be found.
class NoOpener {
public:
    NoOpener() : m_old(qgetenv("PATH")) { qputenv("PATH", m_empty.path().toLocal8Bit()); }
    ~NoOpener() { qputenv("PATH", m_old); }

private:
    QTemporaryDir m_empty;
    QByteArray m_old;
};

} // namespace

class TestOpener : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        QVERIFY(WaitForOpenerQueue());
    }

    void cleanup()
    {
        if (Application.Terminated()) {
            // Qt keeps a terminate that came while no loop ran until its
            // loop has run once.
            QTimer::singleShot(0, [] { QCoreApplication::exit(0); });
            QCoreApplication::exec();
        }
        Application.Reset();
        EndingMain = nullptr;
    }

    // An opener that stays in the foreground holds up the next call, but
    // not the event loop; each call starts after the one before has ended.
    void callsWaitForTheOneBeforeWithoutBlockingTheLoop()
    {
        const LimitFor limit(60000);
        GatedOpener opener;
        QSignalSpy started(&TOpenerQueue::Instance(), &TOpenerQueue::Started);
        QTimer tick;
        QSignalSpy ticks(&tick, &QTimer::timeout);
        tick.start(10);

        ::ShowWebpage(QStringLiteral("one"));
        ::ShellOpen(QStringLiteral("/two/"));
        ::ShowWebpage(QStringLiteral("three"));
        QCOMPARE(started.size(), 1);
        QTRY_COMPARE_WITH_TIMEOUT(opener.Log(), QStringList{"start one"}, kGuardMs);
        // The loop runs while the first opener is still in the foreground,
        // and the second has not been started beside it.
        QTRY_VERIFY_WITH_TIMEOUT(ticks.size() >= 3, kGuardMs);
        QCOMPARE(opener.Log(), QStringList{"start one"});
        QCOMPARE(started.size(), 1);

        opener.Release();
        QTRY_COMPARE_WITH_TIMEOUT(opener.Log(), (QStringList{"start one", "end one", "start /two/", "end /two/",
                                                "start three", "end three"}), kGuardMs);
        QCOMPARE(started.size(), 3);
        QCOMPARE(started.at(1).at(0).toString(), QStringLiteral("/two/"));
        QTRY_VERIFY_WITH_TIMEOUT(TOpenerQueue::Idle(), kGuardMs);
    }

    // Past its limit an opener runs on by itself: the next call starts, and
    // the first still ends its own way and is reaped.
    void openerPastItsLimitRunsOnAndIsReaped()
    {
        const LimitFor limit(100);
        GatedOpener opener;
        QSignalSpy ended(&TOpenerQueue::Instance(), &TOpenerQueue::Ended);
        ::ShowWebpage(QStringLiteral("a"));
        ::ShowWebpage(QStringLiteral("b"));
        QTRY_COMPARE_WITH_TIMEOUT(opener.Log(), (QStringList{"start a", "start b"}), kGuardMs);
        QTRY_VERIFY_WITH_TIMEOUT(TOpenerQueue::Idle(), kGuardMs);
        QCOMPARE(TOpenerQueue::Instance().Running(), 2);
        QVERIFY(ended.isEmpty());

        opener.Release();
        QTRY_COMPARE_WITH_TIMEOUT(TOpenerQueue::Instance().Running(), 0, kGuardMs);
        QCOMPARE(ended.size(), 2);
        QStringList log = opener.Log();
        log.sort();
        QCOMPARE(log, (QStringList{"end a", "end b", "start a", "start b"}));
    }

    // The program may end right after a call, before its loop has ever run
    // (the new-version notice's download link at start) or while an opener
    // stays in the foreground. However the run ends, it ends at once, and
    // the calls still waiting reach the system one after another in call
    // order, by a process that outlives the run: the first when the opener
    // in the foreground has ended, each next one when the one before has.
    // That process keeps none of the program's files open: a lock the
    // program held through the end can be taken again while it waits.
    void endOfTheRunHandsWaitingCallsOverInOrder_data()
    {
        QTest::addColumn<QString>("end");
        QTest::newRow("terminate before the loop") << "terminate";
        QTest::newRow("error escaping start-up") << "error";
        QTest::newRow("main window closed in the loop") << "close";
    }
    void endOfTheRunHandsWaitingCallsOverInOrder()
    {
        QFETCH(QString, end);
        // The first opener is held shut, and longer than any run of this
        // test: the run can only have ended because it did not wait for it.
        const LimitFor limit(kHoldMs);
        GatedOpener opener;
        QTemporaryDir lockedDir;
        std::optional<TFolderLock> lock;
        const QStringList calls{"https://x/1", "https://x/2?a=b&c=d", "/folder three/", "https://x/4"};
        const auto callAllAndEnd = [&] {
            lock.emplace(lockedDir.path(), 0);
            for (const QString &c : calls)
                ::ShowWebpage(c);
            if (end == QLatin1String("close"))
                EndingMain->Close();
            else if (end == QLatin1String("terminate"))
                Application.Terminate();
            else
                throw Exception(QStringLiteral("Broken"));
        };
        g_onShow = [&] {
            if (end == QLatin1String("close"))
                QTimer::singleShot(0, EndingMain, callAllAndEnd);
            else
                callAllAndEnd();
        };
        Application.Reset();
        Application.CreateForm(EndingMain);
        bool threw = false;
        try {
            QCOMPARE(Application.Run(), 0);
        } catch (const Exception &) {
            threw = true;
        }
        g_onShow = nullptr;
        QCOMPARE(threw, end == QLatin1String("error"));
        // The run has ended while the first opener is still shut, and
        // nothing passes it.
        QVERIFY(TOpenerQueue::Idle());
        QTRY_COMPARE_WITH_TIMEOUT(opener.Log(), QStringList{"start " + calls.at(0)}, kGuardMs);

        lock.reset();
        QVERIFY_THROWS_NO_EXCEPTION(TFolderLock(lockedDir.path(), 0));
        // The first opener stays in the foreground, and nothing passes it.
        QTest::qWait(300);
        QCOMPARE(opener.Log(), QStringList{"start " + calls.at(0)});

        opener.Release();
        QStringList expected;
        for (const QString &c : calls)
            expected << "start " + c << "end " + c;
        QTRY_COMPARE_WITH_TIMEOUT(opener.Log(), expected, kGuardMs);
    }

    // The calls handed over at the end of the run are started by a small
    // program of its own, not by a copy of this one: a copy would keep the
    // memory of the whole list alive for as long as the calls take. The
    // helper runs its own executable, holds a small part of what the program
    // holds (here 128 MiB more, as a big list would), none of the program's
    // descriptors (a lock, and a file and a pipe left open across exec), has
    // its standard streams on /dev/null, and still starts the calls in
    // order, each when the one before has ended.
    void handOffIsASmallProgramOfItsOwn()
    {
        const LimitFor limit(kHoldMs);
        GatedOpener opener;
        const QByteArray held(128 << 20, 'x');
        QTemporaryDir dir;
        const TFolderLock lock(dir.path(), 0);
        const int file = ::open(QFile::encodeName(dir.filePath(QStringLiteral("open"))).constData(),
                                O_CREAT | O_RDWR, 0600);
        QVERIFY(file >= 0);
        int pipe[2];
        QVERIFY(::pipe(pipe) == 0);
        const QList<int> programFds{file, pipe[0], pipe[1]};
        const auto closeFds = qScopeGuard([&] {
            for (int fd : programFds)
                ::close(fd);
        });
        QStringList programFiles;
        for (int fd : programFds)
            programFiles << LinkText(QStringLiteral("/proc/self/fd/%1").arg(fd));

        const QStringList calls{"https://x/1", "https://x/2", "https://x/3"};
        for (const QString &c : calls)
            ::ShowWebpage(c);
        TOpenerQueue::Instance().HandOver();
        QVERIFY(TOpenerQueue::Idle());
        QTRY_COMPARE_WITH_TIMEOUT(opener.Log(), QStringList{"start " + calls.at(0)}, kGuardMs);

        // The helper starts the second call once the first has ended, and
        // waits for it in turn: it is the second opener's parent.
        opener.Release(calls.at(0));
        QTRY_VERIFY_WITH_TIMEOUT(opener.Parent(calls.at(1)) > 0, kGuardMs);
        const QString helper = QStringLiteral("/proc/%1").arg(opener.Parent(calls.at(1)));
        QCOMPARE(opener.Log(), (QStringList{"start " + calls.at(0), "end " + calls.at(0), "start " + calls.at(1)}));

        const QString helperExe = LinkText(helper + QStringLiteral("/exe"));
        QVERIFY2(!helperExe.isEmpty(), qPrintable(helper));
        QVERIFY2(helperExe != LinkText(QStringLiteral("/proc/self/exe")),
                 qPrintable(QStringLiteral("the helper runs the program's own executable ") + helperExe));
        const qint64 helperKiB = ProcessStatusKiB(helper, "VmRSS");
        const qint64 programKiB = ProcessStatusKiB(QStringLiteral("/proc/self"), "VmRSS");
        QVERIFY2(helperKiB > 0 && helperKiB * 4 < programKiB,
                 qPrintable(QStringLiteral("resident: helper %1 KiB, program %2 KiB").arg(helperKiB).arg(programKiB)));

        QStringList open;
        const QDir fds(helper + QStringLiteral("/fd"));
        for (const QString &fd : fds.entryList(QDir::System | QDir::NoDotAndDotDot, QDir::Name))
            open << fd + QStringLiteral(" ") + LinkText(fds.filePath(fd));
        for (int fd = 0; fd <= 2; ++fd)
            QVERIFY2(open.contains(QStringLiteral("%1 /dev/null").arg(fd)), qPrintable(open.join(u", ")));
        for (const QString &o : std::as_const(open)) {
            const QString target = o.section(QLatin1Char(' '), 1);
            // Its own pidfd of the opener it waits for is the one other.
            QVERIFY2(target == QLatin1String("/dev/null") || target == QLatin1String("anon_inode:[pidfd]"),
                     qPrintable(QStringLiteral("the helper holds %1; the program's: %2")
                                    .arg(open.join(u", "), programFiles.join(u", "))));
        }

        opener.Release();
        QStringList expected;
        for (const QString &c : calls)
            expected << "start " + c << "end " + c;
        QTRY_COMPARE_WITH_TIMEOUT(opener.Log(), expected, kGuardMs);
        Q_UNUSED(held);
    }

    // The real program: searches waiting behind an opener that stays in the
    // foreground, then the main window closes. The program ends while that
    // opener is still shut, and the searches reach the opener one after
    // another in the order they were made.
    void programEndsAtOnceAndItsSearchesOpenInOrder()
    {
        TDisplay display;
        const QString problem = display.Start();
        if (!problem.isEmpty())
            QSKIP(qPrintable(QStringLiteral("no X display for the program: ") + problem));
        TempHome home;
        GatedOpener opener;
        TProgram program;
        QVERIFY(program.Start(display, kProgramWaitMs));

        QString mainWindow;
        QDeadlineTimer deadline(kProgramWaitMs);
        while (mainWindow.isEmpty() && !deadline.hasExpired() && program.Process.state() == QProcess::Running) {
            mainWindow = display.Xdo({"search", "--onlyvisible", "--name", kMainTitle}).value(0);
            QTest::qWait(100);
        }
        QVERIFY2(!mainWindow.isEmpty(), qPrintable(QStringLiteral("no main window; ") + program.Output()));

        // Three searches, each phrase the one before and a word more: the
        // first opener stays shut, the other two wait.
        const QString site = QStringLiteral("https://www.facebook.com/search/top/?q=");
        const QStringList phrases{"red", "red+shoes", "red+shoes+now"};
        display.Xdo({"mousemove", "--window", mainWindow, "118", "91", "click", "1"});
        display.Xdo({"type", "--delay", "20", "red"});
        display.Xdo({"key", "Return"});
        display.Xdo({"type", "--delay", "20", " shoes"});
        display.Xdo({"key", "Return"});
        display.Xdo({"type", "--delay", "20", " now"});
        display.Xdo({"key", "Return"});
        QTRY_COMPARE_WITH_TIMEOUT(opener.Log().value(0), "start " + site + phrases.at(0), kProgramWaitMs);

        // The toolbar's first button closes the program, which ends while
        // the first opener is still shut.
        display.Xdo({"mousemove", "--window", mainWindow, "25", "25", "click", "1"});
        QVERIFY2(program.Process.waitForFinished(kGuardMs), "the program did not end while its opener stayed shut");
        QVERIFY2(program.Process.exitStatus() == QProcess::NormalExit && program.Process.exitCode() == 0,
                 qPrintable(program.Output()));
        QVERIFY(!opener.Log().contains("end " + site + phrases.at(0)));

        // The program's own limit for its opener (5 s) may let the next
        // search pass the shut one on a slow machine: the searches start in
        // the order they were made, and every one ends.
        opener.Release();
        QStringList starts;
        QStringList ends;
        for (const QString &p : phrases) {
            starts << "start " + site + p;
            ends << "end " + site + p;
        }
        const auto lines = [&](const QString &kind) {
            QStringList l = opener.Log();
            l.removeIf([&](const QString &line) { return !line.startsWith(kind); });
            return l;
        };
        QTRY_COMPARE_WITH_TIMEOUT(lines(QStringLiteral("end ")).size(), 3, kGuardMs);
        QCOMPARE(lines(QStringLiteral("start ")), starts);
        QStringList ended = lines(QStringLiteral("end "));
        ended.sort();
        ends.sort();
        QCOMPARE(ended, ends);
    }

    // Calls made together under one batch give one error box; calls on
    // their own give one each; a batch inside another joins it.
    void failureToStartIsReportedOncePerBatch_data()
    {
        QTest::addColumn<QList<int>>("batches");   // calls per batch; 0: one call on its own
        QTest::addColumn<bool>("nested");
        QTest::addColumn<int>("boxes");
        QTest::newRow("eight calls, one batch") << QList<int>{8} << false << 1;
        QTest::newRow("two batches") << QList<int>{3, 2} << false << 2;
        QTest::newRow("calls on their own") << QList<int>{0, 0, 0} << false << 3;
        QTest::newRow("a batch inside a batch") << QList<int>{2, 2} << true << 1;
    }
    void failureToStartIsReportedOncePerBatch()
    {
        QFETCH(QList<int>, batches);
        QFETCH(bool, nested);
        QFETCH(int, boxes);
        ScriptedDialogs dialogs;
        const NoOpener none;
        QSignalSpy failed(&TOpenerQueue::Instance(), &TOpenerQueue::FailedToStart);
        int calls = 0;
        {
            std::optional<TOpenerBatch> outer;
            if (nested)
                outer.emplace();
            for (int n : batches) {
                std::optional<TOpenerBatch> batch;
                if (n > 0)
                    batch.emplace();
                for (int i = 0; i < qMax(n, 1); ++i, ++calls)
                    ::ShowWebpage(QStringLiteral("https://x/%1").arg(calls));
            }
        }
        QTRY_COMPARE_WITH_TIMEOUT(failed.size(), calls, kGuardMs);
        QVERIFY(WaitForOpenerQueue());
        QCOMPARE(failed.at(0).at(1).toInt(), ENOENT);
        QCOMPARE(dialogs.Messages(), QStringList(boxes, OpenerFailureMessage(ENOENT)));
        for (const ScriptedDialogs::Shown &s : dialogs.Log) {
            QCOMPARE(s.Type, TMsgDlgType::mtError);
            QCOMPARE(s.Buttons, int(mbOK));
        }
    }

    // An argument over the system's limit for one argument (128 KiB on
    // Linux) cannot be handed over: that is said once, and the next call of
    // the batch still goes.
    void argumentOverTheSystemLimitIsReported()
    {
        ScriptedDialogs dialogs;
        RecordingOpener opener;
        {
            const TOpenerBatch batch;
            ::ShowWebpage(QStringLiteral("https://x/?q=") + QString(60001, QChar(0x6F22)));
            ::ShowWebpage(QStringLiteral("https://x/?q=") + QString(60001, QChar(0x5B57)));
            ::ShowWebpage(QStringLiteral("https://x/?q=short"));
        }
        QCOMPARE(opener.Arguments(), QStringList{QStringLiteral("https://x/?q=short")});
        QCOMPARE(dialogs.Messages(), QStringList{OpenerFailureMessage(E2BIG)});
    }
};

QTEST_MAIN(TestOpener)
#include "tst_opener.moc"
