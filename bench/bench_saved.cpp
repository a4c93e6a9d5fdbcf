// The saved-searches window at 100 000 entries: one keystroke of the
// search-in-results filter beside a bare case-insensitive scan of the same
// cells, and a redraw of the grid beside one with ten entries. At 100 000
// and 1 000 000 entries: copy all and the text export, each beside building
// the same text once in a buffer reserved for it; the text import of as
// many lines (at 1 000 000 also as a quoted CSV export), and the import's
// peak memory for a few kinds of text file. At 1 000 000 entries: Add, and
// Add after another copy of the program wrote the data file (the merge), in
// time and in memory.
#include "bench/BenchSupport.h"
#include "platform/CheckGroup.h"
#include "platform/Grid.h"
#include "platform/SearchEdit.h"
#include "platform/Dialogs.h"
#include "platform/FileIO.h"
#include "saved/DataFrm.h"
#include "main/SharedState.h"
#include "saved/SavedSearchCommands.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QStringEncoder>
#include <QTableView>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <vector>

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

// ---- Copy all and text export ----------------------------------------------

// The phrases of the window's shown rows, as copy all and the export take them.
std::vector<QString> ShownPhrases(const TDataForm *f)
{
    std::vector<QString> phrases;
    for (int row = 1; row < f->DataGrid->RowCount(); ++row)
        phrases.push_back(f->DataGrid->Cells(1, row));
    return phrases;
}

// The command: every shown phrase, each followed by CR LF, to the clipboard.
// The clipboard is emptied before each run.
void BM_CopyAll(benchmark::State &state)
{
    TDataForm *f = WindowWith(int(state.range(0)));
    QClipboard *clipboard = QGuiApplication::clipboard();
    for (auto _ : state) {
        state.PauseTiming();
        clipboard->clear();
        ReleaseFreeMemory();
        state.ResumeTiming();
        f->CopyAllMIClick();
    }
    state.counters["chars"] = double(clipboard->text().size());
    clipboard->clear();
}
BENCHMARK(BM_CopyAll)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

// The clipboard text built once in a string reserved for it.
QString CopyFloorText(const std::vector<QString> &phrases)
{
    qsizetype size = 0;
    for (const QString &p : phrases)
        if (!p.isEmpty())
            size += p.size() + 2;
    QString text;
    text.reserve(size);
    for (const QString &p : phrases)
        if (!p.isEmpty()) {
            text += p;
            text += u"\r\n";
        }
    return text;
}

// Beside copy all: the same text built once in a string reserved for it,
// from the phrases taken from the list before. Checked once against what
// the command puts on the clipboard (which it trims).
void BM_CopyAllFloor(benchmark::State &state)
{
    TDataForm *f = WindowWith(int(state.range(0)));
    const std::vector<QString> phrases = ShownPhrases(f);
    f->CopyAllMIClick();
    const bool same = QGuiApplication::clipboard()->text() == CopyFloorText(phrases).chopped(2);
    QGuiApplication::clipboard()->clear();
    if (!same) {
        state.SkipWithError("the floor's text differs from the command's");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        ReleaseFreeMemory();
        state.ResumeTiming();
        {
            const QString text = CopyFloorText(phrases);
            benchmark::DoNotOptimize(text.constData());
            state.PauseTiming();
        }
        state.ResumeTiming();
    }
}
BENCHMARK(BM_CopyAllFloor)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

// The command, its save dialog answered with a file in a scratch folder:
// the trimmed phrases as UTF-8 lines, written beside the file, synced and
// renamed over it. The command also records the folder in the settings.
void BM_TextExport(benchmark::State &state)
{
    TDataForm *f = WindowWith(int(state.range(0)));
    ScriptedDialogs dialogs;
    QTemporaryDir dir;
    const QString out = dir.filePath(QStringLiteral("export.txt"));
    for (auto _ : state) {
        state.PauseTiming();
        dialogs.Clear();
        dialogs.NextFileName(out);
        ReleaseFreeMemory();
        state.ResumeTiming();
        f->SaveToTextFileMIClick();
    }
    state.counters["file_MiB"] = double(QFileInfo(out).size()) / (1 << 20);
}
BENCHMARK(BM_TextExport)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

// The export's bytes built once in a buffer reserved for them.
QByteArray ExportFloorBytes(const std::vector<QString> &phrases)
{
    QStringEncoder utf8(QStringEncoder::Utf8);
    qsizetype bound = 3;
    for (const QString &p : phrases)
        bound += utf8.requiredSpace(p.size()) + 1;
    QByteArray bytes(bound, Qt::Uninitialized);
    char *end = std::copy_n("\xEF\xBB\xBF", 3, bytes.data());
    for (const QString &p : phrases) {
        const QStringView line = QStringView(p).trimmed();
        if (line.isEmpty())
            continue;
        end = utf8.appendToBuffer(end, line);
        *end++ = '\n';
    }
    bytes.truncate(end - bytes.constData());
    return bytes;
}

