// Start of the program to its main window shown, with a data file of
// 100 000 saved searches beside the start with none (the start then writes
// the default list). The update check is left out; HOME is a scratch folder.
#include "bench/BenchSupport.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

void BM_StartToMainWindow(benchmark::State &state)
{
    TBenchProgram::EndShared();
    const int entries = int(state.range(0));
    const QString dataFile = entries > 0 ? BenchDataFile(entries) : QString();
    QTemporaryDir home;
    for (auto _ : state) {
        state.PauseTiming();
        PlaceDataFile(home.path(), dataFile);
        ReleaseFreeMemory();
        state.ResumeTiming();
        auto program = std::make_unique<TBenchProgram>(home.path());
        state.PauseTiming();
        program.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_StartToMainWindow)->Arg(0)->Arg(100'000)->Unit(benchmark::kMillisecond);

} // namespace
