// Loading and saving the grid text file of 100 000 and 1 000 000 entries,
// beside the floor: reading the same file and decoding its UTF-16 into
// lines in one pass.
#include "bench/BenchSupport.h"
#include "platform/Grid.h"
#include "platform/GridFile.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

// The floor: the file read in the loader's blocks and each line decoded into
// a string of its own, with nothing else done.
void BM_ReadAndSplitFloor(benchmark::State &state)
{
    const QString path = BenchDataFile(int(state.range(0)));
    for (auto _ : state) {
        std::vector<QString> lines;
        {
            QFile f(path);
            f.open(QIODevice::ReadOnly);
            f.skip(2);
            QByteArray block;
            for (qint64 got = 1; got > 0;) {
                const qsizetype kept = block.size();
                block.resize(kept + kGridReadBlock);
                got = qMax<qint64>(0, f.read(block.data() + kept, kGridReadBlock));
                block.resize(kept + got);
                const auto *p = reinterpret_cast<const uchar *>(block.constData());
                const qsizetype units = block.size() / 2;
                qsizetype start = 0;
                for (qsizetype i = 0; i < units; ++i) {
                    if (qFromLittleEndian<char16_t>(p + 2 * i) == u'\n') {
                        QString line(i - start, Qt::Uninitialized);
                        qFromLittleEndian<char16_t>(p + 2 * start, i - start, line.data());
                        lines.push_back(std::move(line));
                        start = i + 1;
                    }
                }
                block.remove(0, start * 2);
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