// Beside the export: the same bytes built once in a buffer reserved for
// them and written with the same sync and rename. Checked once against the
// file the command writes.
void BM_TextExportFloor(benchmark::State &state)
{
    TDataForm *f = WindowWith(int(state.range(0)));
    const std::vector<QString> phrases = ShownPhrases(f);
    QTemporaryDir dir;
    const QString out = dir.filePath(QStringLiteral("export.txt"));
    {
        ScriptedDialogs dialogs;
        dialogs.NextFileName(out);
        f->SaveToTextFileMIClick();
    }
    if (ReadWholeFile(out) != ExportFloorBytes(phrases)) {
        state.SkipWithError("the floor's bytes differ from the command's file");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        ReleaseFreeMemory();
        state.ResumeTiming();
        BenchWriteFile(out, ExportFloorBytes(phrases), true);
    }
}
BENCHMARK(BM_TextExportFloor)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

// ---- Text import --------------------------------------------------------------

// The import's reading and splitting of a text file as the command does it:
// the file read block by block through the streaming reader, against the
// list of an emptied window (its one blank phrase), without adding to the
// list; gives the number of new phrases. The one place to change when the
// import's interface changes.
qsizetype ImportPhrasesOfFile(const QString &path)
{
    QFile file;
    OpenRegularFile(file, path);
    TTextImport import(&file);
    import.SetSaved(QStringList{QString()});
    while (import.Step()) {
    }
    return import.TakeNewPhrases().size();
}

// The whole command into the shared window's list, its open dialog answered
// with `path`.
void ImportTextFile(TDataForm *f, ScriptedDialogs &dialogs, const QString &path)
{
    dialogs.Clear();
    dialogs.NextFileName(path);
    f->LoadFromTextFileMIClick();
}

// The shared window with its list emptied (the header row and one blank
// row), as before an import into an empty list.
TDataForm *EmptiedWindow()
{
    TDataForm *f = WindowWith(0);
    f->SetDataGrid();
    TBenchProgram::Shared().FilledEntries = -2;
    return f;
}

