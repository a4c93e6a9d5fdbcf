#pragma once
// Pieces that several parts of the saved-searches window use: the column
// titles, the grid's update lock and the room check of the append rule.
// Private to saved/DataFrm*.cpp.
#include "app/header.h"
#include "platform/Grid.h"
#include "platform/GridFile.h"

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

// Whether `entries` more saved searches, appended to the grid by the append
// rule (the first may fill the blank row of the empty list), leave a list
// that the data file can hold and read back. Otherwise warns and the caller
// changes nothing.
inline bool RoomForEntries(const TGrid &grid, qint64 entries)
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

} // namespace DataFormShared
