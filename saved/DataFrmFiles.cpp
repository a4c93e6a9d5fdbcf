// The saved-searches window's copy, delete and clear commands, and the File
// menu: the saved-searches files, the text files with the import's progress,
// and the two folders.
#include "saved/DataFrm.h"
#include "app/header.h"
#include "main/MainFrm.h"
#include "main/SharedState.h"
#include "platform/FileIO.h"
#include "platform/Grid.h"
#include "saved/DataFrmShared.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QProgressDialog>

using namespace DataFormShared;

namespace {

const QString kSavedFilter = QStringLiteral("Quellbrook Saved Searches File (*.QBRS)|*.QBRS|All Files|*.*");
const QString kTextFilter = QStringLiteral("Text Files (*.txt)|*.TXT|All Files|*.*");
const QString kEmptyTable = QStringLiteral("The data table is empty");
const QString kNotText =
    QStringLiteral("This file does not look like a text file: it holds NUL bytes. Nothing was imported.");
const QString kTooMany = QStringLiteral(
    "This file holds more new phrases than the list can take (at most %L1 saved searches). Nothing was imported.");
const QString kTooLong = QStringLiteral(
    "Line %L1 of this file holds a phrase longer than a search field can hold (%L2 characters). Nothing was imported.");

// Runs an import block by block. Progress shows once it takes longer than
// half a second; until then the window is repainted between blocks. False
// when the user cancelled.
bool RunWithProgress(TTextImport &import, QWidget *parent)
{
    QProgressDialog progress(QStringLiteral("Importing phrases..."), QStringLiteral("Cancel"), 0, 1000, parent);
    progress.setObjectName(QStringLiteral("ImportProgress"));
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(500);
    progress.setAutoReset(false);
    progress.setAutoClose(false);
    progress.setValue(0);
    while (import.Step()) {
        const qint64 size = qMax<qint64>(1, import.Size());
        progress.setValue(int(qBound<qint64>(qint64(1), import.Position() * 1000 / size, qint64(999))));
        if (!progress.isVisible())
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        if (progress.wasCanceled())
            return false;
    }
    return true;
}

// Copy selected and Copy all: the phrases of shown rows first..last.
void CopyPhrasesOfRows(const TGrid &grid, int first, int last)
{
    const std::optional<QString> text =
        ClipboardText(qMax(0, last - first + 1), [&](qsizetype i) { return grid.Cells(1, first + int(i)); });
    if (text)
        CopyToClip(*text);
}

QString FolderOf(const QString &path)
{
    return path.left(path.lastIndexOf(QLatin1Char('/')) + 1);
}

} // namespace

// ---- Copy, delete and clear --------------------------------------------------------

void TDataForm::CopySelectedMIClick()
{
    const TGridRect sel = DataGrid->Selection();
    if (sel.IsEmpty())
        return;
    CopyPhrasesOfRows(*DataGrid, sel.Top, sel.Bottom);
}

void TDataForm::CopyAllMIClick()
{
    CopyPhrasesOfRows(*DataGrid, 1, DataGrid->RowCount() - 1);
}

// The cells of one row of a grid of `columns` columns, read by cell(c).
template <class Cell>
static QStringList RowCells(int columns, const Cell &cell)
{
    QStringList cells;
    cells.reserve(columns);
    for (int c = 0; c < columns; ++c)
        cells << cell(c);
    return cells;
}

void TDataForm::NoteRemovedRows(int first, int last)
{
    for (int row = first; row <= last; ++row)
        m_listFile.NoteRemoved(RowCells(DataGrid->ColumnCount(), [&](int c) { return DataGrid->Cells(c, row); }));
}

void TDataForm::NoteAllRowsRemoved()
{
    for (int i = 0; i < DataGrid->AllRowCount(); ++i)
        m_listFile.NoteRemoved(RowCells(DataGrid->ColumnCount(), [&](int c) { return DataGrid->AllCells(c, i); }));
}

void TDataForm::WordDeleteSelectedMIClick()
{
    if (DataGrid->RowCount() == 2) {
        NoteRemovedRows(1, 1);
        DataGrid->DeleteRow(1);
        if (DataGrid->AllRowCount() == 0)
            SetDataGrid();
        return;
    }
    const TGridRect sel = DataGrid->Selection();
    if (sel.IsEmpty())
        return;
    NoteRemovedRows(qMax(1, sel.Top), qMin(sel.Bottom, DataGrid->RowCount() - 1));
    {
        TUpdateLock lock(DataGrid);
        DataGrid->RemoveRows(sel.Top, sel.Bottom - sel.Top + 1);
    }
    if (DataGrid->AllRowCount() == 0)
        SetDataGrid();
}

void TDataForm::ClearAllMIClick()
{
    if (DataGrid->Cells(1, 1).isEmpty())
        return;
    if (ConfirmMessage(QStringLiteral("Clear and delete all saved searches, this cannot be undone?"))) {
        NoteAllRowsRemoved();
        SetDataGrid();
    }
}

// ---- Saved-searches files ----------------------------------------------------------

bool TDataForm::ListIsEmpty() const
{
    return DataGrid->RowCount() == 2 && Trim(DataGrid->Cells(1, 1)).isEmpty();
}


void TDataForm::RecordWorkingDir(const QString &filePath)
{
    WorkingDir = FolderOf(filePath);
    if (MainForm)
        MainForm->SaveWorkingDir();
}

