// The settings-file reader on arbitrary bytes, and a rewrite of what it read.
#include "platform/IniFile.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    TIniFile ini(QString{});
    ini.Parse(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)));
    ini.ReadString(QStringLiteral("SETTINGS"), QStringLiteral("WorkingDir"), QString());
    ini.WriteString(QStringLiteral("SETTINGS"), QStringLiteral("DataColsCCBX"), QStringLiteral("1,1,"));
    // What we write must read back to the same text.
    const QString text = ini.ToText();
    TIniFile again(QString{});
    again.Parse(EncodeWithBom(text, ini.Encoding()));
    if (again.ToText() != text)
        __builtin_trap();
    // The bytes a rewrite gives (undecodable lines as they were) read back
    // to the same text, and their own rewrite changes nothing.
    const QByteArray bytes = ini.ToBytes();
    TIniFile reread(QString{});
    reread.Parse(bytes);
    if (reread.ToText() != text || reread.ToBytes() != bytes)
        __builtin_trap();
    return 0;
}
