#include "app/fOpen.h"

#include <QList>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

extern char **environ;

int TMisc::WaitLimitMs = 5000;

namespace {

// Openers that outlived their wait; reaped whenever the next one starts.
QList<pid_t> g_unfinished;

void reapUnfinished()
{
    for (qsizetype i = g_unfinished.size() - 1; i >= 0; --i) {
        int status = 0;
        const pid_t r = waitpid(g_unfinished.at(i), &status, WNOHANG);
        if (r != 0)
            g_unfinished.removeAt(i);
    }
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
    reapUnfinished();

    // The text is the opener's one argument, in UTF-8: no shell reads it, so
    // blanks, quotes, "&" and "#" reach the opener unchanged.
    QByteArray program = OpenerProgram().toUtf8();
    QByteArray argument = sCommand.toUtf8();
    char *argv[] = {program.data(), argument.data(), nullptr};

    // The opener may become the browser itself: it gets no standard input
    // and must not hold our output streams open after we are gone.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, program.constData(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0)
        return;  // no opener: nothing is shown, and nobody is told

    // Wait for it to end, but not for good.
    const timespec pause{0, 5 * 1000 * 1000};
    for (int waited = 0;; waited += 5) {
        int status = 0;
        const pid_t r = waitpid(pid, &status, WNOHANG);
        if (r == pid || (r < 0 && errno != EINTR))
            return;
        if (waited >= WaitLimitMs) {
            g_unfinished.append(pid);
            return;
        }
        nanosleep(&pause, nullptr);
    }
}
