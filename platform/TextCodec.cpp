/*
 * Turns file bytes into text by their byte-order mark, and text back into bytes. DecodeByBom tests
 * FF FE, then FE FF, then EF BB BF, and falls back to UTF-8; it records the encoding and whether a
 * mark was present. EncodeWithBom always writes the chosen encoding's mark first. A UTF-8 file
 * with a mark keeps the default Utf8 encoding and has HadBom set.
 */
#include "platform/TextCodec.h"

#include <QtEndian>

TDecodedText DecodeByBom(const QByteArray &bytes)
{
    TDecodedText out;
    const auto *p = reinterpret_cast<const uchar *>(bytes.constData());
    const qsizetype n = bytes.size();
    if (n >= 2 && p[0] == 0xFF && p[1] == 0xFE) {
        out.Encoding = TTextEncoding::Utf16LE;
        out.HadBom = true;
        // An odd trailing byte is dropped: 7 bytes give (7 - 2) / 2 = 2 code units.
        const qsizetype units = (n - 2) / 2;
        out.Text.resize(units);
        // The bytes are swapped into order straight into the QString's buffer, which resize has
        // already sized.
        qFromLittleEndian<char16_t>(p + 2, units, reinterpret_cast<char16_t *>(out.Text.data()));
    } else if (n >= 2 && p[0] == 0xFE && p[1] == 0xFF) {
        out.Encoding = TTextEncoding::Utf16BE;
        out.HadBom = true;
        const qsizetype units = (n - 2) / 2;
        out.Text.resize(units);
        qFromBigEndian<char16_t>(p + 2, units, reinterpret_cast<char16_t *>(out.Text.data()));
    } else if (n >= 3 && p[0] == 0xEF && p[1] == 0xBB && p[2] == 0xBF) {
        out.HadBom = true;
        out.Text = QString::fromUtf8(bytes.constData() + 3, n - 3);
    } else {
        // Without a mark, Encoding stays Utf8 and HadBom stays false.
        out.Text = QString::fromUtf8(bytes);
    }
    return out;
}

QByteArray EncodeWithBom(const QString &text, TTextEncoding encoding)
{
    QByteArray out;
    switch (encoding) {
    case TTextEncoding::Utf8:
        out = QByteArrayLiteral("\xEF\xBB\xBF") + text.toUtf8();
        break;
    case TTextEncoding::Utf16LE:
    case TTextEncoding::Utf16BE: {
        const bool le = encoding == TTextEncoding::Utf16LE;
        // Each UTF-16 unit takes two bytes and the mark takes two more, so "ab" takes 6 bytes.
        out.resize(2 + text.size() * 2);
        auto *p = reinterpret_cast<uchar *>(out.data());
        p[0] = le ? 0xFF : 0xFE;
        p[1] = le ? 0xFE : 0xFF;
        const auto *src = reinterpret_cast<const char16_t *>(text.constData());
        if (le)
            qToLittleEndian<char16_t>(src, text.size(), p + 2);
        else
            qToBigEndian<char16_t>(src, text.size(), p + 2);
        break;
    }
    }
    return out;
}
