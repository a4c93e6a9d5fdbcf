#include "saved/DataFrm.h"
#include "app/FormHelpers.h"
#include "app/Pictures.h"
#include "app/header.h"
#include "main/MainFrm.h"
#include "main/SharedState.h"
#include "platform/CheckGroup.h"
#include "platform/Exception.h"
#include "platform/FileIO.h"
#include "platform/Grid.h"
#include "platform/GridFile.h"
#include "platform/ImageList.h"
#include "platform/IniFile.h"
#include "platform/SearchEdit.h"
#include "platform/TextCodec.h"

#include <QCoreApplication>
#include <QCursor>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QMouseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressDialog>
#include <QPushButton>
#include <QSet>
#include <QStatusBar>
#include <QTableView>

#include <vector>

TDataForm *DataForm = nullptr;
QString whichButton;

namespace {

const QString kGroupTitle = QStringLiteral("Group");
const QString kPhraseTitle = QStringLiteral("Saved Searches");
const QString kSavedFilter = QStringLiteral("Quellbrook Saved Searches File (*.QBRS)|*.QBRS|All Files|*.*");
const QString kTextFilter = QStringLiteral("Text Files (*.txt)|*.TXT|All Files|*.*");
const QString kEmptyTable = QStringLiteral("The data table is empty");

// The window as designed: 500 x 500 client area.
constexpr int kDesignWidth = 500;
constexpr int kTopBarHeight = 51;
constexpr int kSearchBarHeight = 50;
constexpr int kBottomBarHeight = 38;
constexpr int kStatusBarHeight = 22;
constexpr int kSideMargin = 8;

// Holds back a grid's redrawing for the life of the object, also when the
// work in between fails.
class TUpdateLock {
public:
    explicit TUpdateLock(TGrid *grid) : m_grid(grid) { m_grid->BeginUpdate(); }
    ~TUpdateLock() { m_grid->EndUpdate(); }
    TUpdateLock(const TUpdateLock &) = delete;
    TUpdateLock &operator=(const TUpdateLock &) = delete;

private:
    TGrid *m_grid;
};

TSearchEdit *MakeEdit(QWidget *parent, const char *name, bool spellCheck)
{
    auto *e = Place(new TSearchEdit(parent), name);
    e->SetSpellCheck(spellCheck);
    return e;
}

QWidget *MakeBar(QWidget *parent, const char *name)
{
    return Place(new QWidget(parent), name);
}

// A control's place as designed and how it follows the window's width:
// anchored right it moves with the right edge, stretched it grows with it.
struct TDesignPlace {
    QWidget *Control;
    QRect Rect;
    enum { Left, Right, Stretch } Anchor;
};

const QString kNotText = QStringLiteral(
    "This file does not look like a text file: it holds control characters or NUL bytes. Nothing was imported.");
const QString kTooMany = QStringLiteral(
    "This file holds more new phrases than the list can take (at most %L1 saved searches). Nothing was imported.");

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

// An entry by its group and phrase, as the data file's merge compares them.
size_t EntryKey(const QString &group, const QString &phrase)
{
    return qHashMulti(0, group, phrase);
}

// The name a data file that cannot be read is kept under, beside it: the
// time of the move, so that an earlier kept file keeps its name.
QString UnreadableSuffix()
{
    return QStringLiteral(".unreadable-") + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
}

QString KeptText(const QString &what, const QString &kept)
{
    return QStringLiteral("%1 has been moved to \"%2\" and is kept there.").arg(what, kept);
}

// Whether `entries` more saved searches, appended to the grid by the append
// rule (the first may fill the blank row of the empty list), leave a list
// that the data file can hold and read back. Otherwise warns and the caller
// changes nothing.
bool RoomForEntries(const TGrid &grid, qint64 entries)
{
    const bool blankRow = grid.AllRowCount() == 1 && grid.RowCount() == 2 && grid.Cells(1, 1).isEmpty();
    const qint64 rows = 1 + grid.AllRowCount() + entries - (blankRow && entries > 0 ? 1 : 0);
    const qint64 cols = grid.ColumnCount();
    if (GridFits(cols, rows))
        return true;
    ShowWarningMessage(QStringLiteral("The list has no room for more saved searches: it holds at most %1")
                           .arg(kMaxGridCells / qMax<qint64>(1, cols) - 1));
    return false;
}

} // namespace

