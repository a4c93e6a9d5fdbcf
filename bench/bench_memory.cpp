// Peak memory of the program with a data file of 1 000 000 saved searches
// loaded into the saved-searches window, beside the file's size. Each start
// runs in a child process of this program (RunPeakMemoryChild), so that the
// peak is the start's own; the start with no data file gives the program's
// own share.
#include "bench/BenchSupport.h"
#include "platform/Application.h"
#include "saved/DataFrm.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

namespace {

const char *const kChildFlag = "--peak-memory-of-start";

// A field of /proc/self/status in kB ("VmHWM", "VmRSS"); -1 when absent.
qint64 StatusKiB(const QByteArray &status, const QByteArray &field)
{
    for (const QByteArray &line : status.split('\n')) {
        if (line.startsWith(field + ':'))
            return line.mid(field.size() + 1).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

// The peak resident size in KiB of a start in a child with HOME at `home`;
// -1 with `error` set when the child fails.
qint64 ChildPeakKiB(const QString &home, std::string &error)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), {QLatin1String(kChildFlag), home});
    if (!child.waitForFinished(-1) || child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0) {
        error = "the child start failed: " + child.errorString().toStdString() + ", exit code "
                + std::to_string(child.exitCode());
        return -1;
    }
    return StatusKiB(child.readAllStandardOutput(), "VmHWM");
}

void BM_PeakMemory(benchmark::State &state)
{
    TBenchProgram::EndShared();
    const QString dataFile = BenchDataFile(int(state.range(0)));
    const double fileMiB = double(QFileInfo(dataFile).size()) / (1 << 20);
    QTemporaryDir withList;
    QTemporaryDir without;
    PlaceDataFile(withList.path(), dataFile);
    qint64 peak = -1;
    qint64 base = -1;
    std::string error;
    for (auto _ : state) {
        peak = ChildPeakKiB(withList.path(), error);
        PlaceDataFile(without.path(), QString());
        base = ChildPeakKiB(without.path(), error);
    }
    if (peak < 0 || base < 0) {
        state.SkipWithError(error.c_str());
        return;
    }
    state.counters["file_MiB"] = fileMiB;
    state.counters["peak_MiB"] = double(peak) / 1024;
    state.counters["empty_MiB"] = double(base) / 1024;
    state.counters["peak/file"] = double(peak) / 1024 / fileMiB;
    state.counters["added/file"] = double(peak - base) / 1024 / fileMiB;
}
BENCHMARK(BM_PeakMemory)->Arg(1'000'000)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

bool IsPeakMemoryChild(int argc, char **argv)
{
    return argc == 3 && qstrcmp(argv[1], kChildFlag) == 0;
}

int RunPeakMemoryChild(char **argv)
{
    {
        TBenchProgram program(QFile::decodeName(argv[2]));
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
