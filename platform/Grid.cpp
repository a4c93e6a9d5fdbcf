/*
 * Keeps the view in step with TGridData: each change goes to the data wrapped in the model's
 * notifications, as a fine-grained insert, remove or dataChanged outside a batch and as a model
 * reset otherwise. m_updateCount counts nested BeginUpdate calls; inside a batch the first
 * structural change opens one reset (m_resetOpen) that the outermost EndUpdate closes, after which
 * widths, the sort indicator and the selection are pushed to the view again. m_syncingView is set
 * while the grid itself drives the view, so that the view's resize and selection signals are not
 * fed back into the data. The selection is one block in grid numbering, clamped after every
 * change.
 */
#include "platform/Grid.h"
#include "platform/Forms.h"
#include "platform/GridView.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QScopeGuard>
#include <QVBoxLayout>

// m_data is a reference into the model's data, so m_model is declared before it and built first.
TGrid::TGrid(QWidget *parent)
    : QWidget(parent)
    , m_model(new TGridModel(this))
    , m_data(m_model->Data())
{
    m_view = new TGridView(this);
    m_view->setModel(m_model);
    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->addWidget(m_view);

    QHeaderView *hh = m_view->horizontalHeader();
    connect(hh, &QHeaderView::sectionClicked, this, &TGrid::OnHeaderClicked);
    connect(hh, &QHeaderView::sectionResized, this,
            [this](int col, int, int newSize) { OnSectionResized(col, newSize); });
    connect(hh, &QHeaderView::sectionDoubleClicked, this, [this](int) { Q_EMIT DblClick(); });
    connect(m_view, &QAbstractItemView::clicked, this,
            [this](const QModelIndex &i) { Q_EMIT CellClick(i.column(), i.row() + 1); });
    connect(m_view->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { OnViewSelectionChanged(); });

    // The data starts as 2 columns and one blank row; the view takes its
    // widths and the selection from it.
    BeginUpdate();
    // Inside the batch this opens the reset that EndUpdate closes, so SyncViewAfterReset runs
    // once.
    BeginStructural();
    EndUpdate();
}

TGrid::~TGrid()
{
    // The view asks the grid for texts until it is gone: it goes first.
    delete m_view;
    m_view = nullptr;
}

QAbstractItemModel *TGrid::Model() const { return m_model; }
QTableView *TGrid::View() const { return m_view; }

// ---- Size ----------------------------------------------------------------

void TGrid::SetColumnCount(int count)
{
    // The count is clamped at 0 before comparing, so a negative count on a grid with no columns
    // does nothing.
    if (qMax(0, count) == ColumnCount())
        return;
    BeginStructural();
    m_data.SetColumnCount(count);
    EndStructural();
}

void TGrid::SetRowCount(int count)
{
    // The header row always stays: 0 acts as 1, and going from 5 rows to 3 removes shown rows 3
    // and 4.
    count = qMax(1, count);
    const int cur = RowCount();
    if (count > cur)
        AppendRows(count - cur, nullptr);
    else if (count < cur)
        RemoveRows(count, cur - count);
}

void TGrid::AppendRows(int count, const QStringList *cells)
{
    // Model rows are data rows, shown row r being model row r - 1: with 4 rows (model rows 0..2),
    // appending 2 inserts model rows 3..4.
    const int firstRow = RowCount();
    const bool fine = m_updateCount == 0;
    if (fine)
        m_model->BeginInsert(firstRow - 1, firstRow + count - 2);
    else
        BeginStructural();
    if (cells)
        m_data.AppendRow(*cells);
    else
        m_data.AddRows(count);
    if (fine) {
        m_model->EndInsert();
        // An empty selection becomes the first data row once data rows exist (see ClampSelection).
        RefreshSelection();
    } else {
        EndStructural();
    }
}

// ---- Cells ---------------------------------------------------------------

void TGrid::SetCells(int col, int row, const QString &text)
{
    // Notifies only when the data reports that something changed.
    if (m_data.SetCells(col, row, text))
        CellChanged(col, row);
}

void TGrid::CellChanged(int col, int row)
{
    // Within a batch a cell change opens the batch's reset, so the view reloads everything once at
    // its end.
    if (m_updateCount > 0) {
        // Inside a batch the view is refreshed once at the end.
        BeginStructural();
        return;
    }
    // Row 0 is the header, shown through the model's header data, not its cells.
    if (row == 0)
        Q_EMIT m_model->headerDataChanged(Qt::Horizontal, col, col);
    else {
        const QModelIndex i = m_model->index(row - 1, col);
        Q_EMIT m_model->dataChanged(i, i);
    }
}

