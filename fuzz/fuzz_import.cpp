// The text import on arbitrary file bytes, read in blocks, against a plain
// reading of the same rules over the whole text at once: the file decoded
// whole (by byte-order mark; without one each well-formed UTF-8 sequence as
// UTF-8 and every other byte as Windows-1252), the text ending at its first
// NUL, split at every comma and line break with the case test made on
// folded copies; the first piece longer than the bound refuses the file at
// its line, and a NUL reached before any such piece refuses it as not text.
// Both must agree, whatever the block size and the bound, with the bytes
// three times over when they hold a quote, and with some of the phrases
// (and upper-case copies of them) already in the list.
#include "platform/TextCodec.h"
#include "saved/SavedSearchCommands.h"

#include <QBuffer>
#include <QSet>

#include <cstdint>

namespace {

using TOutcome = TTextImport::TOutcome;

QChar Windows1252(uchar b)
{
    static const char16_t high[32] = {
        0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
        0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
        0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
    return QChar(b >= 0x80 && b < 0xA0 ? high[b - 0x80] : char16_t(b));
}

// At each byte: the sequence its lead byte asks for, when Qt finds those
// bytes valid UTF-8, else the byte alone as Windows-1252.
QString Utf8OrWindows1252(QByteArrayView bytes, bool &stray)
{
    QString out;
    for (qsizetype i = 0; i < bytes.size();) {
        const uchar b = uchar(bytes[i]);
        const qsizetype length = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
        const QByteArrayView sequence = bytes.sliced(i, qMin(length, bytes.size() - i));
        if (sequence.size() == length && sequence.isValidUtf8()) {
            char32_t code = length == 1 ? b : b & (0x7F >> length);
            for (qsizetype k = 1; k < length; ++k)
                code = (code << 6) | (uchar(sequence[k]) & 0x3F);
            if (QChar::requiresSurrogates(code)) {
                out += QChar(QChar::highSurrogate(code));
                out += QChar(QChar::lowSurrogate(code));
            } else {
                out += QChar(char16_t(code));
            }
            i += length;
        } else {
            out += Windows1252(b);
            stray = true;
            ++i;
        }
    }
    return out;
}

bool HasMark(QByteArrayView b)
{
    const auto u = [&](qsizetype i) { return uchar(b[i]); };
    return (b.size() >= 2 && ((u(0) == 0xFF && u(1) == 0xFE) || (u(0) == 0xFE && u(1) == 0xFF)))
        || (b.size() >= 3 && u(0) == 0xEF && u(1) == 0xBB && u(2) == 0xBF);
}

struct TRun {
    TOutcome Outcome;
    QStringList Phrases;
    qint64 Line = 0;
    bool operator==(const TRun &o) const { return Outcome == o.Outcome && Phrases == o.Phrases && Line == o.Line; }
};

TRun Reference(const QString &text, qsizetype bound, const QSet<QString> &saved = {})
{
    const qsizetype nul = text.indexOf(QChar(0));
    const QString before = nul < 0 ? text : text.left(nul);
    QSet<QString> folded;
    QSet<QString> exact;
    QStringList out;
    qint64 line = 1;
    qsizetype start = 0;
    for (qsizetype i = 0; i <= before.size(); ++i) {
        const bool end = i == before.size();
        const QChar c = end ? QChar() : before.at(i);
        if (!end && c != u',' && c != u'\r' && c != u'\n')
            continue;
        const QString trimmed = Trim(before.mid(start, i - start));
        if (trimmed.size() > bound)
            return {TOutcome::TooLong, {}, line};
        if (end && nul >= 0)
            return {TOutcome::NotText, {}, 0};
        if (!trimmed.isEmpty() && !folded.contains(trimmed.toCaseFolded())) {
            QString phrase = trimmed;
            phrase.remove(QLatin1Char('"'));
            folded.insert(phrase.toCaseFolded());
            if (!phrase.isEmpty() && !exact.contains(phrase) && !saved.contains(phrase)) {
                exact.insert(phrase);
                out << phrase;
            }
        }
        if (c == u'\r' || (c == u'\n' && (i == 0 || before.at(i - 1) != u'\r')))
            ++line;
        start = i + 1;
    }
    return {TOutcome::Done, out, 0};
}

TRun Import(QByteArray &bytes, qint64 block, qsizetype bound, bool &stray, const QStringList &saved = {})
{
    QBuffer file(&bytes);
    file.open(QIODevice::ReadOnly);
    TTextImport import(&file, block);
    import.SetSaved(saved);
    import.MaxPhrase = bound;
    const TOutcome outcome = import.Run();
    stray = import.ReadAsWindows1252();
    return {outcome, import.TakeNewPhrases(), import.TooLongLine()};
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const qint64 block = size > 0 ? 1 + data[0] % 17 : 1;
    // Half the runs with a bound that short inputs reach.
    const qsizetype bound = size > 1 && data[1] % 2 ? (data[1] >> 1) % 48 : kMaxFieldLength;

    bool stray = false;
    const bool marked = HasMark(bytes);
    const QString text = marked ? DecodeByBom(bytes).Text : Utf8OrWindows1252(bytes, stray);
    const TRun reference = Reference(text, bound);

    bool wholeStray = false;
    bool blocksStray = false;
    const TRun whole = Import(bytes, TTextImport::kBlock, bound, wholeStray);
    const TRun blocks = Import(bytes, block, bound, blocksStray);
    if (!(whole == blocks))
        __builtin_trap();
    if (!(whole == reference))
        __builtin_trap();
    // Stray bytes are known once the whole file has been decoded.
    if (whole.Outcome == TOutcome::Done && (wholeStray != stray || blocksStray != stray))
        __builtin_trap();

    // When the bytes hold a double quote, the same bytes three times over:
    // every piece then comes again, quoted or not, as the groups of a
    // spreadsheet's export do.
    if (bytes.contains('"')) {
        QByteArray thrice = bytes.repeated(3);
        bool ignored = false;
        const QString text3 = marked ? DecodeByBom(thrice).Text : Utf8OrWindows1252(thrice, ignored);
        if (!(Import(thrice, block, bound, ignored) == Reference(text3, bound)))
            __builtin_trap();
    }

    // Every other new phrase already saved, and the upper-case form of the
    // rest, which is not the same phrase unless it has no lower-case letter.
    QStringList saved;
    for (qsizetype i = 0; i < whole.Phrases.size(); ++i)
        saved << (i % 2 ? whole.Phrases.at(i).toUpper() : whole.Phrases.at(i));
    bool ignored = false;
    const TRun withSaved = Import(bytes, block, bound, ignored, saved);
    if (!(withSaved == Reference(text, bound, QSet<QString>(saved.cbegin(), saved.cend()))))
        __builtin_trap();
    return 0;
}
