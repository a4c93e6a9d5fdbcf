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
#include <climits>
#include <csignal>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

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

// Everything the hand-off process needs, made before it is forked: from the
// fork on it may only make the calls a signal handler may make (the program
// has other threads, whose locks the fork copies as they stand), so it
// allocates nothing, quotes nothing and looks nothing up.
struct THandOff {
    std::vector<QByteArray> Text;   // owns every string the arrays point at
    std::vector<char *> Argv;       // three a call: the opener's path, its argument, null
    std::vector<int> LimitMs;       // one a call
    std::vector<char *> Env;        // the environment, null-terminated
    pid_t Running = 0;              // the program's opener within its limit, or 0
    int RunningFd = -1;             // a pidfd of it of our own, or -1
    int RunningMs = 0;              // what is left of its limit
    int NullFd = -1;                // /dev/null, above the standard streams
    int OpenMax = 0;
};

qint64 NowMs()
{
    timespec t{};
    ::clock_gettime(CLOCK_MONOTONIC, &t);
    return qint64(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

void Nap()
{
    const timespec t{0, kPollMs * 1000000L};
    ::nanosleep(&t, nullptr);
}

// Closes first..last where the system allows it in one call, else one by one.
void CloseRange(int first, int last, int openMax)
{
    if (first > last)
        return;
#ifdef SYS_close_range
    if (::syscall(SYS_close_range, unsigned(first), unsigned(last), 0) == 0)
        return;
#endif
    for (int fd = first; fd <= last && fd < openMax; ++fd)
        ::close(fd);
}

// Reaps every opener of the hand-off process that has ended, those past
// their limit too; true when `pid` was among them or none is left.
bool ReapEnded(pid_t pid)
{
    bool ended = false;
    for (;;) {
        int status = 0;
        const pid_t r = ::waitpid(-1, &status, WNOHANG);
        if (r > 0) {
            ended = ended || r == pid;
            continue;
        }
        if (r < 0 && errno == EINTR)
            continue;
        // 0: the others still run. ECHILD: none left, also when SIGCHLD is
        // ignored and the system reaps them itself.
        return ended || (r < 0 && errno == ECHILD);
    }
}

// The program's opener is no child of the hand-off process: its pidfd says
// when it ends, or else whether its process is still there.
void WaitForProgramOpener(const THandOff &h)
{
    if (h.Running <= 0)
        return;
    const qint64 until = NowMs() + h.RunningMs;
    if (h.RunningFd >= 0) {
        pollfd ended{h.RunningFd, POLLIN, 0};
        qint64 left;
        while ((left = until - NowMs()) > 0 && ::poll(&ended, 1, int(left)) < 0 && errno == EINTR) {
        }
        ::close(h.RunningFd);
        return;
    }
    while (NowMs() < until && ::kill(h.Running, 0) == 0)
        Nap();
}

// The hand-off process: starts the calls one after another, each when the
// one before has ended or used up its limit, and goes once the last has
// been started; that one, like any opener past its limit, runs on by
// itself, and there is nothing left to keep order with.
[[noreturn]] void RunHandOff(const THandOff &h)
{
    // Its own session, so that nothing aimed at the program's process group
    // reaches it; none of the program's signal handlers; the standard
    // streams on /dev/null, as for every opener, and nothing else open but
    // the pidfd of the opener it waits for first. The signal mask stays as
    // the program's, as it does for the openers the queue starts.
    ::setsid();
    for (int sig = 1; sig < NSIG; ++sig) {
        struct sigaction old = {};
        if (::sigaction(sig, nullptr, &old) != 0)
            continue;
        const bool caught = (old.sa_flags & SA_SIGINFO) || (old.sa_handler != SIG_DFL && old.sa_handler != SIG_IGN);
        if (caught) {
            struct sigaction dfl = {};
            dfl.sa_handler = SIG_DFL;
            ::sigemptyset(&dfl.sa_mask);
            ::sigaction(sig, &dfl, nullptr);
        }
    }
    for (int fd = 0; fd <= 2; ++fd)
        ::dup2(h.NullFd, fd);
    if (h.RunningFd >= 0) {
        CloseRange(3, h.RunningFd - 1, h.OpenMax);
        CloseRange(h.RunningFd + 1, INT_MAX, h.OpenMax);
    } else {
        CloseRange(3, INT_MAX, h.OpenMax);
    }

    WaitForProgramOpener(h);
    const size_t count = h.LimitMs.size();
    for (size_t i = 0; i < count; ++i) {
        char *const *argv = h.Argv.data() + 3 * i;
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::execve(argv[0], argv, h.Env.data());
            _exit(127);
        }
        // An opener that could not be started is passed over: no window is
        // left to say so.
        if (pid < 0 || i + 1 == count)
            continue;
        const qint64 until = NowMs() + h.LimitMs[i];
        while (!ReapEnded(pid) && NowMs() < until)
            Nap();
    }
    _exit(0);
}

// Forks a go-between that forks the hand-off process and goes at once: the
// hand-off process then belongs to the system rather than to the program,
// and lives on when the program has gone. Returns once the hand-off process
// has closed every descriptor it had from the program, so that no lock or
// file of the program is held when the program has gone: 0, or why it
// could not be made (an errno value).
int StartHandOff(const THandOff &h)
{
    // Its write end goes with the rest of the program's descriptors.
    int closed[2];
#ifdef Q_OS_MACOS
    if (::pipe(closed) != 0)
        return errno;
    ::fcntl(closed[0], F_SETFD, FD_CLOEXEC);
    ::fcntl(closed[1], F_SETFD, FD_CLOEXEC);
#else
    if (::pipe2(closed, O_CLOEXEC) != 0)
        return errno;
#endif
    const pid_t between = ::fork();
    if (between == 0) {
        const pid_t handOff = ::fork();
        if (handOff == 0)
            RunHandOff(h);
        _exit(handOff < 0 ? errno : 0);
    }
    const int forkError = between < 0 ? errno : 0;
    ::close(closed[1]);
    int status = 0;
    pid_t r = between;
    while (between > 0 && (r = ::waitpid(between, &status, 0)) < 0 && errno == EINTR) {
    }
    char none;
    while (::read(closed[0], &none, 1) < 0 && errno == EINTR) {
    }
    ::close(closed[0]);
    if (forkError != 0)
        return forkError;
    return r == between && WIFEXITED(status) ? WEXITSTATUS(status) : 0;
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
                    g_queue->HandOver();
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

void TOpenerQueue::HandOver()
{
    // The opener within its limit runs on by itself, and is still watched
    // while the program lives; none is killed.
    m_limit.stop();
    const QList<Entry> waiting = std::exchange(m_pending, {});
    const pid_t running = std::exchange(m_current, 0);

    THandOff h;
    QList<const Entry *> calls;
    m_closing = true;
    for (const Entry &entry : waiting) {
        if (!entry.Program.isEmpty()) {
            calls.append(&entry);
            continue;
        }
        Q_EMIT FailedToStart(entry.Argument, ENOENT);
        Report(entry, ENOENT);
    }
    m_closing = false;
    if (calls.isEmpty())
        return;

    // Every string first, then the arrays that point into them.
    for (const Entry *entry : std::as_const(calls)) {
        h.Text.push_back(entry->Program);
        h.Text.push_back(entry->Argument.toUtf8());
        h.LimitMs.push_back(qMax(0, entry->LimitMs));
    }
    for (char **e = environ; e && *e; ++e)
        h.Text.push_back(QByteArray(*e));
    for (size_t i = 0; i < size_t(calls.size()); ++i)
        h.Argv.insert(h.Argv.end(), {h.Text[2 * i].data(), h.Text[2 * i + 1].data(), nullptr});
    for (size_t i = size_t(calls.size()) * 2; i < h.Text.size(); ++i)
        h.Env.push_back(h.Text[i].data());
    h.Env.push_back(nullptr);

    if (running > 0) {
        h.Running = running;
        h.RunningMs = int(qMax<qint64>(0, m_deadline.remainingTime()));
        for (const Child &c : std::as_const(m_children))
            if (c.Pid == running && c.PidFd >= 0)
                h.RunningFd = ::fcntl(c.PidFd, F_DUPFD_CLOEXEC, 3);
    }
    const long openMax = ::sysconf(_SC_OPEN_MAX);
    h.OpenMax = openMax > 0 && openMax < INT_MAX ? int(openMax) : INT_MAX;
    // Above the standard streams, even when the program runs without them.
    const int null = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    int error = 0;
    if (null < 0 || (h.NullFd = ::fcntl(null, F_DUPFD_CLOEXEC, 3)) < 0)
        error = errno;
    if (null >= 0)
        ::close(null);
    if (error == 0)
        error = StartHandOff(h);
    if (h.RunningFd >= 0)
        ::close(h.RunningFd);
    if (h.NullFd >= 0)
        ::close(h.NullFd);
    // Nothing of the calls has been started: the log is the one place left
    // to say so.
    if (error != 0)
        qWarning("%s", qPrintable(OpenerFailureMessage(error)));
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
