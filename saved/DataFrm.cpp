// The saved-searches window's components, menus and their places. Start-up
// and the hand-back are in saved/DataFrmStartup.cpp, the copy, delete and
// file commands in saved/DataFrmFiles.cpp, the search in results and the
// totals in saved/DataFrmFilter.cpp.
#include "saved/DataFrm.h"
#include "app/FormHelpers.h"
#include "app/Pictures.h"
#include "main/MainFrm.h"
#include "platform/CheckGroup.h"
#include "platform/Grid.h"
#include "platform/Guard.h"
#include "platform/ImageList.h"
#include "platform/SearchEdit.h"
#include "saved/DataFrmShared.h"

#include <QAbstractItemModel>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QStatusBar>

using namespace DataFormShared;

// Global handle to the window, null until assigned.
TDataForm *DataForm = nullptr;
QString whichButton;

namespace {

// The window as designed: 500 x 500 client area.
constexpr int kDesignWidth = 500;
// Heights of the horizontal bands. PlaceControls puts the top bar at the top edge, stacks the
// status bar, the button bar and the search bar up from the bottom, and gives the list whatever
// lies between.
constexpr int kTopBarHeight = 51;
constexpr int kSearchBarHeight = 50;
constexpr int kBottomBarHeight = 38;
constexpr int kStatusBarHeight = 22;
// Margin left and right of the list.
constexpr int kSideMargin = 8;

// Spell checking is on for the group and phrase edits and off for the search-in-results edit.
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
    // Rect is in the coordinates of the control's bar at the 500-wide design; Anchor chooses
    // whether the change in width moves the control, stretches it, or leaves it alone.
    enum { Left, Right, Stretch } Anchor;
};

} // namespace

// The constructor builds nothing; the components come from CreateComponents.
TDataForm::TDataForm() = default;

TDataForm::~TDataForm()
{
    // A window still shown is closed by QWidget's destructor, after this
    // one: its grid may then ask for cell texts and layouts once more,
    // which must not reach a window that is gone.
    if (DataGrid) {
        // Both callbacks capture this, so they are cleared before the grid outlives the rest of
        // the window.
        DataGrid->SetOnGetCellData(nullptr);
        DataGrid->SetOnGetCellLayout(nullptr);
    }
}

// ---- Layout ------------------------------------------------------------------

