#pragma once
// The grid widget: draws a TGridData (GridData.h), the table of texts with a
// header row (row 0, the column titles) and any number of data rows, through
// a table model and a QTableView, so that a list of a million rows opens and
// scrolls without a widget per cell. Row numbers and RowCount address the
// SHOWN rows only: row 1 is the first shown data row.
//
// The widget speaks the data's vocabulary and forwards to it, telling the
// view of each change; it adds what belongs to the window: batches of
// changes, the selection, the cell events, the header's clicks and drags,
// and geometry.
#include "platform/GridData.h"

#include <QColor>
#include <QWidget>

#include <functional>

class QAbstractItemModel;
class QTableView;
class TGridModel;
class TGridView;

// A rectangular block of cells in grid numbering (columns from 0, data rows
// from 1 over the shown rows). An empty selection has Top == -1.
struct TGridRect {
    int Left = -1;
    int Top = -1;
    int Right = -1;
    int Bottom = -1;
    bool IsEmpty() const { return Top < 0 || Left < 0; }
    bool operator==(const TGridRect &o) const = default;
};

// What the layout event may change for one drawn cell; an invalid colour
// leaves the style's colour.
struct TCellLayout {
    QColor Fill;
    QColor FontColor;
};

class TGrid : public QWidget {
    Q_OBJECT
public:
    // Per-cell display text: called for every drawn cell (row 0 = header);
    // `text` holds the stored text and may be changed for display only.
    using TGetCellDataEvent = std::function<void(TGrid *sender, int col, int row, QString &text)>;
    // Per-cell layout: called for every drawn cell (row 0 = header).
    using TGetCellLayoutEvent = std::function<void(TGrid *sender, int col, int row, TCellLayout &layout)>;

    // A grid of 2 columns, the header row and one blank data row.
    explicit TGrid(QWidget *parent = nullptr);
    ~TGrid() override;

    // ---- Size ---------------------------------------------------------
    // Number of columns.
    int ColumnCount() const { return m_data.ColumnCount(); }
    // Sets the number of columns; new columns are empty, removed ones lose their cells.
    void SetColumnCount(int count);
    // Shown rows including the header row (1 + shown data rows).
    int RowCount() const { return m_data.RowCount(); }
    // Grows by appending blank shown rows after all rows; shrinks by removing the last shown rows (minimum 1).
    void SetRowCount(int count);
    // Every data row, shown and hidden.
    int AllRowCount() const { return m_data.AllRowCount(); }

    // ---- Cells --------------------------------------------------------
    // Text of a cell by column and shown row (row 0 = title); empty outside the grid.
    QString Cells(int col, int row) const { return m_data.Cells(col, row); }
    // Writes a cell by column and shown row (row 0 = title); ignored outside the grid.
    void SetCells(int col, int row, const QString &text);
    // Text of a cell of data row `index` (0-based over ALL rows, hidden ones included); empty outside.
    QString AllCells(int col, int index) const { return m_data.AllCells(col, index); }
    // Whether data row `index` (0-based over all rows) is hidden by the filter.
    bool IsRowHidden(int index) const { return m_data.IsRowHidden(index); }

    // ---- Rows ---------------------------------------------------------
    // Appends a blank data row after all rows (shown even while filtered); returns its shown row number.
    int AddRow();
    // Appends a data row with the given cell texts (column 0 first); returns its shown row number.
    int AppendRow(const QStringList &cells);
    // Appends one data row per text, after all rows (shown even while
    // filtered), with the text in column `col` and the other cells empty.
    void AppendRowsWithColumn(int col, const QStringList &texts);
    // Removes shown data row `row` (>= 1); ignored outside.
    void DeleteRow(int row) { RemoveRows(row, 1); }
    // Removes `count` shown data rows starting at shown row `row`; hidden rows are never removed.
    void RemoveRows(int row, int count);
    // Removes every data row, hidden ones included, and empties the titles (row count 1).
    // Column count, widths and the filter list stay.
    void Clear();

    // ---- Column widths ------------------------------------------------
    // Width of a column in pixels (0 outside).
    float ColumnWidth(int col) const { return m_data.ColumnWidth(col); }
    // Sets the width of a column in pixels; ignored outside.
    void SetColumnWidth(int col, float width);

    // ---- Batches ------------------------------------------------------
    // Holds back redrawing and view notifications; nests.
    void BeginUpdate() { ++m_updateCount; }
    // Ends a BeginUpdate; the outermost one refreshes the view once.
    void EndUpdate();

