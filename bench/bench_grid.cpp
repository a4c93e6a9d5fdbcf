// Loading and saving the grid text file of 100 000 and 1 000 000 entries,
// beside the floor: reading the same file and decoding its UTF-16 into
// lines in one pass.
#include "bench/BenchSupport.h"
#include "platform/Grid.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

void BM_ReadAndSplitFloor(benchmark::State &state)
{
    const QString path = BenchDataFile(int(state.range(0)));
    for (auto _ : state) {
        std::vector<QString> lines;
        {
            QFile f(path);
            f.open(QIODevice::ReadOnly);
            const QByteArray bytes = f.readAll();
            const auto *p = reinterpret_cast<const uchar *>(bytes.constData()) + 2;
            const qsizetype units = (bytes.size() - 2) / 2;
            qsizetype start = 0;
            for (qsizetype i = 0; i < units; ++i) {
                if (qFromLittleEndian<char16_t>(p + 2 * i) == u'\n') {
                    QString line(i - start, Qt::Uninitialized);
                    qFromLittleEndian<char16_t>(p + 2 * start, i - start, line.data());
                    lines.push_back(std::move(line));
                    start = i + 1;
                }
            }
            benchmark::DoNotOptimize(lines.data());
        }
        state.PauseTiming();
        lines = {};
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_GridLoad(benchmark::State &state)
{
    const QString path = BenchDataFile(int(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        auto g = std::make_unique<TGrid>();
        state.ResumeTiming();
        g->LoadFromFile(path);
        benchmark::DoNotOptimize(g->RowCount());
        state.PauseTiming();
        g.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_GridSave(benchmark::State &state)
{
    const QString path = BenchDataFile(int(state.range(0)));
    TGrid g;
    g.LoadFromFile(path);
    QTemporaryDir dir;
    const QString out = dir.filePath(QStringLiteral("saved.qbrd"));
    for (auto _ : state)
        g.SaveToFile(out, TGridRows::All);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

} // namespace

BENCHMARK(BM_ReadAndSplitFloor)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GridLoad)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GridSave)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);
