#include "app/fOpen.h"
#include "platform/Application.h"
#include "platform/Dialogs.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QSocketNotifier>
#include <QStandardPaths>
#include <QThread>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>

extern char **environ;

int TMisc::WaitLimitMs = 5000;
QString TMisc::HandOffHelper;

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

// The calls for the hand-off helper, three NUL-ended fields each (its
// limit, the opener's path, its argument), in a file of their own that is
// no file of the program's: the helper reads it as its standard input, so
// the program never waits for the helper to read. A descriptor above 3
// (so that placing the helper's descriptors 0 to 3 overwrites none of
// those it copies from), closed on exec; -1 with errno set when none.
int CallsFile(const QByteArray &bytes)
{
#ifdef Q_OS_LINUX
    const int made = ::memfd_create("quellbrook-calls", MFD_CLOEXEC);
#else
    QByteArray name = QFile::encodeName(QDir::tempPath()) + "/quellbrook-calls-XXXXXX";
    const int made = ::mkstemp(name.data());
    if (made >= 0)
        ::unlink(name.constData());
#endif
    if (made < 0)
        return -1;
    const int fd = ::fcntl(made, F_DUPFD_CLOEXEC, 4);
    const int dupError = errno;
    ::close(made);
    if (fd < 0) {
        errno = dupError;
        return -1;
    }
    for (qsizetype done = 0; done < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            const int writeError = n < 0 ? errno : EIO;
            ::close(fd);
            errno = writeError;
            return -1;
        }
        done += n;
    }
    if (::lseek(fd, 0, SEEK_SET) < 0) {
        const int seekError = errno;
        ::close(fd);
        errno = seekError;
        return -1;
    }
    return fd;
}

// Starts the hand-off helper, a fresh small program (posix_spawn: nothing
// of this program is copied), with the calls as its standard input, /dev/null
// as its output streams, the pidfd of the opener within its limit (or -1)
// as its descriptor 3, and no other descriptor of the program's; in a
// session of its own, with every signal at its default and none blocked.
// Returns as soon as the helper runs: 0, or why it could not be started
// (an errno value).
int StartHandOff(const QByteArray &helper, int callsFd, pid_t running, int runningMs, int runningFd)
{
    QByteArray path = helper;
    QByteArray pidText = QByteArray::number(running > 0 ? running : 0);
    QByteArray msText = QByteArray::number(running > 0 ? runningMs : 0);
    QByteArray fdText = QByteArray::number(runningFd >= 0 ? 3 : -1);
    char *argv[] = {path.data(), pidText.data(), msText.data(), fdText.data(), nullptr};

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, callsFd, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    if (runningFd >= 0)
        posix_spawn_file_actions_adddup2(&actions, runningFd, 3);
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 34))
    // Every descriptor of the program that is not closed on exec (a file
    // another library opened without the flag) is closed before the helper
    // runs; elsewhere the helper closes them itself first thing.
    posix_spawn_file_actions_addclosefrom_np(&actions, runningFd >= 0 ? 4 : 3);
#endif

    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    short flags = POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK;
#ifdef POSIX_SPAWN_SETSID
    flags |= POSIX_SPAWN_SETSID;
#endif
#ifdef POSIX_SPAWN_CLOEXEC_DEFAULT
    flags |= POSIX_SPAWN_CLOEXEC_DEFAULT;
#endif
    posix_spawnattr_setflags(&attr, flags);
    sigset_t all;
    sigfillset(&all);
    posix_spawnattr_setsigdefault(&attr, &all);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attr, &none);

    pid_t pid = 0;
    // The C library reports a failed exec here, not through the child; the
    // helper is not waited for beyond its start.
    const int rc = posix_spawn(&pid, path.constData(), &actions, &attr, argv, environ);
    posix_spawnattr_destroy(&attr);
    posix_spawn_file_actions_destroy(&actions);
    return rc;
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

QString TMisc::HandOffHelperPath()
{
    if (!HandOffHelper.isEmpty())
        return HandOffHelper;
    // Beside the running executable, where the build puts it and where it
    // is installed with the program.
    const QString dir = QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QString();
    return dir.isEmpty() ? QString() : dir + QStringLiteral("/quellbrook-opener");
}

void TOpenerQueue::HandOver()
{
    // The opener within its limit runs on by itself, and is still watched
    // while the program lives; none is killed.
    m_limit.stop();
    const QList<Entry> waiting = std::exchange(m_pending, {});
    const pid_t running = std::exchange(m_current, 0);

    QByteArray calls;
    m_closing = true;
    for (const Entry &entry : waiting) {
        if (!entry.Program.isEmpty()) {
            calls += QByteArray::number(qMax(0, entry.LimitMs)) + '\0' + entry.Program + '\0'
                     + entry.Argument.toUtf8() + '\0';
            continue;
        }
        Q_EMIT FailedToStart(entry.Argument, ENOENT);
        Report(entry, ENOENT);
    }
    m_closing = false;
    if (calls.isEmpty())
        return;

    int runningFd = -1;
    int runningMs = 0;
    if (running > 0) {
        runningMs = int(qMax<qint64>(0, m_deadline.remainingTime()));
        for (const Child &c : std::as_const(m_children))
            if (c.Pid == running && c.PidFd >= 0)
                runningFd = ::fcntl(c.PidFd, F_DUPFD_CLOEXEC, 4);
    }
    const QString helper = TMisc::HandOffHelperPath();
    int error = 0;
    const int callsFd = CallsFile(calls);
    if (callsFd < 0)
        error = errno;
    else if (helper.isEmpty())
        error = ENOENT;
    else
        error = StartHandOff(QFile::encodeName(helper), callsFd, running, runningMs, runningFd);
    if (callsFd >= 0)
        ::close(callsFd);
    if (runningFd >= 0)
        ::close(runningFd);
    // Nothing of the calls has been started: the log is the one place left
    // to say so.
    if (error != 0)
        qWarning("The searches still waiting were not opened: %s could not be started (%s).",
                 qPrintable(helper.isEmpty() ? QStringLiteral("quellbrook-opener") : helper), std::strerror(error));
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