    // ---- Row filter ---------------------------------------------------
    // The filter entries, in order (evaluated first to last).
    const QList<TFilterData> &Filter() const { return m_data.Filter(); }
    // Adds an entry to the filter list (does not apply it).
    void AddFilter(const TFilterData &entry) { m_data.AddFilter(entry); }
    // Empties the filter list (does not show hidden rows).
    void ClearFilter() { m_data.ClearFilter(); }
    // Number of filter entries.
    int FilterCount() const { return m_data.FilterCount(); }
    // Whether an entry of the filter list is for column `col`.
    bool HasFilter(int col) const { return m_data.HasFilter(col); }
    // Tests every data row against the list and hides those that match no entry; an empty list shows all.
    void ApplyFilter();
    // Shows every row again and turns filtering off; the list stays.
    void RemoveFilter();
    // Shows every hidden row (filtering stays on until ApplyFilter/RemoveFilter).
    void UnHideRowsAll();
    // Whether the filter has been applied and not removed since.
    bool FilterActive() const { return m_data.FilterActive(); }
    // Whether a data row's cells match the filter list (the test ApplyFilter uses).
    bool RowMatchesFilter(int index) const { return m_data.RowMatchesFilter(index); }
    // Removes markup: every "<...>" tag is dropped (an unclosed "<" is kept).
    static QString StripHTML(const QString &text) { return TGridData::StripHTML(text); }

    // ---- Sorting ------------------------------------------------------
    // Sorts all data rows by a column, letter case ignored, empty cells last; stable.
    void SortByColumn(int col, bool ascending = true);

    // ---- Selection ----------------------------------------------------
    // The one selected block (rows in shown numbering, >= 1); empty when nothing is selected.
    TGridRect Selection() const { return m_selection; }
    // Selects a block (clamped to the data cells); an empty rect clears the selection.
    void SetSelection(const TGridRect &rect);
    // Selects whole rows from `fromRow` to `toRow` (shown numbering).
    void SelectRows(int fromRow, int toRow);

    // ---- Events -------------------------------------------------------
    // Installs the per-cell display-text event (nullptr removes it).
    void SetOnGetCellData(TGetCellDataEvent handler);
    // Installs the per-cell layout event (nullptr removes it).
    void SetOnGetCellLayout(TGetCellLayoutEvent handler);
    // Runs the display-text event for a cell and returns the text to draw.
    QString DisplayText(int col, int row) const;
    // Runs the layout event for a cell and returns its layout.
    TCellLayout CellLayout(int col, int row) const;

    // ---- Geometry -----------------------------------------------------
    // Cell under a screen position: row 0 on the header, -1 outside the cells.
    void MouseToCell(const QPoint &globalPos, int &col, int &row) const;

    // ---- Files --------------------------------------------------------
    // Writes the grid text file (UTF-16 LE with BOM), replacing the file
    // atomically; raises EFileError when it cannot be written (the old file stays).
    void SaveToFile(const QString &path, TGridRows rows = TGridRows::Shown) const { m_data.SaveToFile(path, rows); }
    // The bytes SaveToFile writes.
    QByteArray SaveToBytes(TGridRows rows = TGridRows::Shown) const { return m_data.SaveToBytes(rows); }
    // Reads a grid text file; a refused file raises EFileError("File contains
    // no data or corrupt file " + path) and leaves the grid unchanged; an
    // unreadable file raises EFileError.
    void LoadFromFile(const QString &path);
    // Reads grid text file bytes; false (grid unchanged) when refused.
    bool LoadFromBytes(const QByteArray &bytes);

    // ---- Parts, for tests and styling ---------------------------------
    // The data the grid draws.
    const TGridData &Data() const { return m_data; }
    // The table model the view draws (rows = shown data rows, header = row 0).
    QAbstractItemModel *Model() const;
    // The view widget.
    QTableView *View() const;

Q_SIGNALS:
    // A data cell was clicked (not the header).
    void CellClick(int col, int row);
    // Any double-click in the grid (cells or header); use MouseToCell for the cell.
    void DblClick();
    // A column title was clicked; the rows are already sorted by it.
    void HeaderClick(int col);
    // The selected block changed.
    void SelectionChanged();
    // The user dragged a column to a new width.
    void ColumnWidthChanged(int col);

private:
    // Structural changes (rows, columns, order, filter) reset the model;
    // inside a batch the reset stays open until the outermost EndUpdate.
    void BeginStructural();
    void EndStructural();
    void EndReset();
    // Appends rows to the data (blank ones, or one with `cells`), as an
    // insertion outside a batch.
    void AppendRows(int count, const QStringList *cells);
    void CellChanged(int col, int row);
    void SyncViewAfterReset();
    void ClampSelection();
    void RefreshSelection();
    void ApplySelectionToView();
    void OnViewSelectionChanged();
    void OnSectionResized(int col, int newSize);
    void OnHeaderClicked(int col);

    // The model owns the data; the grid wraps each change it makes to it in
    // the model's notifications.
    TGridModel *m_model;
    TGridData &m_data;
    TGridView *m_view = nullptr;

    TGridRect m_selection;
    int m_updateCount = 0;
    bool m_resetOpen = false;
    bool m_syncingView = false;

    TGetCellDataEvent m_onGetCellData;
    TGetCellLayoutEvent m_onGetCellLayout;
};
