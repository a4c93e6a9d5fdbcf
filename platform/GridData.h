#pragma once
// The grid's data: a table of texts with one fixed header row (row 0, the
// column titles) and any number of data rows. It holds every data row in
// order, shown and hidden; the row filter hides rows without dropping their
// data. Row numbers and RowCount address the SHOWN rows only: row 1 is the
// first shown data row. Plain data, no widget: the grid text file, its tests
// and its fuzzer use it without a window system, and the grid widget
// (Grid.h) draws it through a table model.
//
// The grid text file (SaveToFile/LoadFromFile) is the program's list file:
// UTF-16 LE with BOM, "C,R", one "cw col,width" line per column, then one
// "col,row,text" line per non-empty data cell; see GridFile.h.
#include "platform/GridFile.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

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

// Which data rows a write covers.
enum class TGridRows {
    Shown,   // the rows the grid shows, numbered 1.. as shown
    All      // every data row, hidden ones included, in the grid's order
};

class TGridData {
public:
    // Called once by a load, just before a file it takes changes anything.
    using TBeforeLoadChange = std::function<void()>;

    // 2 columns, the header row and one blank data row.
    TGridData();

    // ---- Size ---------------------------------------------------------
    // Number of columns.
    int ColumnCount() const { return m_colCount; }
    // Sets the number of columns; new columns are empty, removed ones lose their cells.
    void SetColumnCount(int count);
    // Shown rows including the header row (1 + shown data rows).
    int RowCount() const { return 1 + int(m_hiddenCount > 0 ? m_shown.size() : m_hidden.size()); }
    // Grows by appending blank shown rows after all rows; shrinks by removing the last shown rows (minimum 1).
    void SetRowCount(int count);
    // Every data row, shown and hidden.
    int AllRowCount() const { return int(m_hidden.size()); }
    // Data rows the filter hides.
    int HiddenRowCount() const { return m_hiddenCount; }

    // ---- Cells --------------------------------------------------------
    // Text of a cell by column and shown row (row 0 = title); empty outside the grid.
    QString Cells(int col, int row) const;
    // Writes a cell by column and shown row (row 0 = title); ignored
    // outside the grid. Whether the cell was written.
    bool SetCells(int col, int row, const QString &text);
    // Text of a cell of data row `index` (0-based over ALL rows, hidden ones included); empty outside.
    QString AllCells(int col, int index) const;
    // The same text as a view, valid while the cell is unchanged.
    QStringView AllCellView(int col, int index) const;
    // Whether data row `index` (0-based over all rows) is hidden by the filter.
    bool IsRowHidden(int index) const;

    // ---- Rows ---------------------------------------------------------
    // Appends `count` blank data rows after all rows (shown even while filtered).
    void AddRows(int count);
    // Appends a data row with the given cell texts (column 0 first); returns its shown row number.
    int AppendRow(const QStringList &cells);
    // Appends one data row per text, after all rows (shown even while
    // filtered), with the text in column `col` and the other cells empty.
    void AppendRowsWithColumn(int col, const QStringList &texts);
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

    // ---- Row filter ---------------------------------------------------
    // The filter entries, in order (evaluated first to last).
    const QList<TFilterData> &Filter() const { return m_filter; }
    // Adds an entry to the filter list (does not apply it).
    void AddFilter(const TFilterData &entry) { m_filter.append(entry); }
    // Empties the filter list (does not show hidden rows).
    void ClearFilter() { m_filter.clear(); }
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
    // Ignored for a column outside the grid.
    void SortByColumn(int col, bool ascending = true);
    // Column of the last sort, -1 before any.
    int SortColumn() const { return m_sortColumn; }
    // Direction of the last sort.
    bool SortAscending() const { return m_sortAscending; }

    // ---- Files --------------------------------------------------------
    // Writes the grid text file (UTF-16 LE with BOM), replacing the file
    // atomically; raises EFileError when it cannot be written (the old file stays).
    void SaveToFile(const QString &path, TGridRows rows = TGridRows::Shown) const;
    // The bytes SaveToFile writes.
    QByteArray SaveToBytes(TGridRows rows = TGridRows::Shown) const;
    // Reads a grid text file; a refused file raises EFileError("File contains
    // no data or corrupt file " + path) and leaves the grid unchanged; an
    // unreadable file raises EFileError. `beforeChange` runs once when the
    // file is taken, before the grid changes.
    void LoadFromFile(const QString &path, const TBeforeLoadChange &beforeChange = {});
    // Reads grid text file bytes; false (grid unchanged) when refused. A
    // file whose grid would hold more than maxCells cells (see GridFits) is
    // refused; a caller may read with a lower limit than the program's.
    bool LoadFromBytes(const QByteArray &bytes, const TBeforeLoadChange &beforeChange = {},
                       qint64 maxCells = kMaxGridCells);

    // How many data cells the grid holds memory for.
    size_t CellCapacity() const { return m_cells.capacity(); }
    // The most slots one look among a column's repeated texts walked during
    // the last load that took its file (see kMaxSharedTexts).
    size_t LoadLongestProbe() const { return m_loadLongestProbe; }

private:
    // Reads the grid text file into the grid (GridFile.cpp).
    class TFileReader;

    QString SaveText(TGridRows rows) const;   // the file's text, byte-order mark first
    template <class Put>
    void PutSaveText(TGridRows rows, Put &&put) const;   // the same text piece by piece (GridFile.cpp)
    int DataIndex(int row) const;             // shown row (>=1) -> all-rows index, -1 outside
    void RebuildShown();
    void SetAllRowCount(int count);           // resize storage (new rows shown, blank)
    void RemoveIndices(const std::vector<char> &remove);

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
    size_t m_loadLongestProbe = 0;
};
