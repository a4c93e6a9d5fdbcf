// The benchmark program. One application object serves every benchmark,
// made before any runs. Started with "--child-start HOME" it is instead the
// child process of the benchmarks that start the whole program (and with
// "--child-end HOME N" of the one that ends it); with
// "--table-list" or "--table DIR", the maker of the README's table.
#include "bench/BenchSupport.h"
#include "platform/Application.h"

#include <benchmark/benchmark.h>

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (IsReportMode(argc, argv))
        return RunReport(argc, argv);
    if (IsChildStart(argc, argv))
        return RunChildStart(argc, argv);
    if (IsChildEnd(argc, argv))
        return RunChildEnd(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    Application.Initialize(argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    // The shared program's windows go while the application object and
    // Qt's per-thread state still exist, not among the static destructors.
    TBenchProgram::EndShared();
    benchmark::Shutdown();
    return 0;
}
