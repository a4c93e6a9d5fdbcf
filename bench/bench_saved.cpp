// The saved-searches window at 100 000 entries: one keystroke of the
// search-in-results filter beside a bare case-insensitive scan of the same
// cells, and a redraw of the grid beside one with ten entries.
#include "bench/BenchSupport.h"
#include "platform/CheckGroup.h"
#include "platform/Grid.h"
#include "platform/SearchEdit.h"
#include "saved/DataFrm.h"

#include <QCoreApplication>
#include <QImage>
#include <QTableView>

#include <benchmark/benchmark.h>

namespace {

// The shared program's saved-searches window, shown, holding a list of
// `entries` saved searches with both filter columns ticked and no filter.
TDataForm *WindowWith(int entries)
{
    TBenchProgram &program = TBenchProgram::Shared();
    TDataForm *f = DataForm;
    if (f->isHidden()) {
        f->Show();
        QCoreApplication::processEvents();
    }
    f->SearchEdit->setText(QString());
    f->DataColsCCBX->SetChecked(0, true);
    f->DataColsCCBX->SetChecked(1, true);
    if (program.FilledEntries != entries) {
        program.FilledEntries = entries;
        f->SetDataGrid();
        FillSavedSearches(*f->DataGrid, entries);
    }
    return f;
}

// Each iteration is one keystroke: the text alternates between "Blu" and
// "Blue", as while typing, and the whole list is filtered anew.
void BM_FilterKeystroke(benchmark::State &state)
{
    TDataForm *f = WindowWith(int(state.range(0)));
    bool longer = false;
    for (auto _ : state) {
        f->SearchEdit->setText(longer ? QStringLiteral("Blue") : QStringLiteral("Blu"));
        longer = !longer;
    }
    state.counters["shown"] = f->DataGrid->RowCount() - 1;
    f->SearchEdit->setText(QString());
}
BENCHMARK(BM_FilterKeystroke)->Arg(100000)->Unit(benchmark::kMillisecond);

// The keystroke and the recount of the totals that the next redraw asks for.
void BM_FilterKeystrokeWithTotals(benchmark::State &state)
{
    TDataForm *f = WindowWith(int(state.range(0)));
    bool longer = false;
    for (auto _ : state) {
        f->SearchEdit->setText(longer ? QStringLiteral("Blue") : QStringLiteral("Blu"));
        benchmark::DoNotOptimize(f->Totals());
        longer = !longer;
    }
    f->SearchEdit->setText(QString());
}
BENCHMARK(BM_FilterKeystrokeWithTotals)->Arg(100000)->Unit(benchmark::kMillisecond);

// The floor: every group and phrase cell tested once for the text, case
// ignored, with nothing else done.
void BM_BareCaseInsensitiveScan(benchmark::State &state)
{
    TDataForm *f = WindowWith(int(state.range(0)));
    const TGrid *g = f->DataGrid;
    const int n = g->AllRowCount();
    const QString text = QStringLiteral("Blue");
    for (auto _ : state) {
        int hits = 0;
        for (int i = 0; i < n; ++i)
            if (g->AllCells(0, i).contains(text, Qt::CaseInsensitive)
                || g->AllCells(1, i).contains(text, Qt::CaseInsensitive))
                ++hits;
        benchmark::DoNotOptimize(hits);
    }
}
BENCHMARK(BM_BareCaseInsensitiveScan)->Arg(100000)->Unit(benchmark::kMillisecond);

// A full redraw of the grid's view into an image; the totals are read by
// every drawn cell. Twenty entries already fill the view, so ten draw fewer
// cells than any longer list.
void BM_GridRedraw(benchmark::State &state)
{
    TDataForm *f = WindowWith(int(state.range(0)));
    QTableView *view = f->DataGrid->View();
    QImage image(view->size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        view->render(&image);
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_GridRedraw)->Arg(10)->Arg(20)->Arg(100000)->Unit(benchmark::kMicrosecond);

// A redraw right after a change of one cell, so that the totals are counted
// again once for the frame.
void BM_GridRedrawAfterChange(benchmark::State &state)
{
    TDataForm *f = WindowWith(int(state.range(0)));
    QTableView *view = f->DataGrid->View();
    QImage image(view->size(), QImage::Format_ARGB32_Premultiplied);
    const QString phrase = f->DataGrid->Cells(1, 1);
    for (auto _ : state) {
        f->DataGrid->SetCells(1, 1, phrase);
        view->render(&image);
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_GridRedrawAfterChange)->Arg(10)->Arg(100000)->Unit(benchmark::kMicrosecond);

} // namespace