// ---- Rows ----------------------------------------------------------------

int TGrid::AddRow()
{
    AppendRows(1, nullptr);
    // RowCount counts the header, so RowCount() - 1 is the new row's number: 3 rows before gives 4
    // after and returns 3.
    return RowCount() - 1;
}

int TGrid::AppendRow(const QStringList &cells)
{
    AppendRows(1, &cells);
    return RowCount() - 1;
}

void TGrid::AppendRowsWithColumn(int col, const QStringList &texts)
{
    // Always run as its own batch, so the many new rows cost one reset instead of an insert each.
    if (texts.isEmpty() || col < 0 || col >= ColumnCount())
        return;
    BeginUpdate();
    BeginStructural();
    m_data.AppendRowsWithColumn(col, texts);
    EndStructural();
    EndUpdate();
}

void TGrid::RemoveRows(int row, int count)
{
    // The range is cut to shown data rows, so the header is never removed: with 4 rows,
    // RemoveRows(0, 3) removes rows 1 and 2; a count of 0 or less removes nothing.
    const int last = qMin(RowCount() - 1, row + count - 1);
    const int first = qMax(1, row);
    if (first > last)
        return;
    const bool fine = m_updateCount == 0;
    if (fine) {
        // The view drops its selection of removed rows; the grid's block is
        // clamped instead.
        m_syncingView = true;
        m_model->BeginRemove(first - 1, last - 1);
    } else {
        BeginStructural();
    }
    m_data.RemoveRows(first, last - first + 1);
    if (fine) {
        m_model->EndRemove();
        m_syncingView = false;
        RefreshSelection();
    } else {
        EndStructural();
    }
}

void TGrid::Clear()
{
    BeginStructural();
    m_data.Clear();
    EndStructural();
}

// ---- Column widths -------------------------------------------------------

void TGrid::SetColumnWidth(int col, float width)
{
    if (col < 0 || col >= ColumnCount())
        return;
    m_data.SetColumnWidth(col, width);
    // While a reset is pending the header is left alone; SyncViewAfterReset pushes every width
    // when it closes.
    if (m_updateCount > 0 || m_resetOpen)
        return;
    m_syncingView = true;
    // m_syncingView keeps OnSectionResized from storing the rounded width back and from emitting
    // ColumnWidthChanged, which is for the user's drags.
    m_view->horizontalHeader()->resizeSection(col, qMax(0, qRound(width)));
    m_syncingView = false;
}

void TGrid::OnSectionResized(int col, int newSize)
{
    if (m_syncingView || col < 0 || col >= ColumnCount())
        return;
    m_data.SetColumnWidth(col, float(newSize));
    Q_EMIT ColumnWidthChanged(col);
}

// ---- Batches -------------------------------------------------------------

void TGrid::EndUpdate()
{
    // An EndUpdate without a matching BeginUpdate is ignored, so the count never goes below 0.
    if (m_updateCount == 0)
        return;
    if (--m_updateCount > 0)
        return;
    // A batch that made no structural change only repaints.
    if (m_resetOpen) {
        m_resetOpen = false;
        EndReset();
    }
    m_view->viewport()->update();
}

void TGrid::BeginStructural()
{
    // Inside a batch only the first structural change opens a reset and EndStructural does
    // nothing, so model resets never nest; outside, each BeginStructural pairs with its own
    // EndStructural.
    if (m_updateCount > 0) {
        if (!m_resetOpen) {
            m_resetOpen = true;
            m_model->BeginReset();
        }
        return;
    }
    m_model->BeginReset();
}

void TGrid::EndStructural()
{
    if (m_updateCount > 0)
        return;
    EndReset();
}

void TGrid::EndReset()
{
    // The reset makes the view resize sections and drop its selection; m_syncingView keeps those
    // signals from overwriting the data's widths and the grid's block.
    m_syncingView = true;
    m_model->EndReset();
    m_syncingView = false;
    SyncViewAfterReset();
}

void TGrid::SyncViewAfterReset()
{
    QHeaderView *hh = m_view->horizontalHeader();
    m_syncingView = true;
    // Stored widths are rounded for the header: 120.6 becomes 121.
    for (int c = 0; c < ColumnCount(); ++c)
        hh->resizeSection(c, qMax(0, qRound(m_data.ColumnWidth(c))));
    m_syncingView = false;
    const int sortColumn = m_data.SortColumn();
    // A sort column outside the columns (such as -1, no sort) hides the indicator.
    if (sortColumn >= 0 && sortColumn < ColumnCount()) {
        hh->setSortIndicatorShown(true);
        hh->setSortIndicator(sortColumn, m_data.SortAscending() ? Qt::AscendingOrder : Qt::DescendingOrder);
    } else {
        hh->setSortIndicatorShown(false);
    }
    RefreshSelection();
}

