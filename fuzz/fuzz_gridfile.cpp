// The grid text file reader on arbitrary bytes. Whatever it accepts must
// save and load back; after one round the file is stable (a lone CR in a cell
// comes back as a TAB, so the first round may change it). The file belongs
// to the grid's data, a plain class: no application object, no window
// system, nothing of Qt's GUI is started.
#include "platform/GridData.h"

#include <cstdint>

namespace {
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
    if (!g_grid->LoadFromBytes(bytes))
        return 0;
    const QByteArray first = g_grid->SaveToBytes(TGridRows::All);
    if (!g_again->LoadFromBytes(first))
        __builtin_trap();
    const QByteArray second = g_again->SaveToBytes(TGridRows::All);
    if (!g_grid->LoadFromBytes(second) || g_grid->SaveToBytes(TGridRows::All) != second)
        __builtin_trap();
    return 0;
}
