// The application object: creation order, globals before creation handlers,
// the main window's close ending the run, a terminate before the loop, and
// errors escaping at start-up or inside the loop.
#include "platform/Application.h"
#include "platform/Exception.h"
#include "platform/Forms.h"
#include "platform/Guard.h"
#include "support/testsupport.h"

#include <QProcess>
#include <QTest>
#include <QTimer>

namespace {

// Records each handler call in the order it happens; init clears it.
QStringList g_events;

struct FirstForm;
struct SecondForm;
struct ThirdForm;
// The globals that CreateForm assigns; the creation handlers check that they are set before
// FormCreate runs.
FirstForm *First = nullptr;
SecondForm *Second = nullptr;
ThirdForm *Third = nullptr;

// Lets a test act from inside the main window's show handler; each test that sets it resets it to
// nullptr afterwards.
std::function<void()> g_onShow;

struct FirstForm : TForm {
    void CreateComponents() override { g_events << QStringLiteral("first components"); }
    void FormCreate() override
    {
        g_events << (First == this ? QStringLiteral("first create, global set") : QStringLiteral("first create, global unset"));
    }
    void FormShow() override
    {
        g_events << QStringLiteral("first show");
        if (g_onShow)
            g_onShow();
    }
    void FormClose(TCloseAction &) override { g_events << QStringLiteral("first close"); }
};

struct SecondForm : TForm {
    void FormCreate() override
    {
        // Also requires First to be set, which shows that earlier forms are assigned before later
        // ones are created.
        g_events << (Second == this && First ? QStringLiteral("second create, globals set") : QStringLiteral("second create, wrong"));
    }
};

struct ThirdForm : TForm {
    // Set by the failing child after registration, so the throw happens inside Run.
    static bool fail;
    void FormCreate() override
    {
        g_events << QStringLiteral("third create");
        if (fail)
            throw Exception(QStringLiteral("Data folder exploded"));
    }
};
bool ThirdForm::fail = false;

} // namespace