// ---- Row filter ----------------------------------------------------------

void TGrid::ApplyFilter()
{
    BeginStructural();
    m_data.ApplyFilter();
    EndStructural();
}

void TGrid::RemoveFilter()
{
    UnHideRowsAll();
    m_data.RemoveFilter();
}

void TGrid::UnHideRowsAll()
{
    if (m_data.HiddenRowCount() == 0)
        return;
    BeginStructural();
    m_data.UnHideRowsAll();
    EndStructural();
}

// ---- Sorting -------------------------------------------------------------

void TGrid::SortByColumn(int col, bool ascending)
{
    if (col < 0 || col >= ColumnCount())
        return;
    BeginStructural();
    m_data.SortByColumn(col, ascending);
    EndStructural();
}

void TGrid::OnHeaderClicked(int col)
{
    // Clicking the sorted column flips its direction; any other column starts ascending.
    const bool ascending = col == m_data.SortColumn() ? !m_data.SortAscending() : true;
    Guard([&] {
        SortByColumn(col, ascending);
        Q_EMIT HeaderClick(col);
    });
}

// ---- Files ---------------------------------------------------------------

// A load that takes its file is one batch, opened just before the data
// changes: the view is reset once, when the load ends, also when reading
// fails half-way.
void TGrid::LoadFromFile(const QString &path)
{
    // taken records whether the data ran the callback: a file refused before that opens no batch,
    // and the guard closes the batch only when one was opened, also when the load throws after
    // taking the file.
    bool taken = false;
    const auto batch = qScopeGuard([&] {
        if (taken)
            EndUpdate();
    });
    m_data.LoadFromFile(path, [&] {
        taken = true;
        BeginUpdate();
        BeginStructural();
    });
}

bool TGrid::LoadFromBytes(const QByteArray &bytes)
{
    bool taken = false;
    const auto batch = qScopeGuard([&] {
        if (taken)
            EndUpdate();
    });
    return m_data.LoadFromBytes(bytes, [&] {
        taken = true;
        BeginUpdate();
        BeginStructural();
    });
}

// ---- Selection -----------------------------------------------------------

void TGrid::SetSelection(const TGridRect &rect)
{
    // Reversed corners are swapped: {3, 5, 1, 2} becomes {1, 2, 3, 5}; SelectionChanged is emitted
    // only when the clamped block differs.
    TGridRect r = rect;
    if (!r.IsEmpty()) {
        if (r.Left > r.Right)
            std::swap(r.Left, r.Right);
        if (r.Top > r.Bottom)
            std::swap(r.Top, r.Bottom);
    }
    const TGridRect before = m_selection;
    m_selection = r;
    ClampSelection();
    ApplySelectionToView();
    if (!(before == m_selection))
        Q_EMIT SelectionChanged();
}

void TGrid::RefreshSelection()
{
    const TGridRect before = m_selection;
    ClampSelection();
    ApplySelectionToView();
    if (!(before == m_selection))
        Q_EMIT SelectionChanged();
}

void TGrid::SelectRows(int fromRow, int toRow)
{
    // Whole rows span columns 0 to the last; reversed rows are put in order by SetSelection.
    SetSelection({0, fromRow, ColumnCount() - 1, toRow});
}

void TGrid::ClampSelection()
{
    const int lastRow = RowCount() - 1;
    const int lastCol = ColumnCount() - 1;
    // With no data rows or no columns nothing can be selected.
    if (lastRow < 1 || lastCol < 0) {
        m_selection = TGridRect();
        return;
    }
    if (m_selection.IsEmpty() || m_selection.Top > lastRow || m_selection.Left > lastCol) {
        // Like a grid's focused cell, a block stays selected while there are
        // data rows; one that fell off the end moves to the last row.
        if (m_selection.IsEmpty())
            m_selection = {0, 1, 0, 1};
        else
            m_selection = {qMin(m_selection.Left, lastCol), qMin(m_selection.Top, lastRow),
                           qMin(m_selection.Right, lastCol), qMin(m_selection.Bottom, lastRow)};
    }
    // Each corner is bounded so that Left <= Right and Top <= Bottom: with 3 columns, a block {0,
    // 2, 5, 3} gets Right 2.
    m_selection.Left = qBound(0, m_selection.Left, lastCol);
    m_selection.Right = qBound(m_selection.Left, m_selection.Right, lastCol);
    m_selection.Top = qBound(1, m_selection.Top, lastRow);
    m_selection.Bottom = qBound(m_selection.Top, m_selection.Bottom, lastRow);
}