void TDataForm::CreateComponents()
{
    setObjectName(QStringLiteral("DataForm"));
    SetCaption(QStringLiteral("Saved Searches"));
    // The client width matches kDesignWidth, so the first layout places every control exactly as
    // designed.
    SetClientSize(kDesignWidth, 500);

    Layout1 = MakeBar(this, "Layout1");
    Label1 = MakeLabel(Layout1, "Label1", QStringLiteral("Group name (optional):"));
    GroupEdit = MakeEdit(Layout1, "GroupEdit", true);
    Label2 = MakeLabel(Layout1, "Label2", QStringLiteral("Search phrase:"));
    WordEdit = MakeEdit(Layout1, "WordEdit", true);
    AddWordBtn = MakeButton(Layout1, "AddWordBtn", QStringLiteral("Add"), true);

    Layout2 = MakeBar(this, "Layout2");
    DataGrid = Place(new TGrid(Layout2), "DataGrid");
    // With a custom policy the grid emits customContextMenuRequested, which opens DataGridPopup at
    // the click.
    DataGrid->setContextMenuPolicy(Qt::CustomContextMenu);

    SearchLayout = MakeBar(this, "SearchLayout");
    Label30 = MakeLabel(SearchLayout, "Label30", QStringLiteral("Columns:"));
    // The column picker offers the group and phrase titles in one column, in a 175 by 60
    // drop-down.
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
    // The object-name selector keeps the dark background on the status bar itself; the two total
    // labels get their own white-on-transparent style.
    StatusBar1->setStyleSheet(QStringLiteral("QStatusBar#StatusBar1 { background: #5d5872; }"));
    TotalGroupsLabel = MakeLabel(StatusBar1, "TotalGroupsLabel", QString());
    TotalSavedLabel = MakeLabel(StatusBar1, "TotalSavedLabel", QString());
    for (QLabel *l : {TotalGroupsLabel, TotalSavedLabel})
        l->setStyleSheet(QStringLiteral("color: white; background: transparent;"));

    // Made hidden, so it never shows among the placed controls.
    TempGrid = Place(new TGrid(this), "TempGrid");
    TempGrid->hide();

    // Replacing a file is confirmed by the save dialog.
    SaveDialog.OverwritePrompt = true;

    // Both run after every control exists: PlaceControls sets the geometry of each control, and
    // the context-menu connection below opens the menu that BuildMenus makes.
    BuildMenus();
    PlaceControls();

    // Events.
    for (TSearchEdit *edit : {GroupEdit, WordEdit})
        On(edit, &TSearchEdit::KeyUp, this, [this, edit](quint16 key, QChar keyChar, Qt::KeyboardModifiers shift) {
            // The group and phrase edits share one key-up handler, which is told which edit sent
            // the key.
            WordEditKeyUp(edit, key, keyChar, shift);
        });
    // FileBtn opens its menu through the event filter on mouse release, not through clicked.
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
    // Marks the totals stale; these five model signals cover a reset, rows added or removed,
    // edited data and reordering.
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
        // Without the main window or its small picture list, the items get no icon.
        action = menu->addAction(MainForm && MainForm->SmallImageList ? MainForm->SmallImageList->Icon(picture) : QIcon(),
                                 text);
        action->setObjectName(name);
        // The item calls the given member handler on this form when triggered.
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
    // Clear all appears in both menus, and both items call ClearAllMIClick.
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
    // A resize can arrive before CreateComponents has made the bars; a null Layout1 means there is
    // nothing to place yet.
    if (!Layout1)
        return;
    const int w = width();
    const int h = height();
    // How much wider the window is than designed; negative when narrower. Width 620 gives dw =
    // 120, so AddWordBtn moves to x 541 and WordEdit grows to 347.
    const int dw = w - kDesignWidth;
    // isHidden reads the bar's own hidden flag, which holds even before the window itself is
    // shown.
    const bool searchBar = !SearchLayout->isHidden();

    const int statusTop = h - kStatusBarHeight;
    const int bottomTop = statusTop - kBottomBarHeight;
    const int searchTop = bottomTop - kSearchBarHeight;
    // With the search bar hidden, the list reaches down to the button bar; the hidden bar is still
    // placed at searchTop.
    const int listBottom = searchBar ? searchTop : bottomTop;

    Layout1->setGeometry(0, 0, w, kTopBarHeight);
    // The bands take 51 + 50 + 38 + 22 = 161 pixels; in a shorter window qMax keeps the list's
    // size from going negative.
    Layout2->setGeometry(kSideMargin, kTopBarHeight, qMax(0, w - 2 * kSideMargin),
                         qMax(0, listBottom - kTopBarHeight));
    // The grid fills its bar completely.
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
    // Controls are placed again after the base class has handled the resize, which can include
    // pulling the frame back inside its limits.
    PlaceControls();
}

bool TDataForm::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == FileBtn && event->type() == QEvent::MouseButtonRelease) {
        auto *me = static_cast<QMouseEvent *>(event);
        // A release counts only inside the button, so pressing and then dragging off it opens no
        // menu.
        if (FileBtn->rect().contains(me->position().toPoint()))
            Guard([&] { FileBtnMouseUp(); });
    }
    // The event is always passed on, so the button still handles the release itself.
    return TConstrainedForm::eventFilter(watched, event);
}

void TDataForm::FileBtnMouseUp()
{
    // The menu opens at the button's bottom-left corner.
    FilePopup->popup(FileBtn->mapToGlobal(QPoint(0, FileBtn->height())));
}