TDataForm::TDataForm() = default;

// ---- Layout ------------------------------------------------------------------

void TDataForm::CreateComponents()
{
    setObjectName(QStringLiteral("DataForm"));
    SetCaption(QStringLiteral("Saved Searches"));
    SetClientSize(kDesignWidth, 500);

    Layout1 = MakeBar(this, "Layout1");
    Label1 = MakeLabel(Layout1, "Label1", QStringLiteral("Group name (optional):"));
    GroupEdit = MakeEdit(Layout1, "GroupEdit", true);
    Label2 = MakeLabel(Layout1, "Label2", QStringLiteral("Search phrase:"));
    WordEdit = MakeEdit(Layout1, "WordEdit", true);
    AddWordBtn = MakeButton(Layout1, "AddWordBtn", QStringLiteral("Add"), true);

    Layout2 = MakeBar(this, "Layout2");
    DataGrid = Place(new TGrid(Layout2), "DataGrid");
    DataGrid->setContextMenuPolicy(Qt::CustomContextMenu);

    SearchLayout = MakeBar(this, "SearchLayout");
    Label30 = MakeLabel(SearchLayout, "Label30", QStringLiteral("Columns:"));
    DataColsCCBX = new TCheckGroupPicker(SearchLayout);
    DataColsCCBX->SetName(QStringLiteral("DataColsCCBX"));
    DataColsCCBX->AddItem(kGroupTitle);
    DataColsCCBX->AddItem(kPhraseTitle);
    DataColsCCBX->SetColumns(1);
    DataColsCCBX->SetDropDownSize(175, 60);
    Label3 = MakeLabel(SearchLayout, "Label3", QStringLiteral("Search in results:"));
    SearchEdit = MakeEdit(SearchLayout, "SearchEdit", false);
    SearchEdit->setClearButtonEnabled(true);

    Layout3 = MakeBar(this, "Layout3");
    FileBtn = MakeButton(Layout3, "FileBtn", QStringLiteral("File"), true);
    SearchBtn = MakeButton(Layout3, "SearchBtn", QStringLiteral("Search"), true);
    OkBtn = MakeButton(Layout3, "OkBtn", QStringLiteral("Ok"), false);
    CloseBtn = MakeButton(Layout3, "CloseBtn", QStringLiteral("Cancel"), false);

    StatusBar1 = Place(new QStatusBar(this), "StatusBar1");
    StatusBar1->setSizeGripEnabled(true);
    StatusBar1->setStyleSheet(QStringLiteral("QStatusBar#StatusBar1 { background: #5d5872; }"));
    TotalGroupsLabel = MakeLabel(StatusBar1, "TotalGroupsLabel", QString());
    TotalSavedLabel = MakeLabel(StatusBar1, "TotalSavedLabel", QString());
    for (QLabel *l : {TotalGroupsLabel, TotalSavedLabel})
        l->setStyleSheet(QStringLiteral("color: white; background: transparent;"));

    TempGrid = Place(new TGrid(this), "TempGrid");
    TempGrid->hide();

    // Replacing a file is confirmed by the save dialog.
    SaveDialog.OverwritePrompt = true;

    BuildMenus();
    PlaceControls();

    // Events.
    for (TSearchEdit *edit : {GroupEdit, WordEdit})
        On(edit, &TSearchEdit::KeyUp, this, [this, edit](quint16 key, QChar keyChar, Qt::KeyboardModifiers shift) {
            WordEditKeyUp(edit, key, keyChar, shift);
        });
    FileBtn->installEventFilter(this);
    On(AddWordBtn, &QPushButton::clicked, this, [this] { AddWordBtnClick(AddWordBtn); });
    On(OkBtn, &QPushButton::clicked, this, [this] { OkBtnClick(); });
    On(CloseBtn, &QPushButton::clicked, this, [this] { CloseBtnClick(); });
    On(SearchBtn, &QPushButton::clicked, this, [this] { SearchBtnClick(); });
    On(DataGrid, &TGrid::CellClick, this, [this](int col, int row) { DataGridCellClick(col, row); });
    On(DataGrid, &TGrid::DblClick, this, [this] { DataGridDblClick(); });
    QObject::connect(DataGrid, &QWidget::customContextMenuRequested, this,
                     [this](const QPoint &pos) { DataGridPopup->popup(DataGrid->mapToGlobal(pos)); });
    On(SearchEdit, &QLineEdit::textChanged, this, [this] { SearchEditChangeTracking(); });
    On(DataColsCCBX, &TCheckGroupPicker::OnCheckGroupSelected, this,
       [this](TCheckGroupPicker *sender, int index) { DataColsCCBXCheckGroupSelected(sender, index); });
    DataGrid->SetOnGetCellData([this](TGrid *sender, int col, int row, QString &text) {
        DataGridGetCellData(sender, col, row, text);
    });
    DataGrid->SetOnGetCellLayout([this](TGrid *sender, int col, int row, TCellLayout &layout) {
        DataGridGetCellLayout(sender, col, row, layout);
    });
    // The totals are counted once per change of the list or the filter, and
    // read from there by every drawn cell.
    QAbstractItemModel *model = DataGrid->Model();
    auto dirty = [this] { m_totalsDirty = true; };
    QObject::connect(model, &QAbstractItemModel::modelReset, this, dirty);
    QObject::connect(model, &QAbstractItemModel::rowsInserted, this, dirty);
    QObject::connect(model, &QAbstractItemModel::rowsRemoved, this, dirty);
    QObject::connect(model, &QAbstractItemModel::dataChanged, this, dirty);
    QObject::connect(model, &QAbstractItemModel::layoutChanged, this, dirty);
}

