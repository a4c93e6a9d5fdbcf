#pragma once
// The saved-searches window: a two-column list of saved search phrases with
// optional group names, its data file, its File and grid menus, the
// search-in-results bar with the status totals, and the hand-back of one
// phrase to the main window's phrase field or site field.
//
// Its parts: the layout in saved/DataFrm.cpp, start-up and hand-back in
// saved/DataFrmStartup.cpp, the file commands in saved/DataFrmFiles.cpp, the
// filter and totals in saved/DataFrmFilter.cpp.
#include "platform/Dialogs.h"
#include "platform/FileIO.h"
#include "saved/ConstrainedForm.h"
#include "saved/SavedListFile.h"
#include "saved/SavedSearchCommands.h"

class QAction;
class QLabel;
class QMenu;
class QPushButton;
class QStatusBar;
class TCheckGroupPicker;
class TGrid;
class TSearchEdit;
struct TCellLayout;

class TDataForm : public TConstrainedForm {
    Q_OBJECT
public:
    TDataForm();
    ~TDataForm() override;

    void CreateComponents() override;
    void FormCreate() override;
    void FormShow() override;

    // ---- Components -----------------------------------------------------
    // Top bar: group field, phrase field and "Add".
    QWidget *Layout1 = nullptr;
    QLabel *Label1 = nullptr;
    TSearchEdit *GroupEdit = nullptr;
    QLabel *Label2 = nullptr;
    TSearchEdit *WordEdit = nullptr;
    QPushButton *AddWordBtn = nullptr;
    // The list.
    QWidget *Layout2 = nullptr;
    TGrid *DataGrid = nullptr;
    // Search-in-results bar, hidden at start.
    QWidget *SearchLayout = nullptr;
    QLabel *Label30 = nullptr;
    TCheckGroupPicker *DataColsCCBX = nullptr;
    QLabel *Label3 = nullptr;
    TSearchEdit *SearchEdit = nullptr;
    // Bottom bar.
    QWidget *Layout3 = nullptr;
    QPushButton *FileBtn = nullptr;
    QPushButton *SearchBtn = nullptr;
    QPushButton *OkBtn = nullptr;
    QPushButton *CloseBtn = nullptr;
    // Status bar with the totals.
    QStatusBar *StatusBar1 = nullptr;
    QLabel *TotalGroupsLabel = nullptr;
    QLabel *TotalSavedLabel = nullptr;
    // Never shown: the scratch grid that saved-searches files are read into.
    TGrid *TempGrid = nullptr;
    // File dialogs, set up by each command before it shows them.
    TFileDialogOptions SaveDialog;
    TFileDialogOptions OpenDialog;

    // Grid context menu.
    QMenu *DataGridPopup = nullptr;
    QAction *CopySelectedMI = nullptr;
    QAction *CopyAllMI = nullptr;
    QAction *MenuItem8 = nullptr;
    QAction *WordDeleteSelectedMI = nullptr;
    QAction *ClearAllMI = nullptr;
    // File menu.
    QMenu *FilePopup = nullptr;
    QAction *SaveToDataFileMI = nullptr;
    QAction *LoadFromDataFileMI = nullptr;
    QAction *MenuItem4 = nullptr;
    QAction *SaveToTextFileMI = nullptr;
    QAction *LoadFromTextFileMI = nullptr;
    QAction *MenuItem5 = nullptr;
    QAction *LoadDefaultsMI = nullptr;
    QAction *MenuItem3 = nullptr;
    QAction *OpenWorkingMI = nullptr;
    QAction *OpenInstallMI = nullptr;
    QAction *MenuItem6 = nullptr;
    QAction *ClearAll2MI = nullptr;

    // ---- The list, opening and hand-back (saved/DataFrmStartup.cpp) ------
    // Resets the grid to the empty grid: the header row and one blank row.
    void SetDataGrid();
    // Merges the default list into the grid (nothing written).
    void LoadDefaults();
    void LoadDefaultsMIClick();
    void OkBtnClick();
    void CloseBtnClick();
    // Key release in the group or phrase field; Return (13) adds the entry.
    void WordEditKeyUp(QObject *sender, quint16 &key, QChar &keyChar, Qt::KeyboardModifiers shift);
    void AddWordBtnClick(QObject *sender = nullptr);
    void DataGridCellClick(int col, int row);
    // The cell under the mouse pointer: on a data row its phrase is chosen.
    void DataGridDblClick();
    // Opens the File menu below the File button (with the layout).
    void FileBtnMouseUp();

