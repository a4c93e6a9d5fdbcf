#include "app/fOpen.h"
#include "platform/Application.h"
#include "platform/Dialogs.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QPointer>
#include <QSocketNotifier>
#include <QStandardPaths>
#include <QThread>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

int TMisc::WaitLimitMs = 5000;

namespace {

QPointer<TOpenerQueue> g_queue;
// The batch that calls join now (0: none), and the next number to hand out.
quint64 g_batch = 0;
quint64 g_nextBatch = 1;

// How often openers are looked at where the system cannot tell us when one
// ends.
constexpr int kPollMs = 20;

int OpenPidFd(pid_t pid)
{
#ifdef SYS_pidfd_open
    const long fd = syscall(SYS_pidfd_open, pid, 0);
    if (fd >= 0) {
        ::fcntl(int(fd), F_SETFD, FD_CLOEXEC);
        return int(fd);
    }
#else
    Q_UNUSED(pid);
#endif
    return -1;
}

} // namespace

QString TMisc::OpenerProgram()
{
#ifdef Q_OS_MACOS
    return QStringLiteral("open");
#else
    return QStringLiteral("xdg-open");
#endif
}

void TMisc::Open(const QString &sCommand)
{
    const quint64 batch = g_batch ? g_batch : g_nextBatch++;
    TOpenerQueue &queue = TOpenerQueue::Instance();
    queue.Enqueue(sCommand, batch);
    // No event loop can ever drive the queue: do the waiting here.
    if (!QCoreApplication::instance())
        queue.Flush();
}

TOpenerBatch::TOpenerBatch()
{
    if (g_batch == 0) {
        g_batch = g_nextBatch++;
        m_owner = true;
    }
}

TOpenerBatch::~TOpenerBatch()
{
    if (m_owner)
        g_batch = 0;
}

QString OpenerFailureMessage(int error)
{
    const QString program = TMisc::OpenerProgram();
    switch (error) {
    case ENOENT:
        return QStringLiteral("Nothing could be opened: the system opener %1 was not found.").arg(program);
    case E2BIG:
        return QStringLiteral("The address is too long for the system to open. Shorten the search phrase and search again.");
    default:
        return QStringLiteral("Nothing could be opened: %1 could not be started (%2).")
            .arg(program, QString::fromLocal8Bit(std::strerror(error)));
    }
}

TOpenerQueue &TOpenerQueue::Instance()
{
    if (!g_queue) {
        g_queue = new TOpenerQueue(QCoreApplication::instance());
        static bool atEndRegistered = false;
        if (!atEndRegistered) {
            atEndRegistered = true;
            Application.AtEnd([] {
                if (g_queue)
                    g_queue->StartAllNow();
            });
        }
    }
    return *g_queue;
}

bool TOpenerQueue::Idle()
{
    return !g_queue || g_queue->IsIdle();
}

TOpenerQueue::TOpenerQueue(QObject *parent)
    : QObject(parent)
{
    m_limit.setSingleShot(true);
    connect(&m_limit, &QTimer::timeout, this, &TOpenerQueue::TimeUp);
    m_poll.setInterval(kPollMs);
    connect(&m_poll, &QTimer::timeout, this, &TOpenerQueue::CheckAllChildren);
}

TOpenerQueue::~TOpenerQueue()
{
    // Openers still running are left to run; only our watch on them ends.
    for (const Child &c : std::as_const(m_children)) {
        delete c.Notifier;
        if (c.PidFd >= 0)
            ::close(c.PidFd);
    }
}

void TOpenerQueue::Enqueue(const QString &argument, quint64 batch)
{
    // The opener is looked up now, on the search path as it stands for
    // this call.
    const QString program = QStandardPaths::findExecutable(TMisc::OpenerProgram());
    m_pending.append({argument, program.toLocal8Bit(), batch, TMisc::WaitLimitMs});
    Advance();
}

void TOpenerQueue::Advance()
{
    // A box shown below runs a nested loop, in which an opener may end and
    // this runs again: every pass looks at the state afresh.
    while (m_current == 0 && !m_pending.isEmpty()) {
        const Entry entry = m_pending.takeFirst();
        int error = 0;
        const pid_t pid = Spawn(entry, error);
        if (pid > 0) {
            m_current = pid;
            m_deadline.setRemainingTime(qMax(0, entry.LimitMs));
            if (QAbstractEventDispatcher::instance())
                m_limit.start(qMax(0, entry.LimitMs));
            Watch(pid, entry.Argument);
            Q_EMIT Started(entry.Argument);
            return;
        }
        Q_EMIT FailedToStart(entry.Argument, error);
        Report(entry, error);
    }
}