void TDataForm::BuildMenus()
{
    // The pictures are those of the main window's small picture list.
    auto item = [this](QMenu *menu, QAction *&action, const QString &name, const QString &text, int picture,
                       void (TDataForm::*handler)()) {
        action = menu->addAction(MainForm && MainForm->SmallImageList ? MainForm->SmallImageList->Icon(picture) : QIcon(),
                                 text);
        action->setObjectName(name);
        On(action, &QAction::triggered, this, [this, handler] { (this->*handler)(); });
    };
    auto separator = [](QMenu *menu, QAction *&action, const QString &name) {
        action = menu->addSeparator();
        action->setObjectName(name);
    };

    DataGridPopup = new QMenu(this);
    DataGridPopup->setObjectName(QStringLiteral("DataGridPopup"));
    item(DataGridPopup, CopySelectedMI, QStringLiteral("CopySelectedMI"), QStringLiteral("Copy selected"), spCopy,
         &TDataForm::CopySelectedMIClick);
    item(DataGridPopup, CopyAllMI, QStringLiteral("CopyAllMI"), QStringLiteral("Copy all"), spCopy,
         &TDataForm::CopyAllMIClick);
    separator(DataGridPopup, MenuItem8, QStringLiteral("MenuItem8"));
    item(DataGridPopup, WordDeleteSelectedMI, QStringLiteral("WordDeleteSelectedMI"),
         QStringLiteral("Delete selected row(s)"), spDelete, &TDataForm::WordDeleteSelectedMIClick);
    item(DataGridPopup, ClearAllMI, QStringLiteral("ClearAllMI"), QStringLiteral("Clear all"), spClear,
         &TDataForm::ClearAllMIClick);

    FilePopup = new QMenu(this);
    FilePopup->setObjectName(QStringLiteral("FilePopup"));
    item(FilePopup, SaveToDataFileMI, QStringLiteral("SaveToDataFileMI"), QStringLiteral("Save to data file"), spSave,
         &TDataForm::SaveToDataFileMIClick);
    item(FilePopup, LoadFromDataFileMI, QStringLiteral("LoadFromDataFileMI"), QStringLiteral("Load from data file"),
         spFolder, &TDataForm::LoadFromDataFileMIClick);
    separator(FilePopup, MenuItem4, QStringLiteral("MenuItem4"));
    item(FilePopup, SaveToTextFileMI, QStringLiteral("SaveToTextFileMI"), QStringLiteral("Save to txt file"), spSave,
         &TDataForm::SaveToTextFileMIClick);
    item(FilePopup, LoadFromTextFileMI, QStringLiteral("LoadFromTextFileMI"), QStringLiteral("Import from txt file"),
         spFolder, &TDataForm::LoadFromTextFileMIClick);
    separator(FilePopup, MenuItem5, QStringLiteral("MenuItem5"));
    item(FilePopup, LoadDefaultsMI, QStringLiteral("LoadDefaultsMI"), QStringLiteral("Load defaults"), spDefaults,
         &TDataForm::LoadDefaultsMIClick);
    separator(FilePopup, MenuItem3, QStringLiteral("MenuItem3"));
    item(FilePopup, OpenWorkingMI, QStringLiteral("OpenWorkingMI"), QStringLiteral("Open last working folder"), spFolder,
         &TDataForm::OpenWorkingMIClick);
    item(FilePopup, OpenInstallMI, QStringLiteral("OpenInstallMI"), QStringLiteral("Open install folder"), spFolder,
         &TDataForm::OpenInstallMIClick);
    separator(FilePopup, MenuItem6, QStringLiteral("MenuItem6"));
    item(FilePopup, ClearAll2MI, QStringLiteral("ClearAll2MI"), QStringLiteral("Clear all"), spClear,
         &TDataForm::ClearAllMIClick);
}

