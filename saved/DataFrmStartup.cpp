// The saved-searches window's start-up and showing, the list and its data
// file (the merge with another copy's writes, the keeping aside of a file
// that cannot be read), and the adding, picking and handing back of a phrase.
#include "saved/DataFrm.h"
#include "app/FormHelpers.h"
#include "app/header.h"
#include "main/MainFrm.h"
#include "main/SharedState.h"
#include "platform/CheckGroup.h"
#include "platform/Grid.h"
#include "platform/Guard.h"
#include "platform/IniFile.h"
#include "platform/SearchEdit.h"
#include "saved/DataFrmShared.h"
#include "platform/GridData.h"

#include <QCursor>
#include <QFileInfo>
#include <QLabel>
#include <QSet>

#include <optional>
#include <vector>

using namespace DataFormShared;


// ---- Start-up and showing -------------------------------------------------------

void TDataForm::FormCreate()
{
    Constraints().MinWidth = 500;
    Constraints().MinHeight = 500;
    if (MainForm)
        SetStyleBook(MainForm->StyleBook());
    SetDataGrid();
    whichButton.clear();
    SearchLayout->hide();
    PlaceControls();
    TotalGroupsLabel->clear();
    TotalSavedLabel->clear();

    // Column choice of the search-in-results bar. A settings file that cannot
    // be read leaves the choice as without one; the window must still start.
    if (QFileInfo::exists(SoftIniFile)) {
        QString value;
        const bool failed = Guard([&] {
            value = IniReadString(SoftIniFile, QStringLiteral("SETTINGS"), QStringLiteral("DataColsCCBX"), QString());
        });
        if (!failed) {
            if (value.isEmpty())
                DataColsCCBX->CheckAll();
            else
                SetCheckmarksFromString(DataColsCCBX, value);
        }
    }

    // The data file, read once. A file the grid refuses is reported and the
    // window starts with the empty grid; the file is moved aside at once, so
    // that the next Add or Ok cannot write the list over entries that only
    // it holds. The file is stamped before it is read: one that another copy
    // replaces meanwhile is then merely merged again before the next write.
    // Only a data file that is not there at all is missing: one that cannot
    // be looked at (too many links, no permission, an I/O error) is refused
    // with the reason, and neither the default list nor a write replaces it.
    m_listFile.SetPath(SearchesDataFile);
    m_listFile.OnUnlocked = [](const QString &text) { ShowWarningMessage(text); };
    const TFileStamp onDisk = FileStampOf(SearchesDataFile);
    if (onDisk.Exists || onDisk.Error != 0) {
        m_listFile.Held();
        try {
            DataGrid->LoadFromFile(SearchesDataFile);
            if (DataGrid->AllRowCount() == 0)
                DataGrid->SetRowCount(2);
        } catch (const std::exception &e) {
            SetDataGrid();
            Dialogs().MessageDlg(m_listFile.KeepUnreadableAtStart(e), TMsgDlgType::mtError, mbOK);
        }
    } else {
        LoadDefaults();
        Guard([&] { SaveDataFile(); });
    }
}

void TDataForm::FormShow()
{
    CentreOverMainForm(*this);
}

void ShowSavedSearchesFor(const QString &which, const QString &fieldText)
{
    if (!DataForm)
        return;
    DataForm->WordEdit->setText(Trim(fieldText));
    whichButton = which;
    DataForm->ShowModal();
}

// ---- The grid model ---------------------------------------------------------------

void TDataForm::SetDataGrid()
{
    TUpdateLock lock(DataGrid);
    DataGrid->Clear();
    DataGrid->SetRowCount(2);
    DataGrid->SetColumnCount(2);
    DataGrid->SetCells(0, 0, kGroupTitle);
    DataGrid->SetCells(1, 0, kPhraseTitle);
    DataGrid->SetColumnWidth(0, 170);
    DataGrid->SetColumnWidth(1, 290);
}

void TDataForm::AppendEntry(const QString &group, const QString &phrase)
{
    AppendRowCells({group, phrase});
}

void TDataForm::AppendRowCells(const QStringList &cells)
{
    if (HoldsOnlyTheBlankRow(DataGrid->Data())) {
        TUpdateLock lock(DataGrid);
        for (int c = 0; c < cells.size() && c < DataGrid->ColumnCount(); ++c)
            DataGrid->SetCells(c, 1, cells.at(c));
        return;
    }
    DataGrid->AppendRow(cells);
}

