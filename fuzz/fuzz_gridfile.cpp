// The grid text file reader on arbitrary bytes. Whatever it accepts must
// save and load back; after one round the file is stable (a lone CR in a cell
// comes back as a TAB, so the first round may change it). The file belongs
// to the grid's data, a plain class: no application object, no window
// system, nothing of Qt's GUI is started.
#include "platform/GridData.h"

#include <cstdint>

namespace {
// The fuzzer reads with a far lower cell limit than the program's. A count
// line of a few bytes may declare a grid of millions of blank cells, which
// every round then allocates, saves and reads back; the fuzzer drifts towards
// such inputs and spends its time on memory rather than on the reader's
// paths (under the sanitizers a grid of 85 000 cells took 12 ms a round,
// against a tenth of a millisecond for most inputs). The reader's paths are
// the same for any limit: this one still takes the widest grid, its header
// and three data rows, and loops of every length that coverage tells apart.
// The largest grids themselves are read back in the tests.
constexpr qint64 kFuzzMaxCells = 4 * kMaxGridColumns;

TGridData *g_grid = nullptr;
TGridData *g_again = nullptr;
}

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    g_grid = new TGridData;
    g_again = new TGridData;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    if (!g_grid->LoadFromBytes(bytes, {}, kFuzzMaxCells))
        return 0;
    const QByteArray first = g_grid->SaveToBytes(TGridRows::All);
    if (!g_again->LoadFromBytes(first, {}, kFuzzMaxCells))
        __builtin_trap();
    const QByteArray second = g_again->SaveToBytes(TGridRows::All);
    if (!g_grid->LoadFromBytes(second, {}, kFuzzMaxCells) || g_grid->SaveToBytes(TGridRows::All) != second)
        __builtin_trap();
    return 0;
}