// The command with a text file of `kind` and range(0) lines into an empty
// list.
void TextImportOf(benchmark::State &state, TBenchText kind)
{
    const QString path = BenchTextFile(kind, state.range(0));
    TDataForm *f = EmptiedWindow();
    ScriptedDialogs dialogs;
    for (auto _ : state) {
        state.PauseTiming();
        f->SetDataGrid();
        ReleaseFreeMemory();
        state.ResumeTiming();
        ImportTextFile(f, dialogs, path);
    }
    state.counters["rows"] = f->DataGrid->RowCount() - 1;
    state.counters["file_MiB"] = double(QFileInfo(path).size()) / (1 << 20);
    f->SetDataGrid();
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// The command with a text file of as many lines as the load's entries, into
// an empty list: each line one new phrase.
void BM_TextImport(benchmark::State &state)
{
    TextImportOf(state, TBenchText::Lines);
}
BENCHMARK(BM_TextImport)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

// The same entries as a spreadsheet's CSV export of them: every field
// quoted, each line's phrase new and its group (97 of them, one line in
// four without) mostly one that came before.
void BM_TextImportQuotedCsv(benchmark::State &state)
{
    TextImportOf(state, TBenchText::QuotedCsv);
}
BENCHMARK(BM_TextImportQuotedCsv)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

// Peak memory of one import, beside the file's size: range(0) picks the
// file (0: 100 MB of commas, 1: 1 000 000 lines, 2: one line of 100 MB of
// words), range(1) what runs (0: the reading and splitting alone, 1: the
// whole command into an empty list). The peak is the process's peak
// resident size, set back to its resident size just before, less that size;
// "kept" is what stays resident once the free memory is given back.
void BM_ImportPeakMemory(benchmark::State &state)
{
    static const struct {
        TBenchText Kind;
        qint64 Size;
    } files[] = {{TBenchText::Commas, 100'000'000}, {TBenchText::Lines, 1'000'000}, {TBenchText::OneLine, 100'000'000}};
    const auto &file = files[state.range(0)];
    const QString path = BenchTextFile(file.Kind, file.Size);
    const bool command = state.range(1) != 0;
    TDataForm *f = EmptiedWindow();
    ScriptedDialogs dialogs;
    qint64 before = -1;
    qint64 peak = -1;
    qint64 after = -1;
    for (auto _ : state) {
        state.PauseTiming();
        f->SetDataGrid();
        ReleaseFreeMemory();
        if (!ResetPeakResident()) {
            state.SkipWithError("the peak resident size cannot be set back here");
            return;
        }
        before = ResidentKiB();
        state.ResumeTiming();
        if (command)
            ImportTextFile(f, dialogs, path);
        else
            benchmark::DoNotOptimize(ImportPhrasesOfFile(path));
        state.PauseTiming();
        peak = PeakResidentKiB();
        ReleaseFreeMemory();
        after = ResidentKiB();
        state.ResumeTiming();
    }
    const double fileMiB = double(QFileInfo(path).size()) / (1 << 20);
    const double peakMiB = double(peak - before) / 1024;
    state.counters["file_MiB"] = fileMiB;
    state.counters["peak_added_MiB"] = peakMiB;
    state.counters["kept_MiB"] = double(after - before) / 1024;
    state.counters["peak/file"] = peakMiB / fileMiB;
    f->SetDataGrid();
}
BENCHMARK(BM_ImportPeakMemory)
    ->ArgsProduct({{0, 1, 2}, {0, 1}})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// ---- Add, and Add after another copy wrote --------------------------------

// The shared window holding `entries` saved searches, its data file written
// by the window itself, and beside it the file another copy of the program
// would write: the same list with ten entries of its own added. Returns
// that file's path.
QString WindowWithOtherCopysFile(int entries, TDataForm *&f)
{
    f = WindowWith(entries);
    static QTemporaryDir dir;
    const QString other = dir.filePath(QStringLiteral("other-copy.qbrd"));
    for (int i = 1; i <= 10; ++i)
        f->DataGrid->AppendRow({QStringLiteral("other copy"), QStringLiteral("added elsewhere %1").arg(i)});
    f->DataGrid->SaveToFile(other, TGridRows::All);
    f->DataGrid->SetRowCount(1 + entries);
    f->SaveDataFile();
    return other;
}

// Puts the other copy's file in place of the data file, as its write does:
// a new file renamed over the old one.
void OtherCopyWrites(const QString &other)
{
    const QString next = SearchesDataFile + QStringLiteral(".bench-next");
    QFile::remove(next);
    QFile::copy(other, next);
    QFile::remove(SearchesDataFile);
    QFile::rename(next, SearchesDataFile);
}

void AddOne(TDataForm *f)
{
    f->WordEdit->setText(QStringLiteral("bench added phrase"));
    f->AddWordBtnClick();
}

// Add of one entry to a list of range(0) entries: its duplicate check, the
// append and the write of the data file; with range(1), another copy wrote
// the file since this window did, so the write takes that copy's entries in
// first.
void BM_SavedAdd(benchmark::State &state)
{
    const int entries = int(state.range(0));
    const bool otherCopyWrote = state.range(1) != 0;
    TDataForm *f = nullptr;
    const QString other = WindowWithOtherCopysFile(entries, f);
    for (auto _ : state) {
        state.PauseTiming();
        f->DataGrid->SetRowCount(1 + entries);
        if (otherCopyWrote)
            OtherCopyWrites(other);
        ReleaseFreeMemory();
        state.ResumeTiming();
        AddOne(f);
    }
    state.counters["rows"] = f->DataGrid->RowCount() - 1;
    if (f->DataGrid->RowCount() - 1 != entries + (otherCopyWrote ? 11 : 1))
        state.SkipWithError("the list does not hold what was added");
    f->DataGrid->SetRowCount(1 + entries);
}
BENCHMARK(BM_SavedAdd)->ArgsProduct({{1'000'000}, {0, 1}})->Unit(benchmark::kMillisecond);

// The memory of the same Add, once, beside the list's own: the resident
// size before the list was filled, after (the list), at the Add's peak, and
// after the Add once the free memory is given back.
void BM_SavedAddMemory(benchmark::State &state)
{
    const int entries = int(state.range(0));
    const bool otherCopyWrote = state.range(1) != 0;
    TDataForm *f = WindowWith(0);
    ReleaseFreeMemory();
    const qint64 empty = ResidentKiB();
    const QString other = WindowWithOtherCopysFile(entries, f);
    qint64 list = -1;
    qint64 peak = -1;
    qint64 after = -1;
    for (auto _ : state) {
        state.PauseTiming();
        if (otherCopyWrote)
            OtherCopyWrites(other);
        ReleaseFreeMemory();
        list = ResidentKiB();
        if (!ResetPeakResident()) {
            state.SkipWithError("the peak resident size cannot be set back here");
            return;
        }
        state.ResumeTiming();
        AddOne(f);
        state.PauseTiming();
        peak = PeakResidentKiB();
        ReleaseFreeMemory();
        after = ResidentKiB();
        state.ResumeTiming();
    }
    state.counters["list_MiB"] = double(list - empty) / 1024;
    state.counters["peak_MiB"] = double(peak - empty) / 1024;
    state.counters["after_MiB"] = double(after - empty) / 1024;
    f->DataGrid->SetRowCount(1 + entries);
}
BENCHMARK(BM_SavedAddMemory)->ArgsProduct({{1'000'000}, {0, 1}})->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
