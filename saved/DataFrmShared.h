#pragma once
// Pieces that several parts of the saved-searches window use: the column
// titles, the grid's update lock and the append rule's counts and room
// check. Private to saved/DataFrm*.cpp and saved/SavedListFile.cpp.
#include "app/header.h"
#include "platform/Grid.h"
#include "platform/GridFile.h"
#include "platform/Strings.h"

#include <QString>

namespace DataFormShared {

inline const QString kGroupTitle = QStringLiteral("Group");
inline const QString kPhraseTitle = QStringLiteral("Saved Searches");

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

// Whether the list is the empty list of the append rule: a single data row,
// shown, with a blank phrase, which the first entry appended fills.
inline bool HoldsOnlyTheBlankRow(const TGridData &list)
{
    return list.AllRowCount() == 1 && list.RowCount() == 2 && list.Cells(1, 1).isEmpty();
}

// The rows of the list, header row included, once `entries` more are
// appended by the append rule.
inline qint64 RowsAfterAppending(const TGridData &list, qint64 entries)
{
    return 1 + qint64(list.AllRowCount()) + entries - (entries > 0 && HoldsOnlyTheBlankRow(list) ? 1 : 0);
}

// Whether the list is the empty list and its row is no entry either: every
// cell blank. Rows taken in from another copy fill only such a row; a group
// or another cell beside a blank phrase is an entry, and they go after it.
inline bool HoldsOnlyARowOfBlanks(const TGridData &list)
{
    if (!HoldsOnlyTheBlankRow(list))
        return false;
    for (int c = 0; c < list.ColumnCount(); ++c)
        if (!TrimmedView(list.AllCellView(c, 0)).isEmpty())
            return false;
    return true;
}

// The rows of the list, header row included, once `rows` taken in from
// another copy are appended (the first may fill a row of blanks).
inline qint64 RowsAfterTakingIn(const TGridData &list, qint64 rows)
{
    return 1 + qint64(list.AllRowCount()) + rows - (rows > 0 && HoldsOnlyARowOfBlanks(list) ? 1 : 0);
}

// Whether `entries` more saved searches, appended to the grid by the append
// rule (the first may fill the blank row of the empty list), leave a list
// that the data file can hold and read back. Otherwise warns and the caller
// changes nothing.
inline bool RoomForEntries(const TGrid &grid, qint64 entries)
{
    const qint64 cols = grid.ColumnCount();
    if (GridFits(cols, RowsAfterAppending(grid.Data(), entries)))
        return true;
    ShowWarningMessage(QStringLiteral("The list has no room for more saved searches: it holds at most %1")
                           .arg(kMaxGridCells / qMax<qint64>(1, cols) - 1));
    return false;
}

} // namespace DataFormShared