    // ---- Copy, delete and clear (saved/DataFrmFiles.cpp) ------------------
    void CopySelectedMIClick();
    void CopyAllMIClick();
    void WordDeleteSelectedMIClick();
    void ClearAllMIClick();

    // ---- Saved-searches files (saved/DataFrmFiles.cpp) --------------------
    void SaveToDataFileMIClick();
    void LoadFromDataFileMIClick();

    // ---- Text files and folders (saved/DataFrmFiles.cpp) ------------------
    void SaveToTextFileMIClick();
    void LoadFromTextFileMIClick();
    void OpenWorkingMIClick();
    void OpenInstallMIClick();

    // ---- Search in results and totals (saved/DataFrmFilter.cpp) -----------
    void SearchBtnClick();
    void SearchEditChangeTracking();
    void ClearFilters();
    void DataColsCCBXCheckGroupSelected(TCheckGroupPicker *sender, int index);
    void DataGridGetCellLayout(TGrid *sender, int col, int row, TCellLayout &layout);
    void DataGridGetCellData(TGrid *sender, int col, int row, QString &text);

    // ---- Shared pieces -----------------------------------------------------
    // Appends an entry by the append rule: into the single blank row of the
    // empty grid, else as a new last row (after hidden rows, shown).
    void AppendEntry(const QString &group, const QString &phrase);
    // Appends a row with these cells by the same rule, as many as the grid
    // has columns for.
    void AppendRowCells(const QStringList &cells);
    // Writes the data file with every saved search, hidden ones included,
    // beside other copies of the program (see saved/SavedListFile.h): the
    // entries that the file on disk holds and this list lacks, other than
    // those this window removed, are appended first, so that the write
    // loses none of them. A data file that cannot be read is kept aside
    // before it is replaced, never written over.
    void SaveDataFile();
    // The totals as the status bar shows them: recounted, and the two
    // labels set, only when the list or the filter has changed since the
    // last count.
    TSavedTotals Totals();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void BuildMenus();
    void PlaceControls();
    bool ListIsEmpty() const;
    // The export's path: warns and gives up on an empty list, shows the
    // save dialog with the filter and the proposed name, forces the
    // extension and asks before replacing a file that only the forced name
    // hits. Empty when there is nothing to do.
    QString AskSavePath(const QString &filter, const QString &proposed, const QString &ext);
    // The picked file of an import, empty when cancelled or when its
    // extension is refused (with the check's own warning).
    QString AskOpenPath(const QString &filter, const QString &ext);
    // Sets WorkingDir to the file's folder and records it in the settings.
    void RecordWorkingDir(const QString &filePath);
    void RemoveBlankPhraseRows();
    // A picked phrase into the phrase field.
    // Whether the phrase field holds just the cut start of a picked phrase
    // too long for it; warns then.
    bool RefuseCutPick();
    void PutPickInWordEdit(const QString &phrase);
    void EndShowing(int result);
    // Tells the data file's hold of the entries of shown rows first to last
    // (or of every row) before the list drops them.
    void NoteRemovedRows(int first, int last);
    void NoteAllRowsRemoved();

    TSavedTotals m_totals;
    bool m_totalsDirty = true;
    TSavedListFile m_listFile;
    // What the phrase field kept of the last picked phrase when it was too
    // long for the field; empty otherwise. Ok hands no phrase back while
    // the field holds just that.
    QString m_cutPick;
};

extern TDataForm *DataForm;
// The main-window field that receives the chosen phrase: "SEARCH" (phrase
// field) or "SITE" (site field); empty until a list button first sets it.
extern QString whichButton;

// What the main window's two list buttons do: the field's trimmed text goes
// into the window's phrase field, whichButton is set ("SEARCH" for the
// phrase field's button, "SITE" for the site field's), and the window is
// shown modally; the result is ignored.
void ShowSavedSearchesFor(const QString &which, const QString &fieldText);
