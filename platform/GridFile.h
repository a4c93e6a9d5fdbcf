#pragma once
// Pieces of the grid text file that TGridData::SaveToFile and LoadFromFile are
// built from, exposed for tests.
//
// The file: UTF-16 LE with BOM, every line ended by LF.
//   line 1          "C,R"            columns; rows including the header row
//   C lines         "cw col,width"   width in general number format
//   then            "col,row,text"   every non-empty cell of rows 1..R-1,
//                                    row by row, column by column
// In a text holding CR or LF, CR is written as U+0009, LF as U+0008 and NUL
// as U+0001; a text read back that holds U+0008 is mapped back.
#include <QString>
#include <QStringView>
#include <QtGlobal>

#include <functional>

// LoadFromFile reads a UTF-16 LE file in blocks of this many bytes (after
// its byte-order mark), so that a long list is never held twice, as file
// bytes and as cells; a line may start in one block and end in a later one,
// and only a line longer than a block makes the reader hold more.
constexpr qint64 kGridReadBlock = 256 * 1024;

// The loader hands a text met again in the same column out as the copy it
// made the first time, so that a group name over many entries is held once.
// A column stops sharing repeated texts once it has shown kMaxSharedTexts
// different ones (a column of phrases rarely repeats one); texts longer than
// kMaxSharedLength, and texts holding an escaped line break, are not looked
// up at all: group names are short.
constexpr size_t kMaxSharedTexts = 4096;
constexpr qsizetype kMaxSharedLength = 256;

// A file may not make the grid hold more cells or columns than this: a
// damaged count line of a few bytes must not exhaust memory. The cells are
// counted with the header row: a million two-column entries use 2 000 002,
// and the largest two-column list is 4 999 999 entries (5 000 000 rows). The
// reader takes every grid that fits, and every way the list can grow keeps
// within it, so that whatever is saved can be read back.
constexpr qint64 kMaxGridCells = 10'000'000;
constexpr int kMaxGridColumns = 1024;
// Whether a grid of cols columns and rows rows (header row included) is one
// the reader accepts; maxCells is the reader's cell limit, the program's own
// unless a caller reads with a lower one.
constexpr bool GridFits(qint64 cols, qint64 rows, qint64 maxCells = kMaxGridCells)
{
    return cols >= 1 && rows >= 1 && cols <= kMaxGridColumns && cols * rows <= maxCells;
}

// The refusal of a file the reader cannot use.
QString GridFileRefusal(const QString &path);
// A cell text as the file holds it.
QString GridEscapeText(const QString &text);
// A cell text from the file back to the cell.
QString GridUnescapeText(const QString &text);
// A cell text as a save and a load give it back: the format does not keep
// every text as written (a U+0008 in a text without a line break comes back
// as a line feed, a lone CR as U+0009), so a text written is matched against
// a text read in this form. ReadsBackAsIs tells the texts that need no
// change, which are most.
bool GridReadsBackAsIs(QStringView text);
QString GridReadBackText(const QString &text);
// Numbers are read leniently: leading blanks skipped, an optional sign, then
// the digits up to the first other character; no digits read as 0. Values
// beyond the int range are held at its ends.
int GridReadInt(QStringView text);
// A width in general number format: at most 15 significant digits, no
// trailing zeros, the regional decimal separator for a fraction.
QString GridFormatWidth(float width, const QString &decimalPoint);

// Reads a grid text file as TGridData::LoadFromFile does, without a grid:
// `onCell` gets, in file order, every cell that a load would put into a data
// row (rows 1 to the count line's rows less one, columns below its count),
// with the text the cell would hold, valid until onCell returns. false from
// onCell ends the reading. `cols` and `rows` get the count line's numbers.
// A file that a load refuses, or that cannot be read, throws EFileError as
// LoadFromFile does; the cells handed out before then stand.
using TGridCellSink = std::function<bool(int col, int row, QStringView text)>;
void ReadGridFileCells(const QString &path, const TGridCellSink &onCell, int *cols = nullptr, int *rows = nullptr);
