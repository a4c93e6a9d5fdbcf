// The saved-searches window's search in results, with its column choice,
// and the totals of the status bar.
#include "saved/DataFrm.h"
#include "app/header.h"
#include "main/SharedState.h"
#include "platform/CheckGroup.h"
#include "platform/Grid.h"
#include "platform/SearchEdit.h"
#include "saved/DataFrmShared.h"

#include <QColor>
#include <QLabel>

using namespace DataFormShared;

// ---- Search in results and totals ----------------------------------------------------

void TDataForm::SearchBtnClick()
{
    // Showing or hiding the bar changes the room left for the grid, so the controls are placed
    // again.
    SearchLayout->setHidden(!SearchLayout->isHidden());
    PlaceControls();
}

void TDataForm::SearchEditChangeTracking()
{
    TUpdateLock lock(DataGrid);
    DataGrid->UnHideRowsAll();
    DataGrid->ClearFilter();
    const QString text = SearchEdit->text();
    // Text of only blanks counts as no search: the filters are dropped and the field is emptied.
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
        // The first checked column's filter has no operation and each later one is ORed, so a row
        // stays shown when any checked column holds the text, case ignored and HTML stripped.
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
    // Runs after the first block, because RemoveBlankPhraseRows needs every row unhidden and the
    // filter gone.
    TUpdateLock lock(DataGrid);
    RemoveBlankPhraseRows();
    // Only the header row is left when every data row had a blank phrase; the empty grid's blank
    // row is put back.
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
    // Nothing to drop when every data row keeps a phrase.
    if (keep.size() == rows - 1)
        return;
    QStringList cells;
    cells.reserve(keep.size() * cols);
    for (int row : keep)
        for (int col = 0; col < cols; ++col)
            cells << DataGrid->Cells(col, row);
    // The grid is cut to its header and regrown to the kept count; for example, keeping rows 1 and
    // 3 of three data rows gives two rows, the second filled from the old row 3.
    DataGrid->SetRowCount(1);
    DataGrid->SetRowCount(1 + int(keep.size()));
    for (int i = 0; i < keep.size(); ++i)
        for (int col = 0; col < cols; ++col)
            DataGrid->SetCells(col, i + 1, cells.at(i * cols + col));
}

void TDataForm::DataColsCCBXCheckGroupSelected(TCheckGroupPicker *, int)
{
    // The column choice is stored on every change; the filter reruns only while there is search
    // text.
    SaveCheckmarksToINI(DataColsCCBX, SoftIniFile);
    if (!TrimmedView(SearchEdit->text()).isEmpty())
        SearchEditChangeTracking();
}

void TDataForm::DataGridGetCellLayout(TGrid *sender, int col, int, TCellLayout &layout)
{
    // Cells of a column that a filter reads are tinted.
    if (sender->FilterCount() > 0 && sender->HasFilter(col))
        layout.Fill = QColor::fromRgba(myLightGreen);
}

void TDataForm::DataGridGetCellData(TGrid *, int, int, QString &)
{
    // The cell callback is used only to keep the status totals current; Totals recounts only when
    // they are marked dirty.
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