QString TDataForm::AskSavePath(const QString &filter, const QString &proposed, const QString &ext)
{
    if (ListIsEmpty()) {
        ShowWarningMessage(kEmptyTable);
        return QString();
    }
    SaveDialog.Filter = filter;
    SaveDialog.InitialDir = WorkingDir;
    SaveDialog.FileName = proposed;
    const QString chosen = Dialogs().SaveFile(SaveDialog);
    if (chosen.isEmpty())
        return QString();
    const QString path = ForceExtension(chosen, ext);
    // The dialog asked about the name as typed; a different file that the
    // forced name would replace is asked about here.
    if (path != chosen && QFileInfo::exists(path)
        && !ConfirmMessage(QStringLiteral("The file \"%1\" already exists. Do you want to replace it?")
                               .arg(QFileInfo(path).fileName())))
        return QString();
    return path;
}

QString TDataForm::AskOpenPath(const QString &filter, const QString &ext)
{
    OpenDialog.Filter = filter;
    OpenDialog.InitialDir = WorkingDir;
    OpenDialog.FileName.clear();
    const QString path = Dialogs().OpenFile(OpenDialog);
    if (path.isEmpty() || !CheckFileExtention(path, ext))
        return QString();
    return path;
}

void TDataForm::SaveToDataFileMIClick()
{
    const QString path = AskSavePath(kSavedFilter, QStringLiteral("saved-searches.qbrs"), QStringLiteral("qbrs"));
    if (path.isEmpty())
        return;
    DataGrid->SaveToFile(path, TGridRows::Shown);
    RecordWorkingDir(path);
}

void TDataForm::LoadFromDataFileMIClick()
{
    const QString path = AskOpenPath(kSavedFilter, QStringLiteral("qbrs"));
    if (path.isEmpty())
        return;
    // Every cell is emptied, the sizes stay: a file whose first line is
    // empty keeps the scratch grid's counts.
    const int rows = TempGrid->RowCount();
    TempGrid->Clear();
    TempGrid->SetRowCount(rows);
    TempGrid->LoadFromFile(path);
    if (!RoomForEntries(*DataGrid, TempGrid->RowCount() - 1))
        return;
    {
        TUpdateLock lock(DataGrid);
        for (int row = 1; row < TempGrid->RowCount(); ++row)
            AppendEntry(TempGrid->Cells(0, row), TempGrid->Cells(1, row));
    }
    RecordWorkingDir(path);
}

// ---- Text files and folders --------------------------------------------------------

void TDataForm::SaveToTextFileMIClick()
{
    const QString path = AskSavePath(kTextFilter, QStringLiteral("saved-searches.txt"), QStringLiteral("txt"));
    if (path.isEmpty())
        return;
    const QByteArray bytes = TextExportBytes(DataGrid->RowCount() - 1,
                                             [this](qsizetype i) { return DataGrid->Cells(1, int(i) + 1); });
    if (!bytes.isEmpty())
        WriteFileAtomically(path, bytes);
    RecordWorkingDir(path);
}

void TDataForm::LoadFromTextFileMIClick()
{
    const QString path = AskOpenPath(kTextFilter, QStringLiteral("txt"));
    if (path.isEmpty())
        return;
    QFile file;
    OpenRegularFile(file, path);

    // The file is read into a list of its new phrases first; the saved
    // searches change only when the whole file has been read and accepted.
    // The phrases of the shown rows, exactly as stored, are the ones the
    // list already holds.
    QStringList saved;
    saved.reserve(DataGrid->RowCount() - 1);
    for (int row = 1; row < DataGrid->RowCount(); ++row)
        saved.append(DataGrid->Cells(1, row));
    const bool fillsBlankRow = HoldsOnlyTheBlankRow(DataGrid->Data());
    const qint64 dataRowsKept = DataGrid->AllRowCount() - (fillsBlankRow ? 1 : 0);
    const qint64 maxDataRows = kMaxGridCells / qMax(1, DataGrid->ColumnCount()) - 1;

    TTextImport import(&file);
    import.SetSaved(std::move(saved));
    import.MaxNew = qMax<qint64>(0, maxDataRows - dataRowsKept);
    if (!RunWithProgress(import, this))
        return;
    switch (import.Outcome()) {
    case TTextImport::TOutcome::NotText:
        ShowWarningMessage(kNotText);
        return;
    case TTextImport::TOutcome::TooMany:
        ShowWarningMessage(kTooMany.arg(maxDataRows));
        return;
    case TTextImport::TOutcome::TooLong:
        ShowWarningMessage(kTooLong.arg(import.TooLongLine()).arg(import.MaxPhrase));
        return;
    default:
        break;
    }
    QStringList phrases = import.TakeNewPhrases();
    if (!GridFits(DataGrid->ColumnCount(), 1 + dataRowsKept + qMax<qint64>(phrases.size(), fillsBlankRow ? 1 : 0))) {
        ShowWarningMessage(kTooMany.arg(maxDataRows));
        return;
    }
    if (!phrases.isEmpty()) {
        TUpdateLock lock(DataGrid);
        // The first may go into the blank row of the empty list; the rest
        // are appended in one go, from the same list without copying it.
        AppendEntry(QString(), phrases.first());
        phrases.removeFirst();
        DataGrid->AppendRowsWithColumn(1, phrases);
    }
    RecordWorkingDir(path);
}

void TDataForm::OpenWorkingMIClick()
{
    if (MainForm)
        MainForm->OpenWorkingDir();
}

void TDataForm::OpenInstallMIClick()
{
    ShellOpen(CurDir);
}
