// quellbrook-opener: starts the opener calls that were still waiting when
// the program's run ended, one after another in call order, after the
// program has gone. The program starts it as a fresh small process beside
// its own executable (app/fOpen.cpp) and goes at once, so that no opener
// holds up its end and none of its memory lives on here. Plain C++ without
// Qt: it keeps a few MiB whatever list the program held.
//
//   quellbrook-opener PID MS FD
//
// Standard input: the calls, each three fields ended by a NUL byte: its time
// limit in milliseconds, the opener's full path, the opener's one argument.
// PID is the program's own opener still within its limit (0: none), which
// must end or use up MS milliseconds before the first call starts; FD is a
// pidfd of it that this process inherited (-1: none, its process is then
// looked at every few milliseconds). Standard output and error are
// /dev/null, and every other descriptor of the program was closed before
// this started. It goes once the last call has been started: that opener,
// like any past its limit, runs on by itself.
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <string>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace {

// How often a process is looked at where the system cannot say when it ends.
constexpr long kPollMs = 20;

struct Call {
    int LimitMs = 0;
    std::string Program;
    std::string Argument;
};

long long NowMs()
{
    timespec t{};
    ::clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<long long>(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

void Nap()
{
    const timespec t{0, kPollMs * 1000000L};
    ::nanosleep(&t, nullptr);
}

int ToInt(const char *text)
{
    char *end = nullptr;
    errno = 0;
    const long v = std::strtol(text, &end, 10);
    if (errno != 0 || end == text || *end != '\0' || v < -1 || v > 0x7fffffffL)
        return -2;
    return static_cast<int>(v);
}

// Every byte of standard input.
std::string ReadAll(int fd)
{
    std::string bytes;
    char block[65536];
    for (;;) {
        const ssize_t n = ::read(fd, block, sizeof block);
        if (n > 0)
            bytes.append(block, static_cast<size_t>(n));
        else if (n == 0 || errno != EINTR)
            return bytes;
    }
}

// The calls in the bytes, three NUL-ended fields each; a call cut short at
// the end is left out.
std::vector<Call> ParseCalls(const std::string &bytes)
{
    std::vector<Call> calls;
    std::vector<std::string> fields;
    size_t start = 0;
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] != '\0')
            continue;
        fields.emplace_back(bytes, start, i - start);
        start = i + 1;
        if (fields.size() == 3) {
            const int limit = ToInt(fields[0].c_str());
            calls.push_back({limit < 0 ? 0 : limit, std::move(fields[1]), std::move(fields[2])});
            fields.clear();
        }
    }
    return calls;
}

// Waits until the pidfd says its process has ended, or `until`.
void PollEnded(int pidFd, long long until)
{
    pollfd ended{pidFd, POLLIN, 0};
    long long left;
    while ((left = until - NowMs()) > 0) {
        const int r = ::poll(&ended, 1, static_cast<int>(left));
        if (r != 0 && !(r < 0 && errno == EINTR))
            return;
    }
}

int OpenPidFd(pid_t pid)
{
#ifdef SYS_pidfd_open
    const long fd = ::syscall(SYS_pidfd_open, pid, 0);
    if (fd >= 0) {
        ::fcntl(static_cast<int>(fd), F_SETFD, FD_CLOEXEC);
        return static_cast<int>(fd);
    }
#else
    (void)pid;
#endif
    return -1;
}

// Reaps every opener of ours that has ended, those past their limit too;
// true when `pid` was among them or none is left.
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
        // 0: the others still run. ECHILD: none left.
        return ended || (r < 0 && errno == ECHILD);
    }
}

// The program's opener is no child of ours: its pidfd says when it ends,
// or else whether its process is still there.
void WaitForProgramOpener(pid_t pid, int pidFd, int limitMs)
{
    const long long until = NowMs() + limitMs;
    if (pidFd >= 0) {
        PollEnded(pidFd, until);
        ::close(pidFd);
        return;
    }
    while (pid > 0 && NowMs() < until && ::kill(pid, 0) == 0)
        Nap();
}

// Waits until our opener `pid` has ended or used up its limit.
void WaitForOpener(pid_t pid, int limitMs)
{
    const long long until = NowMs() + limitMs;
    const int pidFd = OpenPidFd(pid);
    if (pidFd >= 0) {
        // It may have ended before its pidfd was made: the pidfd of a
        // process not yet reaped still says so.
        PollEnded(pidFd, until);
        ::close(pidFd);
        ReapEnded(pid);
        return;
    }
    while (!ReapEnded(pid) && NowMs() < until)
        Nap();
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 4)
        return 2;
    const int runningPid = ToInt(argv[1]);
    const int runningMs = ToInt(argv[2]);
    const int runningFd = ToInt(argv[3]);
    if (runningPid < 0 || runningMs < 0 || runningFd < -1 || runningFd == 0 || runningFd == 1 || runningFd == 2)
        return 2;

    // A session of its own, so that nothing aimed at the program's process
    // group reaches it (the program asks for one when it starts it, where
    // the system allows; a second time fails harmlessly).
    ::setsid();
    // The program closed its descriptors when it started this one, where
    // the C library can; where it cannot, they go here, but for the pidfd.
#ifdef SYS_close_range
    const unsigned first = runningFd >= 0 ? static_cast<unsigned>(runningFd) + 1 : 3U;
    ::syscall(SYS_close_range, first, ~0U, 0);
    if (runningFd > 3)
        ::syscall(SYS_close_range, 3U, static_cast<unsigned>(runningFd) - 1, 0);
#endif
    if (runningFd >= 0)
        ::fcntl(runningFd, F_SETFD, FD_CLOEXEC);

    const std::vector<Call> calls = ParseCalls(ReadAll(STDIN_FILENO));
    // The openers get no standard input, as the program's own get none.
    const int null = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (null >= 0) {
        ::dup2(null, STDIN_FILENO);
        if (null != STDIN_FILENO)
            ::close(null);
    }

    WaitForProgramOpener(runningPid, runningFd, runningMs);
    for (size_t i = 0; i < calls.size(); ++i) {
        const Call &call = calls[i];
        std::string program = call.Program;
        std::string argument = call.Argument;
        char *args[] = {program.data(), argument.data(), nullptr};
        pid_t pid = 0;
        // An opener that cannot be started is passed over: no window is
        // left to say so.
        if (::posix_spawn(&pid, program.c_str(), nullptr, nullptr, args, environ) != 0 || i + 1 == calls.size())
            continue;
        WaitForOpener(pid, call.LimitMs);
    }
    return 0;
}
