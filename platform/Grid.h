#pragma once
// The grid: a table of texts with one fixed header row (row 0, the column
// titles) and any number of data rows. The grid owns every data row in
// order, shown and hidden; the row filter hides rows without dropping their
// data. Row numbers and RowCount address the SHOWN rows only: row 1 is the
// first shown data row. A QTableView draws it through a table-model adapter,
// so a list of a million rows opens and scrolls without a widget per cell.
//
// The grid text file (SaveToFile/LoadFromFile) is the program's list file:
// UTF-16 LE with BOM, "C,R", one "cw col,width" line per column, then one
// "col,row,text" line per non-empty data cell; see GridFile.h.
#include <QColor>
#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <vector>

class QAbstractItemModel;
class QTableView;
class TGridModel;
class TGridView;

// How a filter entry combines with the result of the entries before it.
enum TFilterOperation { foNONE, foAND, foOR };
// Which text of a cell a filter entry tests.
enum TFilterCellData { fcNormal, fcStripHTML };

// One entry of the row filter. A row matches the entry when the cell of
// Column, trimmed (and with markup "<...>" removed for fcStripHTML),
// contains Condition. Condition is plain text matched literally: no
// character ("*", "?", quotes, "!", "<", ">", "=", "&", "|", "^", ";", "(")
// has a special meaning. An empty Condition matches every cell.
struct TFilterData {
    int Column = 0;
    QString Condition;
    bool CaseSensitive = true;
    TFilterCellData Data = fcNormal;
    TFilterOperation Operation = foNONE;
    QString Prefix;   // kept for the caller; not used in matching
    QString Suffix;   // kept for the caller; not used in matching
};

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

// Which data rows a write covers.
enum class TGridRows {
    Shown,   // the rows the grid shows, numbered 1.. as shown
    All      // every data row, hidden ones included, in the grid's order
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
    int ColumnCount() const { return m_colCount; }
    // Sets the number of columns; new columns are empty, removed ones lose their cells.
    void SetColumnCount(int count);
    // Shown rows including the header row (1 + shown data rows).
    int RowCount() const;
    // Grows by appending blank shown rows after all rows; shrinks by removing the last shown rows (minimum 1).
    void SetRowCount(int count);
    // Every data row, shown and hidden.
    int AllRowCount() const { return int(m_hidden.size()); }

    // ---- Cells --------------------------------------------------------
    // Text of a cell by column and shown row (row 0 = title); empty outside the grid.
    QString Cells(int col, int row) const;
    // Writes a cell by column and shown row (row 0 = title); ignored outside the grid.
    void SetCells(int col, int row, const QString &text);
    // Text of a cell of data row `index` (0-based over ALL rows, hidden ones included); empty outside.
    QString AllCells(int col, int index) const;
    // Whether data row `index` (0-based over all rows) is hidden by the filter.
    bool IsRowHidden(int index) const;
    // Index among all rows (0-based) of shown row `row` (>= 1); -1 outside.
    int RealRowIndex(int row) const;

    // ---- Rows ---------------------------------------------------------
    // Appends a blank data row after all rows (shown even while filtered); returns its shown row number.
    int AddRow();
    // Appends a data row with the given cell texts (column 0 first); returns its shown row number.
    int AppendRow(const QStringList &cells);
    // Appends one data row per text, after all rows (shown even while
    // filtered), with the text in column `col` and the other cells empty.
    void AppendRowsWithColumn(int col, const QStringList &texts);
    // Removes shown data row `row` (>= 1); ignored outside.
    void DeleteRow(int row);
    // Removes `count` shown data rows starting at shown row `row`; hidden rows are never removed.
    void RemoveRows(int row, int count);
    // Removes every data row, hidden ones included, and empties the titles (row count 1).
    // Column count, widths and the filter list stay.
    void Clear();

    // ---- Column widths ------------------------------------------------
    // Width of a column in pixels (0 outside).
    float ColumnWidth(int col) const;
    // Sets the width of a column in pixels; ignored outside.
    void SetColumnWidth(int col, float width);

    // ---- Batches ------------------------------------------------------
    // Holds back redrawing and view notifications; nests.
    void BeginUpdate();
    // Ends a BeginUpdate; the outermost one refreshes the view once.
    void EndUpdate();
    // Whether a BeginUpdate is open.
    bool IsUpdating() const { return m_updateCount > 0; }