void TDataForm::PlaceControls()
{
    if (!Layout1)
        return;
    const int w = width();
    const int h = height();
    const int dw = w - kDesignWidth;
    const bool searchBar = !SearchLayout->isHidden();

    const int statusTop = h - kStatusBarHeight;
    const int bottomTop = statusTop - kBottomBarHeight;
    const int searchTop = bottomTop - kSearchBarHeight;
    const int listBottom = searchBar ? searchTop : bottomTop;

    Layout1->setGeometry(0, 0, w, kTopBarHeight);
    Layout2->setGeometry(kSideMargin, kTopBarHeight, qMax(0, w - 2 * kSideMargin),
                         qMax(0, listBottom - kTopBarHeight));
    DataGrid->setGeometry(0, 0, Layout2->width(), Layout2->height());
    SearchLayout->setGeometry(0, searchTop, w, kSearchBarHeight);
    Layout3->setGeometry(0, bottomTop, w, kBottomBarHeight);
    StatusBar1->setGeometry(0, statusTop, w, kStatusBarHeight);

    const TDesignPlace places[] = {
        {Label1, {14, 1, 145, 17}, TDesignPlace::Left},
        {GroupEdit, {8, 19, 177, 25}, TDesignPlace::Left},
        {Label2, {200, 1, 145, 17}, TDesignPlace::Left},
        {WordEdit, {189, 19, 227, 25}, TDesignPlace::Stretch},
        {AddWordBtn, {421, 20, 70, 22}, TDesignPlace::Right},
        {Label30, {8, 3, 145, 17}, TDesignPlace::Left},
        {DataColsCCBX, {8, 21, 137, 22}, TDesignPlace::Left},
        {Label3, {157, 2, 145, 17}, TDesignPlace::Left},
        {SearchEdit, {152, 19, 341, 25}, TDesignPlace::Stretch},
        {FileBtn, {9, 11, 70, 22}, TDesignPlace::Left},
        {SearchBtn, {82, 11, 70, 22}, TDesignPlace::Left},
        {OkBtn, {349, 11, 70, 22}, TDesignPlace::Right},
        {CloseBtn, {422, 11, 70, 22}, TDesignPlace::Right},
        {TotalGroupsLabel, {12, 3, 131, 17}, TDesignPlace::Left},
        {TotalSavedLabel, {157, 3, 179, 17}, TDesignPlace::Left},
    };
    for (const TDesignPlace &p : places) {
        QRect r = p.Rect;
        if (p.Anchor == TDesignPlace::Right)
            r.translate(dw, 0);
        else if (p.Anchor == TDesignPlace::Stretch)
            r.setWidth(qMax(0, r.width() + dw));
        p.Control->setGeometry(r);
    }
}