class TestApplication : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        g_events.clear();
        First = nullptr;
        Second = nullptr;
        Third = nullptr;
        ThirdForm::fail = false;
        Application.Reset();
        // The first form registered becomes the main window, as the first test checks.
        Application.CreateForm(First);
        Application.CreateForm(Second);
        Application.CreateForm(Third);
    }

    void createsInOrderAndEndsWhenTheMainWindowCloses()
    {
        QVERIFY(!First);  // registration creates nothing
        bool otherClosedOnlyHides = false;
        // Show handlers run before the loop; close the main window from inside it.
        QTimer::singleShot(0, [&] {
            Second->Show();
            Second->Close();
            // Closing a form that is not the main one only hides it: the main form stays First and
            // nothing is terminated.
            otherClosedOnlyHides = !Second->isVisible() && Application.MainForm() == First && !Application.Terminated();
            First->Close();
        });
        // Run returns 0 once the main window closes; the events show components before creation,
        // creation in registration order, and show before the loop.
        QCOMPARE(Application.Run(), 0);
        QVERIFY(otherClosedOnlyHides);
        QCOMPARE(g_events, (QStringList{"first components", "first create, global set", "second create, globals set",
                                        "third create", "first show", "first close"}));
    }

    void terminateBeforeTheLoopKeepsTheLoopFromStarting()
    {
        // As the new-version notice's download link does at start: the main
        // window's show handler ends the program before the loop runs.
        g_onShow = [] { Application.Terminate(); };
        QTimer loopProbe;
        bool loopRan = false;
        loopProbe.setSingleShot(true);
        // If the loop ever ran, the probe would fire first and leave the loop at once, so a
        // failure does not hang the test.
        connect(&loopProbe, &QTimer::timeout, [&] {
            loopRan = true;
            QCoreApplication::exit(0);
        });
        loopProbe.start(0);
        QCOMPARE(Application.Run(), 0);
        // Stopped so that it cannot fire in a later event loop, such as the one QTest runs.
        loopProbe.stop();
        g_onShow = nullptr;
        QVERIFY(!loopRan);
        QVERIFY(Application.Terminated());
    }

    void failingCreationHandlerEndsWithStatusOneAndMessage()
    {
        // A failure at start-up ends the process, so it runs in a child copy of this executable,
        // which is chosen through QB_TEST_CHILD.
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QB_TEST_CHILD"), QStringLiteral("failing-create"));
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(), {});
        QVERIFY(child.waitForFinished(60000));
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QCOMPARE(child.exitCode(), 1);
        QVERIFY2(child.readAllStandardError().contains("Data folder exploded"), "message on standard error");
    }

    void errorInsideTheLoopIsShownAndTheLoopGoesOn_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("shown");
        // A message without a final full stop gets one, and one that already ends with a stop does
        // not get a second.
        QTest::newRow("full stop added") << "Cannot open file" << "Cannot open file.";
        QTest::newRow("full stop kept") << "Disk full." << "Disk full.";
    }
    void errorInsideTheLoopIsShownAndTheLoopGoesOn()
    {
        QFETCH(QString, message);
        QFETCH(QString, shown);
        ScriptedDialogs dialogs;
        bool after = false;
        // Guard catches the exception and shows its message as an error, then returns, so the
        // statement after it still runs.
        Guard([&] { throw EFileError(message); });
        after = true;
        QVERIFY(after);
        QCOMPARE(dialogs.Messages(), QStringList{shown});
        QCOMPARE(dialogs.Log.first().Type, TMsgDlgType::mtError);
    }

    void guardTellsWhetherTheHandlerFailed()
    {
        ScriptedDialogs dialogs;
        // Guard returns true only when the handler threw.
        QVERIFY(!Guard([] {}));
        QVERIFY(dialogs.Messages().isEmpty());
        QVERIFY(Guard([] { throw Exception(QStringLiteral("Broken")); }));
        QCOMPARE(dialogs.Messages(), QStringList{QStringLiteral("Broken.")});
    }

    void onHandsTheSignalsArgumentsToTheHandler()
    {
        ScriptedDialogs dialogs;
        QObject sender;
        QObject context;
        QStringList named;
        int bare = 0;
        // Three handlers share one signal: one takes the argument, one ignores it and one throws.
        // The throwing one is reported once per emission, and the others still run both times.
        On(&sender, &QObject::objectNameChanged, &context, [&](const QString &name) { named << name; });
        On(&sender, &QObject::objectNameChanged, &context, [&] { ++bare; });
        On(&sender, &QObject::objectNameChanged, &context,
           [](const QString &name) { throw Exception(QStringLiteral("No ") + name); });
        sender.setObjectName(QStringLiteral("first"));
        sender.setObjectName(QStringLiteral("second"));
        QCOMPARE(named, (QStringList{QStringLiteral("first"), QStringLiteral("second")}));
        QCOMPARE(bare, 2);
        QCOMPARE(dialogs.Messages(), (QStringList{QStringLiteral("No first."), QStringLiteral("No second.")}));
    }
};

// A run whose creation handler fails, framed as the program's entry frames it.
static int RunFailingChild(int argc, char **argv)
{
    // RunMain frames the run as the program's entry does; the test expects the escaping exception
    // to end it with status 1 and the message on standard error.
    return RunMain([&] {
        Application.Initialize(argc, argv);
        Application.CreateForm(First);
        Application.CreateForm(Third);
        ThirdForm::fail = true;
        return Application.Run();
    });
}

int main(int argc, char **argv)
{
    if (qgetenv("QB_TEST_CHILD") == "failing-create") {
        // The offscreen platform lets the child run without a display.
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return RunFailingChild(argc, argv);
    }
    // The application is initialised once, before any test, because every test uses it.
    Application.Initialize(argc, argv);
    TestApplication t;
    return QTest::qExec(&t, argc, argv);
}
#include "tst_application.moc"