void TDataForm::SaveDataFile()
{
    // The boxes wait until the write is over, so that no other copy waits
    // on the data folder's lock while one is open.
    if (m_listFile.Path() != SearchesDataFile)
        m_listFile.SetPath(SearchesDataFile);
    std::vector<TSaveNote> notes;
    auto showNotes = [&] {
        for (const TSaveNote &note : notes)
            Dialogs().MessageDlg(note.Text, note.Type, mbOK);
    };
    try {
        m_listFile.Save(
            DataGrid->Data(),
            [this](const TIncomingRows &in) {
                // A few rows are inserted one by one; the view's reset after
                // held-back updates would cost more on a long list.
                // Every cell of another copy's rows is kept: the grid takes
                // the file's columns when it has fewer.
                const bool wider = in.Columns > DataGrid->ColumnCount();
                std::optional<TUpdateLock> lock;
                if (in.Rows.size() > 64 || wider)
                    lock.emplace(DataGrid);
                if (wider)
                    DataGrid->SetColumnCount(in.Columns);
                // The first fills the empty list's row only when that row is
                // no entry (a group or another cell beside a blank phrase is
                // kept); every other row is appended.
                bool fill = HoldsOnlyARowOfBlanks(DataGrid->Data());
                for (const QStringList &row : in.Rows) {
                    if (fill)
                        AppendRowCells(row);
                    else
                        DataGrid->AppendRow(row);
                    fill = false;
                }
            },
            [this] { DataGrid->SaveToFile(m_listFile.Path(), TGridRows::All); }, notes);
    } catch (...) {
        showNotes();
        throw;
    }
    showNotes();
}

void TDataForm::LoadDefaults()
{
    if (!defaultSaved)
        return;
    // The entries to add are chosen first, so that a list without room for
    // them is left as it is.
    std::vector<TSavedEntry> entries;
    QSet<QString> chosen;
    for (const QString &text : *defaultSaved) {
        TSavedEntry e = SplitDefaultEntry(text);
        if (e.Phrase.isEmpty() || chosen.contains(e.Phrase) || !CheckNoDuplicateIndex(*DataGrid, e.Phrase, 1))
            continue;
        chosen.insert(e.Phrase);
        entries.push_back(std::move(e));
    }
    if (!RoomForEntries(*DataGrid, qint64(entries.size())))
        return;
    TUpdateLock lock(DataGrid);
    for (const TSavedEntry &e : entries)
        AppendEntry(e.Group, e.Phrase);
}

void TDataForm::LoadDefaultsMIClick()
{
    LoadDefaults();
}

// ---- Add, pick, choose, hand back -------------------------------------------------

void TDataForm::WordEditKeyUp(QObject *sender, quint16 &key, QChar &, Qt::KeyboardModifiers)
{
    if (key == 13)
        AddWordBtnClick(sender);
}

void TDataForm::AddWordBtnClick(QObject *)
{
    const QString phrase = Trim(WordEdit->text());
    if (phrase.isEmpty()) {
        ShowWarningMessage(QStringLiteral("Enter a search phrase"));
        return;
    }
    // The cut start of a picked phrase is no phrase the user typed.
    if (RefuseCutPick())
        return;
    const QString group = Trim(GroupEdit->text());
    if (!CheckNoDuplicate(*DataGrid, phrase, kPhraseTitle)) {
        ShowWarningMessage(QStringLiteral("That search phrase has already been saved"));
        return;
    }
    if (!RoomForEntries(*DataGrid, 1))
        return;
    AppendEntry(group, phrase);
    SaveDataFile();
}

void TDataForm::DataGridCellClick(int col, int row)
{
    Q_UNUSED(col);
    const QString group = Trim(DataGrid->Cells(0, row));
    const QString phrase = Trim(DataGrid->Cells(1, row));
    if (!group.isEmpty())
        GroupEdit->setText(group);
    if (!phrase.isEmpty())
        PutPickInWordEdit(phrase);
}

void TDataForm::DataGridDblClick()
{
    int col = -1;
    int row = -1;
    DataGrid->MouseToCell(QCursor::pos(), col, row);
    if (row <= 0)
        return;
    // As stored, unless the field would cut it: trimmed then, so that only
    // a phrase itself too long is cut.
    const QString stored = DataGrid->Cells(1, row);
    PutPickInWordEdit(stored.size() > kMaxFieldLength ? Trim(stored) : stored);
    OkBtnClick();
}

void TDataForm::PutPickInWordEdit(const QString &phrase)
{
    // The field cuts a phrase longer than it holds (one that came in from a
    // data file); what it kept is remembered, so that Ok refuses it.
    WordEdit->setText(phrase);
    m_cutPick = phrase.size() > kMaxFieldLength ? WordEdit->text() : QString();
}

bool TDataForm::RefuseCutPick()
{
    if (m_cutPick.isEmpty() || WordEdit->text() != m_cutPick)
        return false;
    ShowWarningMessage(QStringLiteral("This saved search is longer than a search field can hold (%L1 characters). "
                                      "Pick or type a shorter one.")
                           .arg(kMaxFieldLength));
    return true;
}

void TDataForm::OkBtnClick()
{
    const QString phrase = Trim(WordEdit->text());
    if (phrase.isEmpty()) {
        ShowWarningMessage(QStringLiteral("Enter a search phrase, or double-click one in the list"));
        return;
    }
    if (RefuseCutPick())
        return;
    SaveDataFile();
    if (MainForm) {
        TSearchEdit *field = whichButton == QLatin1String("SEARCH") ? MainForm->Search1Edit : MainForm->Search2Edit;
        field->SetText(phrase);
    }
    EndShowing(mrOk);
}

void TDataForm::CloseBtnClick()
{
    EndShowing(mrCancel);
}

void TDataForm::EndShowing(int result)
{
    if (IsModal())
        SetModalResult(result);
    else
        Close();
}
