// The grid text file reader on arbitrary bytes. Whatever it accepts must
// save and load back; after one round the file is stable (a lone CR in a cell
// comes back as a TAB, so the first round may change it).
#include "platform/Grid.h"

#include <QApplication>
#include <cstdint>
#include <cstdlib>

namespace {
TGrid *g_grid = nullptr;
TGrid *g_again = nullptr;
}

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static QApplication app(*argc, *argv);
    g_grid = new TGrid;
    g_again = new TGrid;
    // Let Qt fill its font caches now, so that they are not taken for a leak
    // of the first input that needs them.
    const QByteArray warmUp = QByteArray::fromHex("fffe320032000a0031002c0031002c00780061000a00");
    g_grid->LoadFromBytes(warmUp);
    g_again->LoadFromBytes(g_grid->SaveToBytes());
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