void TGrid::ApplySelectionToView()
{
    // While a reset is pending the model is mid-change; SyncViewAfterReset applies the selection
    // when it closes.
    if (m_updateCount > 0 || m_resetOpen)
        return;
    QItemSelectionModel *sm = m_view->selectionModel();
    m_syncingView = true;
    if (m_selection.IsEmpty()) {
        sm->clearSelection();
    } else {
        const QModelIndex tl = m_model->index(m_selection.Top - 1, m_selection.Left);
        const QModelIndex br = m_model->index(m_selection.Bottom - 1, m_selection.Right);
        sm->select(QItemSelection(tl, br), QItemSelectionModel::ClearAndSelect);
        // The current cell moves to the block's top-left corner without changing the selection.
        sm->setCurrentIndex(tl, QItemSelectionModel::NoUpdate);
    }
    m_syncingView = false;
}

void TGrid::OnViewSelectionChanged()
{
    // Changes the grid made to the view itself are not read back.
    if (m_syncingView)
        return;
    TGridRect r;
    const QItemSelection sel = m_view->selectionModel()->selection();
    // The view's ranges merge into their bounding block, rows shifted to grid numbering: a range
    // on model rows 0..1 and one on model row 4 give Top 1 and Bottom 5.
    for (const QItemSelectionRange &range : sel) {
        if (!range.isValid())
            continue;
        if (r.IsEmpty()) {
            r = {range.left(), range.top() + 1, range.right(), range.bottom() + 1};
        } else {
            r.Left = qMin(r.Left, range.left());
            r.Top = qMin(r.Top, range.top() + 1);
            r.Right = qMax(r.Right, range.right());
            r.Bottom = qMax(r.Bottom, range.bottom() + 1);
        }
    }
    // A click outside every cell (below the last row) empties the view's
    // selection; the grid keeps its block while there are data rows, as
    // anywhere else, and shows it again.
    const TGridRect shown = r;
    if (r.IsEmpty())
        r = m_selection;
    const TGridRect before = m_selection;
    m_selection = r;
    ClampSelection();
    // The view is written only when it shows something else, such as a merged block or one clamped
    // or kept.
    if (!(m_selection == shown))
        ApplySelectionToView();
    if (!(before == m_selection))
        Q_EMIT SelectionChanged();
}

// ---- Events --------------------------------------------------------------

void TGrid::SetOnGetCellData(TGetCellDataEvent handler) { m_onGetCellData = std::move(handler); }
void TGrid::SetOnGetCellLayout(TGetCellLayoutEvent handler) { m_onGetCellLayout = std::move(handler); }

QString TGrid::DisplayText(int col, int row) const
{
    QString text = Cells(col, row);
    // The handler runs under Guard, and the text it holds when the handler returns or throws is
    // drawn; const_cast gives it the non-const sender it takes.
    if (m_onGetCellData)
        Guard([&] { m_onGetCellData(const_cast<TGrid *>(this), col, row, text); });
    return text;
}

TCellLayout TGrid::CellLayout(int col, int row) const
{
    TCellLayout layout;
    if (m_onGetCellLayout)
        Guard([&] { m_onGetCellLayout(const_cast<TGrid *>(this), col, row, layout); });
    return layout;
}

// ---- Geometry ------------------------------------------------------------

void TGrid::MouseToCell(const QPoint &globalPos, int &col, int &row) const
{
    col = -1;
    row = -1;
    QHeaderView *hh = m_view->horizontalHeader();
    const QPoint hp = hh->mapFromGlobal(globalPos);
    // A point on the header is only looked up there: past the last column it gives -1, -1 and
    // never falls through to the cells.
    if (hh->isVisible() && hh->rect().contains(hp)) {
        const int c = hh->logicalIndexAt(hp);
        if (c >= 0) {
            col = c;
            row = 0;
        }
        return;
    }
    QWidget *vp = m_view->viewport();
    const QPoint vpPos = vp->mapFromGlobal(globalPos);
    if (!vp->rect().contains(vpPos))
        return;
    const QModelIndex i = m_view->indexAt(vpPos);
    if (i.isValid()) {
        col = i.column();
        // View rows start at the first data row, so 1 is added for grid numbering.
        row = i.row() + 1;
    }
}
