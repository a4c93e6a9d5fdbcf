// The text import on arbitrary file bytes: decoded by byte-order mark, then
// split into phrases. No phrase may keep a separator or a double quote.
#include "platform/TextCodec.h"
#include "saved/SavedSearchCommands.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const QString text = DecodeByBom(bytes).Text;
    const QStringList phrases = ImportPhrasesFromText(text);
    qsizetype total = 0;
    for (const QString &phrase : phrases) {
        for (const QChar c : phrase)
            if (c == QLatin1Char(',') || c == QLatin1Char('\r') || c == QLatin1Char('\n') || c == QLatin1Char('"'))
                __builtin_trap();
        total += phrase.size();
    }
    if (total > text.size())
        __builtin_trap();
    return 0;
}
