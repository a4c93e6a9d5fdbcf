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
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <cerrno>
#include <optional>

namespace {

// Generous: the sanitizer build starts slowly on a loaded machine.
constexpr int kProgramWaitMs = 60000;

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
        QTRY_COMPARE(opener.Log(), QStringList{"start one"});
        // The loop runs while the first opener is still in the foreground,
        // and the second has not been started beside it.
        QTRY_VERIFY(ticks.size() >= 3);
        QCOMPARE(opener.Log(), QStringList{"start one"});
        QCOMPARE(started.size(), 1);

        opener.Release();
        QTRY_COMPARE(opener.Log(), (QStringList{"start one", "end one", "start /two/", "end /two/",
                                                "start three", "end three"}));
        QCOMPARE(started.size(), 3);
        QCOMPARE(started.at(1).at(0).toString(), QStringLiteral("/two/"));
        QTRY_VERIFY(TOpenerQueue::Idle());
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
        QTRY_COMPARE(opener.Log(), (QStringList{"start a", "start b"}));
        QTRY_VERIFY(TOpenerQueue::Idle());
        QCOMPARE(TOpenerQueue::Instance().Running(), 2);
        QVERIFY(ended.isEmpty());

        opener.Release();
        QTRY_COMPARE(TOpenerQueue::Instance().Running(), 0);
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
        const LimitFor limit(10000);
        GatedOpener opener;
        QTemporaryDir lockedDir;
        std::optional<TFolderLock> lock;
        const QStringList calls{"https://x/1", "https://x/2?a=b&c=d", "/folder three/", "https://x/4"};
        QElapsedTimer ending;
        const auto callAllAndEnd = [&] {
            lock.emplace(lockedDir.path(), 0);
            for (const QString &c : calls)
                ::ShowWebpage(c);
            ending.start();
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
        const qint64 runEnd = ending.elapsed();
        g_onShow = nullptr;
        QCOMPARE(threw, end == QLatin1String("error"));
        QVERIFY2(runEnd < 1000, qPrintable(QStringLiteral("the run ended %1 ms after its end began").arg(runEnd)));
        QVERIFY(TOpenerQueue::Idle());

        lock.reset();
        QVERIFY_THROWS_NO_EXCEPTION(TFolderLock(lockedDir.path(), 0));
        // The first opener stays in the foreground, and nothing passes it.
        QTest::qWait(300);
        QCOMPARE(opener.Log(), QStringList{"start " + calls.at(0)});

        opener.Release();
        QStringList expected;
        for (const QString &c : calls)
            expected << "start " + c << "end " + c;
        QTRY_COMPARE_WITH_TIMEOUT(opener.Log(), expected, 30000);
    }

    // The real program, as the issue had it: searches waiting behind an
    // opener that takes 2 s, then the main window closes. The program is
    // gone within a second and the searches reach the opener one after
    // another in the order they were made.
    void programEndsAtOnceAndItsSearchesOpenInOrder()
    {
        TDisplay display;
        const QString problem = display.Start();
        if (!problem.isEmpty())
            QSKIP(qPrintable(QStringLiteral("no X display for the program: ") + problem));
        TempHome home;
        GatedOpener opener(2);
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
        // first opener takes its 2 s, the other two wait.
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

        // The toolbar's first button closes the program.
        QElapsedTimer clock;
        clock.start();
        display.Xdo({"mousemove", "--window", mainWindow, "25", "25", "click", "1"});
        QVERIFY2(program.Process.waitForFinished(5000), "the program did not end within 5 s of its window closing");
        QVERIFY2(clock.elapsed() < 1000, qPrintable(QStringLiteral("the program ended after %1 ms").arg(clock.elapsed())));
        QVERIFY2(program.Process.exitStatus() == QProcess::NormalExit && program.Process.exitCode() == 0,
                 qPrintable(program.Output()));

        QStringList expected;
        for (const QString &p : phrases)
            expected << "start " + site + p << "end " + site + p;
        QTRY_COMPARE_WITH_TIMEOUT(opener.Log(), expected, 30000);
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
        QTRY_COMPARE(failed.size(), calls);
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
