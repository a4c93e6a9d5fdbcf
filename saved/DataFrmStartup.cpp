// The saved-searches window's start-up and showing, the list and its data
// file (the merge with another copy's writes, the keeping aside of a file
// that cannot be read), and the adding, picking and handing back of a phrase.
#include "saved/DataFrm.h"
#include "app/FormHelpers.h"
#include "app/header.h"
#include "main/MainFrm.h"
#include "main/SharedState.h"
#include "platform/CheckGroup.h"
#include "platform/Exception.h"
#include "platform/FileIO.h"
#include "platform/Grid.h"
#include "platform/Guard.h"
#include "platform/IniFile.h"
#include "platform/SearchEdit.h"
#include "saved/DataFrmShared.h"
#include "platform/GridData.h"

#include <QCursor>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QSet>

#include <vector>

using namespace DataFormShared;

namespace {

// An entry by its group and phrase, as the data file's merge compares them.
using TEntryKey = std::pair<QString, QString>;

QString TimeSuffix(const char *why)
{
    return QLatin1Char('.') + QLatin1String(why) + QLatin1Char('-')
        + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
}

// The name a data file that cannot be read is kept under, beside it: the
// time of the move, so that an earlier kept file keeps its name.
QString UnreadableSuffix()
{
    return TimeSuffix("unreadable");
}

// The name another copy's data file is kept under when its entries do not
// fit into this list.
QString OtherCopySuffix()
{
    return TimeSuffix("other-copy");
}

QString KeptText(const QString &what, const QString &kept)
{
    return QStringLiteral("%1 has been moved to \"%2\" and is kept there.").arg(what, kept);
}

} // namespace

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
    // it holds. The file is held before it is read: one that another copy
    // replaces meanwhile is then merely merged again before the next write.
    if (QFileInfo::exists(SearchesDataFile)) {
        HoldDataFile();
        try {
            DataGrid->LoadFromFile(SearchesDataFile);
            if (DataGrid->AllRowCount() == 0)
                DataGrid->SetRowCount(2);
        } catch (const std::exception &e) {
            SetDataGrid();
            Dialogs().MessageDlg(KeepUnreadableDataFile(e), TMsgDlgType::mtError, mbOK);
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
    if (DataGrid->AllRowCount() == 1 && DataGrid->RowCount() == 2 && DataGrid->Cells(1, 1).isEmpty()) {
        TUpdateLock lock(DataGrid);
        DataGrid->SetCells(0, 1, group);
        DataGrid->SetCells(1, 1, phrase);
        return;
    }
    DataGrid->AppendRow({group, phrase});
}

void TDataForm::SaveDataFile()
{
    if (m_unreadableDataFileInPlace) {
        // The file that could not be read at start is still in the way.
        if (FileStampOf(SearchesDataFile) == m_dataStamp) {
            QString kept;
            try {
                kept = MoveAside(SearchesDataFile, UnreadableSuffix());
            } catch (const std::exception &e) {
                throw EFileError(QStringLiteral("The data file \"%1\" could not be read at start and cannot be moved "
                                                "aside, so the list is not saved over it. %2")
                                     .arg(SearchesDataFile, ExceptionMessage(e)));
            }
            Dialogs().MessageDlg(KeptText(QStringLiteral("The data file that could not be read at start"), kept),
                                 TMsgDlgType::mtInformation, mbOK);
        }
        m_unreadableDataFileInPlace = false;
    }
    TakeInEntriesOnDisk();
    DataGrid->SaveToFile(SearchesDataFile, TGridRows::All);
    HoldDataFile();
}

void TDataForm::HoldDataFile()
{
    // A file that cannot be held (not there, or not to be opened) is only
    // stamped; a merge then has nothing to tell this window's deletions by.
    auto held = std::make_unique<QFile>();
    if (OpenRegularFileNoWait(*held, SearchesDataFile)) {
        m_dataStamp = FileStampOf(*held);
        m_dataHeld = std::move(held);
    } else {
        m_dataStamp = FileStampOf(SearchesDataFile);
        m_dataHeld.reset();
    }
}

QString TDataForm::KeepUnreadableDataFile(const std::exception &why)
{
    const QString text = ErrorBoxText(ExceptionMessage(why));
    // Only a file holds entries. A folder in its place cannot be written
    // over, and a named pipe or a device holds nothing to keep.
    if (!QFileInfo(SearchesDataFile).isFile())
        return text;
    // Replaced since it was read: another copy of the program wrote it, and
    // the next write takes that copy's entries in.
    if (FileStampOf(SearchesDataFile) != m_dataStamp)
        return text;
    try {
        const QString kept = MoveAside(SearchesDataFile, UnreadableSuffix());
        m_dataHeld.reset();
        m_dataStamp = TFileStamp();
        return text + QLatin1Char(' ') + KeptText(QStringLiteral("It"), kept);
    } catch (const std::exception &e) {
        m_unreadableDataFileInPlace = true;
        return text + QStringLiteral(" It could not be moved aside and is not written over. ")
            + ErrorBoxText(ExceptionMessage(e));
    }
}

void TDataForm::TakeInEntriesOnDisk()
{
    const TFileStamp onDisk = FileStampOf(SearchesDataFile);
    if (onDisk == m_dataStamp || !onDisk.Exists)
        return;
    // Another copy of the program has written the file since this window
    // last read or wrote it. An entry that this window neither holds nor
    // held then is one the other copy added; an entry that it held then and
    // holds no more is one this window deleted, and stays deleted. An entry
    // that the other copy deleted is written again from this list: a copy's
    // deletion is never taken over, since a copy that started with a list it
    // could not read would delete every entry.
    TGridData theirs;
    theirs.Clear();
    try {
        theirs.LoadFromFile(SearchesDataFile);
    } catch (const std::exception &e) {
        if (!QFileInfo(SearchesDataFile).isFile())
            return;
        QString kept;
        try {
            kept = MoveAside(SearchesDataFile, UnreadableSuffix());
        } catch (const std::exception &moveError) {
            throw EFileError(ErrorBoxText(ExceptionMessage(e))
                             + QStringLiteral(" It cannot be moved aside, so the list is not saved over it. ")
                             + ExceptionMessage(moveError));
        }
        Dialogs().MessageDlg(ErrorBoxText(ExceptionMessage(e)) + QLatin1Char(' ') + KeptText(QStringLiteral("It"), kept),
                             TMsgDlgType::mtError, mbOK);
        return;
    }
    // What the file held when this window last read or wrote it. Entries
    // are compared whole; the keys share their texts with the grids.
    QSet<TEntryKey> known;
    if (m_dataHeld && m_dataHeld->seek(0)) {
        TGridData before;
        before.Clear();
        if (before.LoadFromBytes(m_dataHeld->readAll()))
            for (int i = 0; i < before.AllRowCount(); ++i)
                known.insert(TEntryKey(before.AllCells(0, i), before.AllCells(1, i)));
    }
    QSet<TEntryKey> held;
    held.reserve(DataGrid->AllRowCount());
    for (int i = 0; i < DataGrid->AllRowCount(); ++i)
        held.insert(TEntryKey(DataGrid->AllCells(0, i), DataGrid->AllCells(1, i)));
    std::vector<TEntryKey> added;
    for (int i = 0; i < theirs.AllRowCount(); ++i) {
        TEntryKey entry(theirs.AllCells(0, i), theirs.AllCells(1, i));
        if (Trim(entry.second).isEmpty() || held.contains(entry) || known.contains(entry))
            continue;
        held.insert(entry);
        added.push_back(std::move(entry));
    }
    if (added.empty())
        return;
    const bool blankRow = DataGrid->AllRowCount() == 1 && DataGrid->RowCount() == 2 && DataGrid->Cells(1, 1).isEmpty();
    if (!GridFits(DataGrid->ColumnCount(), 1 + qint64(DataGrid->AllRowCount()) + qint64(added.size()) - (blankRow ? 1 : 0))) {
        // Both lists together are more than one data file can hold: the
        // other copy's file is kept as it is, beside, and this list is
        // written in its place.
        const QString kept = MoveAside(SearchesDataFile, OtherCopySuffix());
        Dialogs().MessageDlg(QStringLiteral("Another copy of Quellbrook saved %1 saved searches that do not fit into "
                                            "this list. ")
                                 .arg(added.size())
                             + KeptText(QStringLiteral("Its data file"), kept),
                             TMsgDlgType::mtWarning, mbOK);
        return;
    }
    TUpdateLock lock(DataGrid);
    for (const TEntryKey &entry : added)
        AppendEntry(entry.first, entry.second);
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

void TDataForm::OkBtnClick()
{
    const QString phrase = Trim(WordEdit->text());
    if (phrase.isEmpty()) {
        ShowWarningMessage(QStringLiteral("Enter a search phrase, or double-click one in the list"));
        return;
    }
    if (!m_cutPick.isEmpty() && WordEdit->text() == m_cutPick) {
        ShowWarningMessage(QStringLiteral("This saved search is longer than a search field can hold (%L1 characters). "
                                          "Pick or type a shorter one.")
                               .arg(kMaxFieldLength));
        return;
    }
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
