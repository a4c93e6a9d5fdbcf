#pragma once
// Text files by byte-order mark: FF FE is UTF-16 LE, FE FF UTF-16 BE,
// EF BB BF UTF-8, no mark UTF-8.
#include <QByteArray>
#include <QString>

enum class TTextEncoding { Utf8, Utf16LE, Utf16BE };

struct TDecodedText {
    QString Text;
    TTextEncoding Encoding = TTextEncoding::Utf8;
    bool HadBom = false;
};

TDecodedText DecodeByBom(const QByteArray &bytes);
// The text in the given encoding, preceded by that encoding's mark.
QByteArray EncodeWithBom(const QString &text, TTextEncoding encoding);