void TDataForm::resizeEvent(QResizeEvent *event)
{
    TConstrainedForm::resizeEvent(event);
    PlaceControls();
}

bool TDataForm::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == FileBtn && event->type() == QEvent::MouseButtonRelease) {
        auto *me = static_cast<QMouseEvent *>(event);
        if (FileBtn->rect().contains(me->position().toPoint()))
            Guard([&] { FileBtnMouseUp(); });
    }
    return TConstrainedForm::eventFilter(watched, event);
}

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
    TGrid theirs;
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
    // What the file held when this window last read or wrote it.
    QSet<size_t> known;
    if (m_dataHeld && m_dataHeld->seek(0)) {
        TGrid before;
        before.Clear();
        if (before.LoadFromBytes(m_dataHeld->readAll()))
            for (int i = 0; i < before.AllRowCount(); ++i)
                known.insert(EntryKey(before.AllCells(0, i), before.AllCells(1, i)));
    }
    QSet<size_t> held;
    held.reserve(DataGrid->AllRowCount());
    for (int i = 0; i < DataGrid->AllRowCount(); ++i)
        held.insert(EntryKey(DataGrid->AllCells(0, i), DataGrid->AllCells(1, i)));
    TUpdateLock lock(DataGrid);
    for (int i = 0; i < theirs.AllRowCount(); ++i) {
        const QString group = theirs.AllCells(0, i);
        const QString phrase = theirs.AllCells(1, i);
        if (Trim(phrase).isEmpty())
            continue;
        const size_t key = EntryKey(group, phrase);
        if (held.contains(key) || known.contains(key))
            continue;
        AppendEntry(group, phrase);
        held.insert(key);
    }
}

bool TDataForm::ListIsEmpty() const
{
    return DataGrid->RowCount() == 2 && Trim(DataGrid->Cells(1, 1)).isEmpty();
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
        WordEdit->setText(phrase);
}

void TDataForm::DataGridDblClick()
{
    int col = -1;
    int row = -1;
    DataGrid->MouseToCell(QCursor::pos(), col, row);
    if (row <= 0)
        return;
    WordEdit->setText(DataGrid->Cells(1, row));
    OkBtnClick();
}