    // ---- Row filter ---------------------------------------------------
    // The filter entries, in order (evaluated first to last).
    const QList<TFilterData> &Filter() const { return m_filter; }
    // Adds an entry to the filter list (does not apply it).
    void AddFilter(const TFilterData &entry);
    // Empties the filter list (does not show hidden rows).
    void ClearFilter();
    // Number of filter entries.
    int FilterCount() const { return int(m_filter.size()); }
    // Whether an entry of the filter list is for column `col`.
    bool HasFilter(int col) const;
    // Tests every data row against the list and hides those that match no entry; an empty list shows all.
    void ApplyFilter();
    // Shows every row again and turns filtering off; the list stays.
    void RemoveFilter();
    // Shows every hidden row (filtering stays on until ApplyFilter/RemoveFilter).
    void UnHideRowsAll();
    // Whether the filter has been applied and not removed since.
    bool FilterActive() const { return m_filterActive; }
    // Whether a data row's cells match the filter list (the test ApplyFilter uses).
    bool RowMatchesFilter(int index) const;
    // Removes markup: every "<...>" tag is dropped (an unclosed "<" is kept).
    static QString StripHTML(const QString &text);

    // ---- Sorting ------------------------------------------------------
    // Sorts all data rows by a column, letter case ignored, empty cells last; stable.
    void SortByColumn(int col, bool ascending = true);
    // Column of the last sort, -1 before any.
    int SortColumn() const { return m_sortColumn; }
    // Direction of the last sort.
    bool SortAscending() const { return m_sortAscending; }

    // ---- Selection ----------------------------------------------------
    // The one selected block (rows in shown numbering, >= 1); empty when nothing is selected.
    TGridRect Selection() const { return m_selection; }
    // Selects a block (clamped to the data cells); an empty rect clears the selection.
    void SetSelection(const TGridRect &rect);
    // Selects one cell.
    void SelectCell(int col, int row) { SetSelection({col, row, col, row}); }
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
    // Height of a data row in pixels.
    int DefaultRowHeight() const;

    // ---- Files --------------------------------------------------------
    // Writes the grid text file (UTF-16 LE with BOM), replacing the file
    // atomically; raises EFileError when it cannot be written (the old file stays).
    void SaveToFile(const QString &path, TGridRows rows = TGridRows::Shown) const;
    // The bytes SaveToFile writes.
    QByteArray SaveToBytes(TGridRows rows = TGridRows::Shown) const;
    // Reads a grid text file; a refused file raises Exception("File contains no
    // data or corrupt file " + path) and leaves the grid unchanged; an unreadable
    // file raises EFileError.
    void LoadFromFile(const QString &path);
    // Reads grid text file bytes; false (grid unchanged) when refused.
    bool LoadFromBytes(const QByteArray &bytes);

    // ---- Parts, for tests and styling ---------------------------------
    // The table-model adapter the view draws (rows = shown data rows, header = row 0).
    QAbstractItemModel *Model() const;
    // The view widget.
    QTableView *View() const;
    // How many data cells the grid holds memory for.
    size_t CellCapacity() const { return m_cells.capacity(); }

Q_SIGNALS:
    // A data cell was clicked (not the header).
    void CellClick(int col, int row);
    // A data cell was double-clicked.
    void CellDblClick(int col, int row);
    // Any double-click in the grid (cells or header); use MouseToCell for the cell.
    void DblClick();
    // A column title was clicked; the rows are already sorted by it.
    void HeaderClick(int col);
    // The selected block changed.
    void SelectionChanged();
    // The user dragged a column to a new width.
    void ColumnWidthChanged(int col);

private:
    friend class TGridModel;
    friend class TGridView;
    friend class TGridFileReader;

    QString saveText(TGridRows rows) const;   // the file's text, byte-order mark first
    int dataIndex(int row) const;           // shown row (>=1) -> all-rows index, -1 outside
    void rebuildShown();
    void appendRows(int n, const QStringList *cells);
    void setAllRowCount(int count);         // resize storage (new rows shown, blank)
    void removeIndices(const std::vector<char> &remove);
    void beginStructural();
    void endStructural();
    void endReset();
    void cellChanged(int col, int row);
    void syncViewAfterReset();
    void clampSelection();
    void refreshSelection();
    void applySelectionToView();
    void onViewSelectionChanged();
    void onSectionResized(int col, int newSize);
    void onHeaderClicked(int col);

    int m_colCount = 0;
    QStringList m_titles;
    std::vector<float> m_widths;
    std::vector<QString> m_cells;        // all data rows, row-major, stride m_colCount
    std::vector<char> m_hidden;          // per data row
    std::vector<int> m_shown;            // shown rows' indices; used while m_hiddenCount > 0
    int m_hiddenCount = 0;

    QList<TFilterData> m_filter;
    bool m_filterActive = false;
    int m_sortColumn = -1;
    bool m_sortAscending = true;
    TGridRect m_selection;

    int m_updateCount = 0;
    bool m_resetOpen = false;
    bool m_syncingView = false;

    TGetCellDataEvent m_onGetCellData;
    TGetCellLayoutEvent m_onGetCellLayout;

    TGridModel *m_model = nullptr;
    TGridView *m_view = nullptr;
};
