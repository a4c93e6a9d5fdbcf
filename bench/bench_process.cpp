// Starts of the whole program, each in a child process of this one
// (RunChildStart): the time from starting the process to its main window
// shown, with a data file of 100 000 saved searches beside none; and the
// peak memory with a data file of 1 000 000 saved searches loaded into the
// saved-searches window beside the file's size, the start with none giving
// the program's own share. And the end of the program's run with 1 000 000
// saved searches loaded, with opener calls still waiting (handed to the
// hand-off helper) beside none, and the helper's peak memory.
#include "app/fOpen.h"
#include "bench/BenchSupport.h"
#include "platform/Application.h"
#include "saved/DataFrm.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <optional>
#include <string>
#include <thread>

namespace {

const char *const kChildFlag = "--child-start";
const char *const kEndFlag = "--child-end";
const QByteArray kShownLine = QByteArrayLiteral("shown\n");
const QByteArray kEndingLine = QByteArrayLiteral("ending ");

// A field of /proc/self/status in kB ("VmHWM", "VmRSS"); -1 when absent.
qint64 StatusKiB(const QByteArray &status, const QByteArray &field)
{
    for (const QByteArray &line : status.split('\n')) {
        if (line.startsWith(field + ':'))
            return line.mid(field.size() + 1).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

struct TChildStart {
    double SecondsToShown = 0;
    qint64 PeakKiB = -1;
};

// One start in a child with HOME at `home`; nothing, with `error` set, when
// the child fails.
std::optional<TChildStart> StartChild(const QString &home, std::string &error)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QElapsedTimer clock;
    clock.start();
    child.start(QCoreApplication::applicationFilePath(), {QLatin1String(kChildFlag), home});
    TChildStart result;
    QByteArray out;
    while (!out.contains(kShownLine) && child.waitForReadyRead(-1))
        out += child.readAllStandardOutput();
    result.SecondsToShown = double(clock.nsecsElapsed()) / 1e9;
    if (!child.waitForFinished(-1) || child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0
        || !out.contains(kShownLine)) {
        error = "the child start failed: " + child.errorString().toStdString() + ", exit code "
                + std::to_string(child.exitCode());
        return std::nullopt;
    }
    out += child.readAllStandardOutput();
    result.PeakKiB = StatusKiB(out, "VmHWM");
    return result;
}

void BM_ProcessStartToMainWindow(benchmark::State &state)
{
    const int entries = int(state.range(0));
    QTemporaryDir home;
    const QString dataFile = entries > 0 ? BenchDataFile(entries) : QString();
    std::string error;
    for (auto _ : state) {
        PlaceDataFile(home.path(), dataFile);
        const std::optional<TChildStart> start = StartChild(home.path(), error);
        if (!start) {
            state.SkipWithError(error.c_str());
            return;
        }
        state.SetIterationTime(start->SecondsToShown);
    }
}
BENCHMARK(BM_ProcessStartToMainWindow)->Arg(0)->Arg(100'000)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_PeakMemory(benchmark::State &state)
{
    const QString dataFile = BenchDataFile(int(state.range(0)));
    const double fileMiB = double(QFileInfo(dataFile).size()) / (1 << 20);
    QTemporaryDir withList;
    QTemporaryDir without;
    PlaceDataFile(withList.path(), dataFile);
    std::optional<TChildStart> full;
    std::optional<TChildStart> empty;
    std::string error;
    for (auto _ : state) {
        full = StartChild(withList.path(), error);
        PlaceDataFile(without.path(), QString());
        empty = StartChild(without.path(), error);
    }
    if (!full || !empty || full->PeakKiB < 0 || empty->PeakKiB < 0) {
        state.SkipWithError(error.empty() ? "no peak reported" : error.c_str());
        return;
    }
    const double peakMiB = double(full->PeakKiB) / 1024;
    const double emptyMiB = double(empty->PeakKiB) / 1024;
    state.counters["file_MiB"] = fileMiB;
    state.counters["peak_MiB"] = peakMiB;
    state.counters["empty_MiB"] = emptyMiB;
    state.counters["peak/file"] = peakMiB / fileMiB;
    state.counters["added/file"] = (peakMiB - emptyMiB) / fileMiB;
}
BENCHMARK(BM_PeakMemory)->Arg(1'000'000)->Iterations(1)->Unit(benchmark::kMillisecond);

// The opener of the end-of-run benchmark, first on the child's PATH: each
// call "call-K" notes the process that started it in started-K, then stays
// shut until go-K exists (or the folder is gone), and notes its end in
// ended-K.
class TBenchOpener {
public:
    TBenchOpener()
    {
        const QString script = QStringLiteral(
            "#!/bin/sh\n"
            "printf '%s\\n' \"$PPID\" > '%1/started-tmp-'\"$1\"\n"
            "mv '%1/started-tmp-'\"$1\" '%1/started-'\"$1\"\n"
            "while [ ! -e '%1/go-'\"$1\" ] && [ -d '%1' ]; do sleep 0.01; done\n"
            ": > '%1/ended-'\"$1\"\n").arg(m_dir.path());
        QFile file(m_dir.filePath(QStringLiteral("xdg-open")));
        if (file.open(QIODevice::WriteOnly))
            file.write(script.toUtf8());
        file.close();
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    QString Dir() const { return m_dir.path(); }
    void Clear()
    {
        QDir dir(m_dir.path());
        for (const QString &name :
             dir.entryList({QStringLiteral("started-*"), QStringLiteral("go-*"), QStringLiteral("ended-*")}, QDir::Files))
            dir.remove(name);
    }
    void Release(int call) { QFile(m_dir.filePath(QStringLiteral("go-call-%1").arg(call))).open(QIODevice::WriteOnly); }
    // The process that started the call, once it has been started; -1 when
    // it has not been within a minute.
    qint64 WaitForStart(int call) const
    {
        QFile started(m_dir.filePath(QStringLiteral("started-call-%1").arg(call)));
        QElapsedTimer waited;
        waited.start();
        while (!started.exists()) {
            if (waited.hasExpired(60000))
                return -1;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return started.open(QIODevice::ReadOnly) ? started.readAll().trimmed().toLongLong() : -1;
    }

    // Whether the call has ended within a minute.
    bool WaitForEnd(int call) const
    {
        const QString ended = m_dir.filePath(QStringLiteral("ended-call-%1").arg(call));
        QElapsedTimer waited;
        waited.start();
        while (!QFile::exists(ended)) {
            if (waited.hasExpired(60000))
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return true;
    }

private:
    QTemporaryDir m_dir;
};

// The end of the program's run: a child with the list of `entries` loaded
// in the saved-searches window makes one opener call, whose opener stays
// shut, and `waiting` calls more, which wait behind it; the time is from
// the child's run beginning its end to the child's process gone. With calls
// waiting, the hand-off helper's peak resident size is read while it waits
// for the second to last call, and the program's resident size as its end
// began is set beside it.
void BM_EndOfRun(benchmark::State &state)
{
    const int entries = int(state.range(0));
    const int waiting = int(state.range(1));
    QTemporaryDir home;
    const QString dataFile = BenchDataFile(entries);
    TBenchOpener opener;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("PATH"), opener.Dir() + QLatin1Char(':') + env.value(QStringLiteral("PATH")));
    qint64 helperKiB = -1;
    qint64 programKiB = -1;
    for (auto _ : state) {
        PlaceDataFile(home.path(), dataFile);
        opener.Clear();
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(),
                    {QLatin1String(kEndFlag), home.path(), QString::number(waiting)});
        QByteArray out;
        while (!out.contains('\n') && child.waitForReadyRead(-1))
            out += child.readAllStandardOutput();
        QElapsedTimer clock;
        clock.start();
        const bool ended = child.waitForFinished(-1);
        state.SetIterationTime(double(clock.nsecsElapsed()) / 1e9);
        if (!ended || child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0
            || !out.startsWith(kEndingLine)) {
            state.SkipWithError("the child's end failed");
            return;
        }
        programKiB = out.mid(kEndingLine.size()).trimmed().toLongLong();

        // The calls go on after the child: each released in turn, the
        // helper looked at while it waits for the second to last.
        opener.WaitForStart(0);
        for (int call = 0; call + 1 < waiting; ++call)
            opener.Release(call);
        if (waiting > 0) {
            const qint64 helper = opener.WaitForStart(waiting - 1);
            if (helper <= 0) {
                state.SkipWithError("the calls handed over were not started");
                return;
            }
            const QString proc = QStringLiteral("/proc/%1").arg(helper);
            if (QFile::symLinkTarget(proc + QStringLiteral("/exe")) != QStringLiteral(QB_OPENER_HELPER)) {
                state.SkipWithError("the calls were not started by the hand-off helper");
                return;
            }
            QFile status(proc + QStringLiteral("/status"));
            helperKiB = status.open(QIODevice::ReadOnly) ? StatusKiB(status.readAll(), "VmHWM") : -1;
        }
        for (int call = qMax(0, waiting - 1); call <= waiting; ++call)
            opener.Release(call);
        if (opener.WaitForStart(waiting) <= 0) {
            state.SkipWithError("the last call was not started");
            return;
        }
        // Every call has ended before the next run clears the folder: the
        // helper starts the next only once the one before has ended.
        if (!opener.WaitForEnd(waiting)) {
            state.SkipWithError("the last call did not end");
            return;
        }
    }
    state.counters["program_MiB"] = double(programKiB) / 1024;
    if (waiting > 0) {
        state.counters["helper_peak_MiB"] = double(helperKiB) / 1024;
        state.counters["aim_MiB"] = 16;
    }
}
BENCHMARK(BM_EndOfRun)
    ->Args({1'000'000, 0})
    ->Args({1'000'000, 24})
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace

bool IsChildEnd(int argc, char **argv)
{
    return argc == 4 && qstrcmp(argv[1], kEndFlag) == 0;
}

int RunChildEnd(int &argc, char **argv)
{
    Application.Initialize(argc, argv);
    TMisc::HandOffHelper = QStringLiteral(QB_OPENER_HELPER);
    // Every opener stays as long as the benchmark keeps it shut.
    TMisc::WaitLimitMs = 600000;
    const int waiting = QByteArray(argv[3]).toInt();
    {
        TBenchProgram program(QFile::decodeName(argv[2]));
        DataForm->Show();
        Application.ProcessMessages();
        for (int call = 0; call <= waiting; ++call)
            TMisc::Open(QStringLiteral("call-%1").arg(call));
        QFile status(QStringLiteral("/proc/self/status"));
        const qint64 residentKiB = status.open(QIODevice::ReadOnly) ? StatusKiB(status.readAll(), "VmRSS") : -1;
        std::printf("%s%lld\n", kEndingLine.constData(), residentKiB);
        std::fflush(stdout);
        // The run ends as a terminate ends it: the work for the end of the
        // run (the hand-off), then the windows released.
        Application.Terminate();
        Application.Run();
    }
    return 0;
}

bool IsChildStart(int argc, char **argv)
{
    return argc == 3 && qstrcmp(argv[1], kChildFlag) == 0;
}

int RunChildStart(int &argc, char **argv)
{
    Application.Initialize(argc, argv);
    {
        TBenchProgram program(QFile::decodeName(argv[2]));
        std::fputs(kShownLine.constData(), stdout);
        std::fflush(stdout);
        DataForm->Show();
        Application.ProcessMessages();
    }
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 1;
    const QByteArray text = status.readAll();
    std::printf("VmHWM: %lld kB\nVmRSS: %lld kB\n", StatusKiB(text, "VmHWM"), StatusKiB(text, "VmRSS"));
    return 0;
}
