#pragma once
#include <QByteArray>
#include <QDeadlineTimer>
#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>
#include <sys/types.h>

class QSocketNotifier;

// Hands a web address, file or folder to the desktop's opener (xdg-open, or
// open on macOS) as its one argument, without a shell. The caller never
// waits: the calls go to the opener queue, which runs them one after
// another in call order.
class TMisc {
public:
    TMisc() = delete;
    static void Open(const QString &sCommand);

    // The opener program; "xdg-open" on Linux, "open" on macOS.
    static QString OpenerProgram();
    // How long the queue waits for one opener before it starts the next and
    // lets the first run on by itself: xdg-open without a desktop may become
    // the browser and never return. Read when a call is made.
    static int WaitLimitMs;

    // The helper program that starts the calls still waiting when the run
    // ends (quellbrook-opener, a small program of its own): the one beside
    // the running executable, where the build puts it and where it is
    // installed with the program, unless HandOffHelper names another. The
    // tests and benchmarks, whose executables lie in folders of their own,
    // name the built one there.
    static QString HandOffHelperPath();
    static QString HandOffHelper;
};

// The opener calls made while one of these lives belong together: when the
// opener cannot be started for them, one error box says so, not one per
// call. Without one, every call is on its own. A batch made inside another
// joins the outer one.
class TOpenerBatch {
public:
    TOpenerBatch();
    ~TOpenerBatch();
    TOpenerBatch(const TOpenerBatch &) = delete;
    TOpenerBatch &operator=(const TOpenerBatch &) = delete;

private:
    bool m_owner = false;
};

// Runs the opener calls one at a time, in the order they were made. A call
// starts when the one before it has exited or has used up its time limit;
// the waiting is done by the event loop, so the windows keep working. An
// opener that outlives its limit is never killed; it is reaped when it ends.
// A call whose opener cannot be started is reported in an error box, once
// per batch. When the application's run ends, with or without its loop, the
// calls still waiting go to the hand-off helper, a small program of its own
// that outlives the program and starts them by the same rule, so the
// program goes at once without waiting for any opener.
class TOpenerQueue : public QObject {
    Q_OBJECT
public:
    // The one queue; made on first use, owned by the application object.
    static TOpenerQueue &Instance();
    // True when nothing waits and no opener is within its time limit; also
    // when the queue was never made.
    static bool Idle();

    void Enqueue(const QString &argument, quint64 batch);
    bool IsIdle() const { return m_current <= 0 && m_pending.isEmpty(); }
    // Openers started and not yet reaped, those past their limit included.
    int Running() const { return int(m_children.size()); }
    // Hands every waiting call to the hand-off helper (HandOffHelperPath),
    // which outlives the program and starts them one after another in call
    // order, as the queue would: the first when the opener within its limit
    // has ended or used up its limit, each next one likewise. The helper is
    // a fresh process, no copy of this one, and holds none of its
    // descriptors; nothing is waited for here beyond the helper's start.
    // The calls handed over give no Started or Ended signal, and one that
    // cannot be started there is passed over unseen. A call with no opener
    // found, or a helper that cannot be started, goes to the log. The end of
    // the application's run does this.
    void HandOver();
    // Blocks until every waiting call has been started and the last one has
    // exited or used up its limit. A call made while there is no application
    // object runs it.
    void Flush();

    ~TOpenerQueue() override;

Q_SIGNALS:
    void Started(const QString &argument);
    void Ended(const QString &argument);
    void FailedToStart(const QString &argument, int error);

private:
    struct Entry {
        QString Argument;
        QByteArray Program;    // full path, found when the call was made; empty: none
        quint64 Batch = 0;
        int LimitMs = 0;
    };
    struct Child {
        pid_t Pid = 0;
        int PidFd = -1;        // -1: watched by the poll timer instead
        QSocketNotifier *Notifier = nullptr;
        QString Argument;
    };

    explicit TOpenerQueue(QObject *parent);
    void Advance();
    pid_t Spawn(const Entry &entry, int &error);
    void Watch(pid_t pid, const QString &argument);
    void CheckChild(pid_t pid);
    void CheckAllChildren();
    void Reaped(qsizetype index);
    void TimeUp();
    void Report(const Entry &entry, int error);

    QList<Entry> m_pending;
    QList<Child> m_children;
    pid_t m_current = 0;            // the opener within its limit, or 0
    QDeadlineTimer m_deadline;      // when its limit is up
    QTimer m_limit;
    QTimer m_poll;
    quint64 m_reportedBatch = 0;
    bool m_closing = false;
};

// The error box's text when the opener could not be started (an errno value).
QString OpenerFailureMessage(int error);
