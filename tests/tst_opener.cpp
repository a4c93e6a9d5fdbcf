// The opener queue: calls run one after another in call order without
// holding up the event loop, an opener past its time limit lets the next one
// go and is never killed, the end of the loop still starts what waits, and a
// failure to start is reported once per batch.
#include "app/fOpen.h"
#include "app/header.h"
#include "platform/Dialogs.h"
#include "support/testsupport.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <cerrno>
#include <optional>

namespace {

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

    // The program may end right after a call: what still waits is started
    // when the loop ends, in order, before the program goes.
    void endOfTheLoopStartsWhatWaits()
    {
        const LimitFor limit(100);
        GatedOpener opener;
        ::ShowWebpage(QStringLiteral("a"));
        ::ShowWebpage(QStringLiteral("b"));
        ::ShowWebpage(QStringLiteral("c"));
        QTimer::singleShot(0, [] { QCoreApplication::exit(0); });
        QCoreApplication::exec();
        QVERIFY(TOpenerQueue::Idle());
        QTRY_COMPARE(opener.Log(), (QStringList{"start a", "start b", "start c"}));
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
