// Loading and saving the grid text file of 100 000 and 1 000 000 entries,
// beside the floor: reading the same file and decoding its UTF-16 into
// lines in one pass.
#include "platform/Grid.h"

#include <QApplication>
#include <QFile>
#include <QHash>
#include <QTemporaryDir>
#include <QtEndian>

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

void ensureApp()
{
    static std::unique_ptr<QApplication> app;
    if (app)
        return;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "qbbench";
    static char *argv[] = {name, nullptr};
    app = std::make_unique<QApplication>(argc, argv);
}

QTemporaryDir &benchDir()
{
    static QTemporaryDir dir;
    return dir;
}

// A data file of `entries` saved searches as the program writes it: about
// one in four without a group, phrases of a few words.
QString dataFile(int entries)
{
    static QHash<int, QString> made;
    if (made.contains(entries))
        return made.value(entries);
    ensureApp();
    TGrid g;
    g.BeginUpdate();
    g.SetColumnWidth(0, 170);
    g.SetColumnWidth(1, 290);
    g.SetRowCount(entries + 1);
    static const char *words[] = {"free", "shipping", "print", "on", "demand", "garden", "rose", "seeds", "hats", "blue"};
    for (int i = 1; i <= entries; ++i) {
        if (i % 4 != 0)
            g.SetCells(0, i, QStringLiteral("group %1").arg(i % 97));
        QString phrase;
        for (int w = 0, n = 2 + i % 4; w < n; ++w)
            phrase += QLatin1String(words[(i * 7 + w * 3) % 10]) + QLatin1Char(' ');
        phrase += QString::number(i);
        g.SetCells(1, i, phrase);
    }
    g.EndUpdate();
    const QString path = benchDir().filePath(QStringLiteral("entries-%1.qbrd").arg(entries));
    g.SaveToFile(path);
    made.insert(entries, path);
    return path;
}

void BM_ReadAndSplitFloor(benchmark::State &state)
{
    const QString path = dataFile(int(state.range(0)));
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
    const QString path = dataFile(int(state.range(0)));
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
    const QString path = dataFile(int(state.range(0)));
    TGrid g;
    g.LoadFromFile(path);
    const QString out = benchDir().filePath(QStringLiteral("saved.qbrd"));
    for (auto _ : state)
        g.SaveToFile(out, TGridRows::All);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

} // namespace

BENCHMARK(BM_ReadAndSplitFloor)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GridLoad)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GridSave)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);