void TDataForm::OkBtnClick()
{
    const QString phrase = Trim(WordEdit->text());
    if (phrase.isEmpty()) {
        ShowWarningMessage(QStringLiteral("Enter a search phrase, or double-click one in the list"));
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

void TDataForm::FileBtnMouseUp()
{
    FilePopup->popup(FileBtn->mapToGlobal(QPoint(0, FileBtn->height())));
}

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

void TDataForm::WordDeleteSelectedMIClick()
{
    if (DataGrid->RowCount() == 2) {
        DataGrid->DeleteRow(1);
        if (DataGrid->AllRowCount() == 0)
            SetDataGrid();
        return;
    }
    const TGridRect sel = DataGrid->Selection();
    if (sel.IsEmpty())
        return;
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
    if (ConfirmMessage(QStringLiteral("Clear and delete all saved searches, this cannot be undone?")))
        SetDataGrid();
}

// ---- Saved-searches files ----------------------------------------------------------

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
    QSet<QString> saved;
    saved.reserve(DataGrid->RowCount() - 1);
    for (int row = 1; row < DataGrid->RowCount(); ++row)
        saved.insert(DataGrid->Cells(1, row));
    const bool fillsBlankRow =
        DataGrid->AllRowCount() == 1 && DataGrid->RowCount() == 2 && DataGrid->Cells(1, 1).isEmpty();
    const qint64 dataRowsKept = DataGrid->AllRowCount() - (fillsBlankRow ? 1 : 0);
    const qint64 maxDataRows = kMaxGridCells / qMax(1, DataGrid->ColumnCount()) - 1;

    TTextImport import(&file);
    import.IsSaved = [&saved](const QString &phrase) { return saved.contains(phrase); };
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
    default:
        break;
    }
    saved.clear();
    const QStringList phrases = import.TakeNewPhrases();
    if (!GridFits(DataGrid->ColumnCount(), 1 + dataRowsKept + qMax<qint64>(phrases.size(), fillsBlankRow ? 1 : 0))) {
        ShowWarningMessage(kTooMany.arg(maxDataRows));
        return;
    }
    if (!phrases.isEmpty()) {
        TUpdateLock lock(DataGrid);
        // The first may go into the blank row of the empty list; the rest
        // are appended in one go.
        AppendEntry(QString(), phrases.first());
        DataGrid->AppendRowsWithColumn(1, phrases.sliced(1));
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

// ---- Search in results and totals ----------------------------------------------------

void TDataForm::SearchBtnClick()
{
    SearchLayout->setHidden(!SearchLayout->isHidden());
    PlaceControls();
}

void TDataForm::SearchEditChangeTracking()
{
    TUpdateLock lock(DataGrid);
    DataGrid->UnHideRowsAll();
    DataGrid->ClearFilter();
    const QString text = SearchEdit->text();
    if (TrimmedView(text).isEmpty()) {
        ClearFilters();
        return;
    }
    bool first = true;
    for (int i = 0; i < DataColsCCBX->ItemCount(); ++i) {
        if (!DataColsCCBX->GetChecked(i))
            continue;
        TFilterData f;
        f.Column = GetColIndex(*DataGrid, DataColsCCBX->ItemText(i));
        f.Condition = text;
        f.CaseSensitive = false;
        f.Data = fcStripHTML;
        f.Operation = first ? foNONE : foOR;
        DataGrid->AddFilter(f);
        first = false;
    }
    DataGrid->ApplyFilter();
}

void TDataForm::ClearFilters()
{
    {
        TUpdateLock lock(DataGrid);
        DataGrid->UnHideRowsAll();
        DataGrid->RemoveFilter();
        DataGrid->ClearFilter();
    }
    TUpdateLock lock(DataGrid);
    RemoveBlankPhraseRows();
    if (DataGrid->RowCount() == 1)
        SetDataGrid();
    SearchEdit->setText(QString());
}

void TDataForm::RemoveBlankPhraseRows()
{
    // Every row is shown here. The rows that keep a phrase are gathered and
    // put back in one pass, so that many blank rows cost no more than a few.
    const int rows = DataGrid->RowCount();
    const int cols = DataGrid->ColumnCount();
    QList<int> keep;
    keep.reserve(rows);
    for (int row = 1; row < rows; ++row)
        if (!TrimmedView(DataGrid->Cells(1, row)).isEmpty())
            keep << row;
    if (keep.size() == rows - 1)
        return;
    QStringList cells;
    cells.reserve(keep.size() * cols);
    for (int row : keep)
        for (int col = 0; col < cols; ++col)
            cells << DataGrid->Cells(col, row);
    DataGrid->SetRowCount(1);
    DataGrid->SetRowCount(1 + int(keep.size()));
    for (int i = 0; i < keep.size(); ++i)
        for (int col = 0; col < cols; ++col)
            DataGrid->SetCells(col, i + 1, cells.at(i * cols + col));
}

void TDataForm::DataColsCCBXCheckGroupSelected(TCheckGroupPicker *, int)
{
    SaveCheckmarksToINI(DataColsCCBX, SoftIniFile);
    if (!TrimmedView(SearchEdit->text()).isEmpty())
        SearchEditChangeTracking();
}

void TDataForm::DataGridGetCellLayout(TGrid *sender, int col, int, TCellLayout &layout)
{
    if (sender->FilterCount() > 0 && sender->HasFilter(col))
        layout.Fill = QColor::fromRgba(myLightGreen);
}

void TDataForm::DataGridGetCellData(TGrid *, int, int, QString &)
{
    Totals();
}

TSavedTotals TDataForm::Totals()
{
    if (m_totalsDirty) {
        m_totals = CountSavedTotals(DataGrid->RowCount(),
                                    [this](int col, int row) { return DataGrid->Cells(col, row); });
        m_totalsDirty = false;
        TotalSavedLabel->setText(TotalSavedText(m_totals));
        TotalGroupsLabel->setText(TotalGroupsText(m_totals));
    }
    return m_totals;
}