pid_t TOpenerQueue::Spawn(const Entry &entry, int &error)
{
    if (entry.Program.isEmpty()) {
        error = ENOENT;
        return 0;
    }
    // The text is the opener's one argument, in UTF-8: no shell reads it, so
    // blanks, quotes, "&" and "#" reach the opener unchanged.
    QByteArray program = entry.Program;
    QByteArray argument = entry.Argument.toUtf8();
    char *argv[] = {program.data(), argument.data(), nullptr};

    // The opener may become the browser itself: it gets no standard input
    // and must not hold our output streams open after we are gone.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    // The C library reports a failed exec (E2BIG for an argument over the
    // system's limit, ENOENT, EACCES) here, not through the child.
    const int rc = posix_spawnp(&pid, program.constData(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
        error = rc;
        return 0;
    }
    return pid;
}

void TOpenerQueue::Watch(pid_t pid, const QString &argument)
{
    Child child{pid, OpenPidFd(pid), nullptr, argument};
    if (!QAbstractEventDispatcher::instance()) {
        // Nothing would ever look: Flush waits for the opener itself.
    } else if (child.PidFd >= 0) {
        child.Notifier = new QSocketNotifier(child.PidFd, QSocketNotifier::Read, this);
        connect(child.Notifier, &QSocketNotifier::activated, this, [this, pid] { CheckChild(pid); });
    } else if (!m_poll.isActive()) {
        m_poll.start();
    }
    m_children.append(child);
}

void TOpenerQueue::CheckChild(pid_t pid)
{
    for (qsizetype i = 0; i < m_children.size(); ++i) {
        if (m_children.at(i).Pid != pid)
            continue;
        int status = 0;
        pid_t r;
        do
            r = ::waitpid(pid, &status, WNOHANG);
        while (r < 0 && errno == EINTR);
        // 0: still running. Otherwise it has ended, or someone else has
        // already reaped it (ECHILD).
        if (r != 0)
            Reaped(i);
        return;
    }
}

void TOpenerQueue::CheckAllChildren()
{
    QList<pid_t> polled;
    for (const Child &c : std::as_const(m_children))
        if (c.PidFd < 0)
            polled.append(c.Pid);
    for (pid_t pid : std::as_const(polled))
        CheckChild(pid);
    bool anyPolled = false;
    for (const Child &c : std::as_const(m_children))
        anyPolled = anyPolled || c.PidFd < 0;
    if (!anyPolled)
        m_poll.stop();
}

void TOpenerQueue::Reaped(qsizetype index)
{
    const Child child = m_children.takeAt(index);
    if (child.Notifier) {
        child.Notifier->setEnabled(false);
        child.Notifier->deleteLater();
    }
    if (child.PidFd >= 0)
        ::close(child.PidFd);
    Q_EMIT Ended(child.Argument);
    if (child.Pid == m_current) {
        m_current = 0;
        m_limit.stop();
        Advance();
    }
}

void TOpenerQueue::TimeUp()
{
    // The opener runs on and stays watched; the next call may go.
    m_current = 0;
    Advance();
}

void TOpenerQueue::Report(const Entry &entry, int error)
{
    if (entry.Batch == m_reportedBatch)
        return;
    m_reportedBatch = entry.Batch;
    if (m_closing) {
        // The windows are gone; the box would have nowhere to go.
        qWarning("%s", qPrintable(OpenerFailureMessage(error)));
        return;
    }
    Dialogs().MessageDlg(OpenerFailureMessage(error), TMsgDlgType::mtError, mbOK);
}

void TOpenerQueue::StartAllNow()
{
    // The opener within its limit runs on by itself, as does each one
    // started here; none is waited for and none is killed. A failure goes to
    // the log: no window is left to show a box.
    m_closing = true;
    do {
        m_current = 0;
        Advance();
    } while (!m_pending.isEmpty());
    m_current = 0;
    m_limit.stop();
    m_closing = false;
}

void TOpenerQueue::Flush()
{
    m_closing = true;
    while (!IsIdle()) {
        if (m_current == 0) {
            Advance();
            continue;
        }
        // Wait for the running opener as long as its limit would have.
        const pid_t pid = m_current;
        while (m_current == pid && !m_deadline.hasExpired()) {
            CheckChild(pid);
            if (m_current == pid)
                QThread::msleep(5);
        }
        if (m_current == pid)
            TimeUp();
    }
    m_closing = false;
}
