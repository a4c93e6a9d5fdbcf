// Starts of the whole program, each in a child process of this one
// (RunChildStart): the time from starting the process to its main window
// shown, with a data file of 100 000 saved searches beside none; and the
// peak memory with a data file of 1 000 000 saved searches loaded into the
// saved-searches window beside the file's size, the start with none giving
// the program's own share.
#include "bench/BenchSupport.h"
#include "platform/Application.h"
#include "saved/DataFrm.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <optional>
#include <string>

namespace {

const char *const kChildFlag = "--child-start";
const QByteArray kShownLine = QByteArrayLiteral("shown\n");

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

} // namespace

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
