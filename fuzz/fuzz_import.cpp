// The text import on arbitrary file bytes, read in blocks, against a plain
// reading of the same rules over the whole text at once: the file decoded
// whole (by byte-order mark; without one as UTF-8 when valid, else as
// Windows-1252), refused when it holds control characters other than tab,
// CR and LF, else split at every comma and line break with the case test
// made on folded copies. Both must agree, whatever the block size, and with
// some of the phrases (and upper-case copies of them) already in the list.
#include "platform/TextCodec.h"
#include "saved/SavedSearchCommands.h"

#include <QBuffer>
#include <QSet>

#include <cstdint>

namespace {

QString Windows1252(QByteArrayView bytes)
{
    static const char16_t high[32] = {
        0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
        0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
        0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
    QString out;
    for (const char c : bytes) {
        const uchar b = uchar(c);
        out += QChar(b >= 0x80 && b < 0xA0 ? high[b - 0x80] : char16_t(b));
    }
    return out;
}

bool HasMark(QByteArrayView b)
{
    const auto u = [&](qsizetype i) { return uchar(b[i]); };
    return (b.size() >= 2 && ((u(0) == 0xFF && u(1) == 0xFE) || (u(0) == 0xFE && u(1) == 0xFF)))
        || (b.size() >= 3 && u(0) == 0xEF && u(1) == 0xBB && u(2) == 0xBF);
}

bool IsText(const QString &text)
{
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if ((u < 0x20 && u != u'\t' && u != u'\n' && u != u'\r') || (u >= 0x7F && u < 0xA0))
            return false;
    }
    return true;
}

QStringList ReferenceNewPhrases(const QString &text, const QSet<QString> &saved = {})
{
    QString joined = text;
    joined.replace(QLatin1Char('\r'), QLatin1Char(','));
    joined.replace(QLatin1Char('\n'), QLatin1Char(','));
    QSet<QString> folded;
    QSet<QString> exact;
    QStringList out;
    for (const QString &piece : joined.split(QLatin1Char(','))) {
        const QString trimmed = Trim(piece);
        if (trimmed.isEmpty() || folded.contains(trimmed.toCaseFolded()))
            continue;
        QString phrase = trimmed;
        phrase.remove(QLatin1Char('"'));
        folded.insert(phrase.toCaseFolded());
        if (!phrase.isEmpty() && !exact.contains(phrase) && !saved.contains(phrase)) {
            exact.insert(phrase);
            out << phrase;
        }
    }
    return out;
}

struct TRun {
    TTextImport::TOutcome Outcome;
    QStringList Phrases;
};

TRun Import(QByteArray &bytes, qint64 block, const QStringList &saved = {})
{
    QBuffer file(&bytes);
    file.open(QIODevice::ReadOnly);
    TTextImport import(&file, block);
    import.SetSaved(saved);
    const TTextImport::TOutcome outcome = import.Run();
    return {outcome, import.TakeNewPhrases()};
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const qint64 block = size > 0 ? 1 + data[0] % 17 : 1;

    const QString text = HasMark(bytes) || QByteArrayView(bytes).isValidUtf8() ? DecodeByBom(bytes).Text
                                                                                : Windows1252(bytes);
    const bool isText = IsText(text);

    const TRun whole = Import(bytes, TTextImport::kBlock);
    const TRun blocks = Import(bytes, block);
    if (whole.Outcome != blocks.Outcome || whole.Phrases != blocks.Phrases)
        __builtin_trap();
    if (whole.Outcome != (isText ? TTextImport::TOutcome::Done : TTextImport::TOutcome::NotText))
        __builtin_trap();
    if (isText && whole.Phrases != ReferenceNewPhrases(text))
        __builtin_trap();

    // Every other new phrase already saved, and the upper-case form of the
    // rest, which is not the same phrase unless it has no lower-case letter.
    QStringList saved;
    for (qsizetype i = 0; i < whole.Phrases.size(); ++i)
        saved << (i % 2 ? whole.Phrases.at(i).toUpper() : whole.Phrases.at(i));
    const TRun withSaved = Import(bytes, block, saved);
    if (withSaved.Outcome != whole.Outcome)
        __builtin_trap();
    if (isText && withSaved.Phrases != ReferenceNewPhrases(text, QSet<QString>(saved.cbegin(), saved.cend())))
        __builtin_trap();
    return 0;
}
