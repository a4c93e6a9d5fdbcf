// The saved-searches window at 100 000 entries: one keystroke of the
// search-in-results filter beside a bare case-insensitive scan of the same
// cells, and a redraw of the grid beside one with ten entries.
#include "main/MainFrm.h"
#include "platform/CheckGroup.h"
#include "platform/Grid.h"
#include "platform/SearchEdit.h"
#include "saved/DataFrm.h"

#include <QApplication>
#include <QImage>
#include <QTableView>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

// One program start for every benchmark of this file: HOME in a scratch
// folder, the main window's start-up and the saved-searches window.
TDataForm *Window()
{
    static std::unique_ptr<QApplication> app;
    static QTemporaryDir home;
    if (DataForm)
        return DataForm;
    if (!QCoreApplication::instance()) {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "qbbench";
        static char *argv[] = {name, nullptr};
        app = std::make_unique<QApplication>(argc, argv);
    }
    qputenv("HOME", home.path().toLocal8Bit());
    MainForm = new TMainForm;
    MainForm->CreateComponents();
    MainForm->FormCreate();
    DataForm = new TDataForm;
    DataForm->CreateComponents();
    DataForm->FormCreate();
    DataForm->Show();
    QCoreApplication::processEvents();
    return DataForm;
}

// A list of `entries` saved searches: about one in four without a group,
// 97 groups, phrases of a few words; both filter columns ticked, no filter.
TDataForm *WindowWith(int entries)
{
    TDataForm *f = Window();
    f->SearchEdit->setText(QString());
    f->DataColsCCBX->SetChecked(0, true);
    f->DataColsCCBX->SetChecked(1, true);
    TGrid *g = f->DataGrid;
    static int filled = -1;
    if (filled == entries)
        return f;
    filled = entries;
    static const char *words[] = {"free", "shipping", "print", "on", "demand", "garden", "rose", "seeds", "hats", "blue"};
    f->SetDataGrid();
    g->BeginUpdate();
    g->SetRowCount(entries + 1);
    for (int i = 1; i <= entries; ++i) {
        if (i % 4 != 0)
            g->SetCells(0, i, QStringLiteral("Group %1").arg(i % 97));
        QString phrase;
        for (int w = 0, n = 2 + i % 4; w < n; ++w)
            phrase += QLatin1String(words[(i * 7 + w * 3) % 10]) + QLatin1Char(' ');
        g->SetCells(1, i, phrase + QString::number(i));
    }
    g->EndUpdate();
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
