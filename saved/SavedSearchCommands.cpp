#include "saved/SavedSearchCommands.h"
#include "app/header.h"
#include "platform/Exception.h"

#include <QIODevice>
#include <QStringDecoder>
#include <QtEndian>

#include <cstring>

TSavedEntry SplitDefaultEntry(const QString &text)
{
    const QString s = Trim(text);
    const qsizetype bar = s.indexOf(QLatin1Char('|'));
    if (bar < 0)
        return {QString(), s};
    return {s.left(bar), s.mid(bar + 1)};
}

QStringList ImportPhrasesFromText(const QString &text)
{
    TPhraseSplitter splitter;
    splitter.Feed(text);
    splitter.Finish();
    return splitter.List();
}

// ---- The import list ---------------------------------------------------------------

namespace {

// Writes the text without its double quotes to `out`, which has room for
// the whole text, and gives what was written.
QStringView WithoutQuotes(QStringView text, QChar *out)
{
    QChar *d = out;
    for (const QChar c : text)
        if (c != u'"')
            *d++ = c;
    return QStringView(out, d - out);
}

// The hash by which the case twins of a text are told apart: exact, and
// another than FoldedHash, which they share.
quint32 TwinHash(QStringView text)
{
    return quint32(ExactHash(text) >> 32);
}

} // namespace

void TPhraseSplitter::Feed(QStringView text)
{
    if (m_stopped)
        return;
    // The pieces that lie whole in this part are found and hashed first, so
    // that the index slot of each can be fetched from memory a few pieces
    // before it is needed. A piece that began in an earlier part comes
    // before them and is taken at once. A quoted piece is taken without its
    // quotes, written to m_unquoted.
    const QChar *p = text.data();
    const qsizetype n = text.size();
    m_spans.clear();
    qsizetype unquoted = 0;   // what m_unquoted holds of this part
    qsizetype start = 0;
    bool quoted = false;    // whether the piece at hand holds a double quote
    bool tooLong = false;   // the scan ended at a whole piece that is too long
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t u = p[i].unicode();
        if (u > u',')
            continue;
        if (u != u',' && u != u'\n' && u != u'\r') {
            quoted |= u == u'"';
            continue;
        }
        const QStringView piece(p + start, i - start);
        if (!m_piece.isEmpty()) {
            if (!AppendToPiece(piece)) {
                TooLong();
                return;
            }
            Piece(m_piece);
            if (m_stopped)
                return;
            m_piece.resize(0);
        } else {
            const QStringView trimmed = TrimmedView(piece);
            if (trimmed.size() > MaxPiece) {
                tooLong = true;
                break;
            }
            if (quoted) {
                if (m_unquoted.size() < n)
                    m_unquoted.resize(n);
                const QStringView phrase = WithoutQuotes(trimmed, m_unquoted.data() + unquoted);
                m_spans.push_back(TSpan{unquoted, phrase.size(), FoldedHash(phrase), true});
                unquoted += phrase.size();
            } else if (!trimmed.isEmpty()) {
                m_spans.push_back(TSpan{trimmed.data() - p, trimmed.size(), FoldedHash(trimmed), false});
            }
        }
        // A CR ends a line; so does an LF, unless it ends a CR LF.
        if (u == u'\r' || (u == u'\n' && !(i > 0 ? p[i - 1] == u'\r' : m_afterCR)))
            ++m_line;
        start = i + 1;
        quoted = false;
    }
    constexpr size_t kAhead = 8;
    for (size_t k = 0; k < m_spans.size(); ++k) {
        if (k + kAhead < m_spans.size() && !m_slots.empty())
            __builtin_prefetch(&m_slots[m_spans[k + kAhead].Hash & (m_slots.size() - 1)]);
        const TSpan &span = m_spans[k];
        const QChar *from = span.Quoted ? m_unquoted.constData() : p;
        Take(QStringView(from + span.From, span.Size), span.Hash, span.Quoted);
        if (m_stopped)
            return;
    }
    if (tooLong) {
        TooLong();
        return;
    }
    if (start < n && !AppendToPiece(QStringView(p + start, n - start))) {
        TooLong();
        return;
    }
    if (n > 0)
        m_afterCR = p[n - 1] == u'\r';
}

bool TPhraseSplitter::AppendToPiece(QStringView text)
{
    // Blanks before the piece's first other character are not held, and
    // nothing beyond MaxPiece characters from there: what lies beyond may
    // only be blanks, which the piece's trimming removes unless another
    // character follows them, and that makes the piece too long.
    if (m_piece.isEmpty()) {
        qsizetype b = 0;
        while (b < text.size() && text[b].unicode() <= 32)
            ++b;
        text = text.sliced(b);
        if (text.isEmpty())
            return true;
    }
    const qsizetype room = qMax<qsizetype>(0, MaxPiece - m_piece.size());
    if (text.size() > room) {
        if (!TrimmedView(text.sliced(room)).isEmpty())
            return false;
        text = text.first(room);
    }
    m_piece.append(text);
    return true;
}

void TPhraseSplitter::TooLong()
{
    m_tooLongLine = m_line;
    m_stopped = true;
    m_piece = QString();
}

void TPhraseSplitter::Finish()
{
    if (!m_stopped && !m_piece.isEmpty())
        Piece(m_piece);
    m_piece = QString();
}

QStringList TPhraseSplitter::TakeList()
{
    QStringList out = std::move(m_list);
    Reset();
    return out;
}

void TPhraseSplitter::Reset()
{
    m_list.clear();
    m_spans.clear();
    m_spans.shrink_to_fit();
    m_piece = QString();
    m_slots.clear();
    m_slots.shrink_to_fit();
    m_indexed = 0;
    m_longestProbe = 0;
    m_twins.Clear();
    m_twinCount = 0;
    m_unquoted = QString();
    m_line = 1;
    m_afterCR = false;
    m_tooLongLine = 0;
    m_stopped = false;
}

void TPhraseSplitter::Piece(QStringView text)
{
    const QStringView trimmed = TrimmedView(text);
    if (trimmed.isEmpty())
        return;
    if (!trimmed.contains(u'"')) {
        Take(trimmed, FoldedHash(trimmed), false);
        return;
    }
    QString buffer(trimmed.size(), Qt::Uninitialized);
    const QStringView phrase = WithoutQuotes(trimmed, buffer.data());
    Take(phrase, FoldedHash(phrase), true);
}

void TPhraseSplitter::Take(QStringView text, quint32 hash, bool quoted)
{
    // A piece is compared as trimmed, before its quotes go; the list holds
    // the texts without them. So a quoted piece equals none of them and
    // always adds its text, which comes here without its quotes. The index
    // is kept at most half full, with room for the next text.
    if (size_t(m_indexed + 1) * 2 > m_slots.size())
        Grow();
    size_t slot = 0;
    if (!Held(text, hash, slot))
        AddFirst(text.toString(), hash, slot);
    else if (quoted)
        TakeTwin(text, hash, qsizetype(m_slots[slot].At) - 1);
}

void TPhraseSplitter::TakeTwin(QStringView phrase, quint32 hash, qsizetype first)
{
    // The list holds texts equal to the phrase with letter case ignored, the
    // first of them at `first`: the phrase is that one again, or one of the
    // later ones again, or a new one of them.
    qsizetype same = first;
    if (QStringView(m_list.at(first)) != phrase) {
        m_twins.Reserve(size_t(m_twinCount + 1));
        const quint32 exact = TwinHash(phrase);
        size_t slot = 0;
        if (!m_twins.Find(exact, [&](size_t at) { return QStringView(m_list.at(qsizetype(at))) == phrase; }, slot)) {
            m_twins.Put(slot, exact, size_t(m_list.size()));
            ++m_twinCount;
            Add(phrase.toString(), hash, false);
            return;
        }
        same = qsizetype(m_twins.PositionAt(slot));
    }
    if (KeepRepeats) {
        QString shared = m_list.at(same);
        Add(std::move(shared), hash, true);
    }
}

void TPhraseSplitter::AddFirst(QString &&phrase, quint32 hash, size_t slot)
{
    m_slots[slot] = TSlot{hash, quint32(m_list.size() + 1)};
    ++m_indexed;
    Add(std::move(phrase), hash, false);
}

void TPhraseSplitter::Add(QString &&phrase, quint32 hash, bool repeats)
{
    m_list.append(std::move(phrase));
    if (OnPhrase)
        OnPhrase(m_list.constLast(), hash, repeats);
}

bool TPhraseSplitter::Held(QStringView text, quint32 hash, size_t &free) const
{
    // Open addressing with linear probing; free is where the probe ended.
    const size_t mask = m_slots.size() - 1;
    const size_t start = hash & mask;
    for (size_t i = start;; i = (i + 1) & mask) {
        const TSlot &slot = m_slots[i];
        const bool held = slot.At != 0 && slot.Hash == hash && FoldedEqual(m_list.at(slot.At - 1), text);
        if (slot.At == 0 || held) {
            free = i;
            m_longestProbe = qMax(m_longestProbe, ((i - start) & mask) + 1);
            return held;
        }
    }
}

void TPhraseSplitter::Reserve(qsizetype count)
{
    if (count <= m_list.size())
        return;
    m_list.reserve(count);
    size_t size = qMax<size_t>(1024, m_slots.size());
    while (size < size_t(count + 1) * 2)
        size *= 2;
    if (size > m_slots.size())
        Rehash(size);
}

void TPhraseSplitter::Grow()
{
    Rehash(qMax<size_t>(1024, m_slots.size() * 2));
}

void TPhraseSplitter::Rehash(size_t size)
{
    std::vector<TSlot> old;
    old.swap(m_slots);
    m_slots.assign(size, TSlot{0, 0});
    const size_t mask = m_slots.size() - 1;
    for (const TSlot &slot : old) {
        if (slot.At == 0)
            continue;
        size_t i = slot.Hash & mask;
        while (m_slots[i].At != 0)
            i = (i + 1) & mask;
        m_slots[i] = slot;
    }
}

// ---- Text files ----------------------------------------------------------------------

namespace {

// Windows-1252 bytes 80 to 9F; the five the code page leaves free stand for
// the control characters of the same number.
constexpr char16_t kWindows1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

QChar Windows1252(uchar b)
{
    return QChar(b >= 0x80 && b < 0xA0 ? kWindows1252High[b - 0x80] : char16_t(b));
}

// How many of the last bytes start a UTF-8 sequence that the bytes do not
// complete (0 to 3).
qsizetype IncompleteUtf8Tail(const uchar *p, qsizetype n)
{
    for (qsizetype back = 1; back <= 3 && back <= n; ++back) {
        const uchar b = p[n - back];
        if ((b & 0xC0) == 0x80)
            continue;   // a continuation byte: look further back
        const qsizetype need = b >= 0xF0 && b <= 0xF7 ? 4 : b >= 0xE0 && b < 0xF0 ? 3 : b >= 0xC0 && b < 0xE0 ? 2 : 1;
        return need > back ? back : 0;
    }
    return 0;
}

// The length of the well-formed UTF-8 sequence that starts at p, of the n
// bytes there (n > 0): 0 when none starts there, -1 when the n bytes are
// the start of one but too few to complete it. Well-formed: no overlong
// form, no surrogate, nothing beyond U+10FFFF.
int Utf8SequenceAt(const uchar *p, qsizetype n)
{
    const uchar b = p[0];
    if (b < 0x80)
        return 1;
    int length = 0;
    uchar low = 0x80;    // the range of the second byte
    uchar high = 0xBF;
    if (b < 0xC2) {
        return 0;
    } else if (b < 0xE0) {
        length = 2;
    } else if (b < 0xF0) {
        length = 3;
        if (b == 0xE0)
            low = 0xA0;
        else if (b == 0xED)
            high = 0x9F;
    } else if (b < 0xF5) {
        length = 4;
        if (b == 0xF0)
            low = 0x90;
        else if (b == 0xF4)
            high = 0x8F;
    } else {
        return 0;
    }
    for (int k = 1; k < length; ++k) {
        if (k >= n)
            return -1;
        if (p[k] < low || p[k] > high)
            return 0;
        low = 0x80;
        high = 0xBF;
    }
    return length;
}

// The end of the run of well-formed UTF-8 sequences that starts at b[from]:
// where a byte belongs to none, or a sequence is cut off by the end.
qsizetype EndOfUtf8Run(const uchar *b, qsizetype from, qsizetype n)
{
    qsizetype i = from;
    while (i < n) {
        if (i + 8 <= n) {
            quint64 word;
            std::memcpy(&word, b + i, 8);
            if ((word & 0x8080808080808080ull) == 0) {
                i += 8;
                continue;
            }
        }
        if (b[i] < 0x80) {
            ++i;
            continue;
        }
        const int length = Utf8SequenceAt(b + i, n - i);
        if (length <= 0)
            break;
        i += length;
    }
    return i;
}

// Decodes the n bytes at b to out as UTF-8, each byte that is not part of a
// well-formed sequence as Windows-1252 on its own (stray is then set). A
// sequence that the bytes cut off is left for the next block, or, when they
// are the last, its bytes are stray too. Gives the number of bytes used;
// out moves past what was written, at most requiredSpace(n) characters.
qsizetype DecodeUtf8OrWindows1252(const uchar *b, qsizetype n, bool last, QChar *&out, bool &stray)
{
    // Whole runs go to the decoder as they are: they are valid UTF-8, so it
    // decodes each exactly, a U+FEFF at a run's start included.
    QStringDecoder decoder(QStringDecoder::Utf8,
                           QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    qsizetype i = 0;
    while (i < n) {
        const qsizetype end = EndOfUtf8Run(b, i, n);
        if (end > i)
            out = decoder.appendToBuffer(out, QByteArrayView(b + i, end - i));
        i = end;
        if (i == n || (!last && Utf8SequenceAt(b + i, n - i) < 0))
            break;
        *out++ = Windows1252(b[i++]);
        stray = true;
    }
    return i;
}

} // namespace

TTextImport::TTextImport(QIODevice *file, qint64 block)
    : m_file(file)
    , m_block(qMax<qint64>(4, block))
{
    // A repeat is never new: the list leaves it out.
    m_splitter.KeepRepeats = false;
    m_splitter.OnPhrase = [this](const QString &phrase, quint32 hash, bool repeats) {
        if (phrase.isEmpty() || repeats || Saved(phrase, hash) || (IsSaved && IsSaved(phrase))) {
            m_skipped.push_back(m_splitter.List().size() - 1);
            return;
        }
        if (MaxNew >= 0 && m_newCount >= MaxNew) {
            m_outcome = TOutcome::TooMany;
            m_splitter.Stop();
            return;
        }
        ++m_newCount;
    };
}

void TTextImport::SetSaved(QStringList phrases)
{
    // The index holds the first phrase of each set of phrases equal with
    // letter case ignored, found as FoldedHash finds it; the set's later
    // phrases, each once, are found by their exact hash in a second index.
    // So hash and comparison agree in both, and no probe run gathers the
    // case twins of one phrase, however many the list holds.
    m_saved = std::move(phrases);
    m_savedIndex.Clear();
    m_savedTwins.Clear();
    m_savedTwinCount = 0;
    m_savedIndex.Reserve(size_t(m_saved.size()));
    for (qsizetype k = 0; k < m_saved.size(); ++k) {
        const QString &phrase = m_saved.at(k);
        size_t slot = 0;
        if (!FindSavedSet(phrase, FoldedHash(phrase), slot)) {
            m_savedIndex.Put(slot, FoldedHash(phrase), size_t(k));
            continue;
        }
        if (m_saved.at(qsizetype(m_savedIndex.PositionAt(slot))) == phrase)
            continue;
        const quint32 exact = TwinHash(phrase);
        m_savedTwins.Reserve(size_t(m_savedTwinCount + 1));
        if (!m_savedTwins.Find(exact, [&](size_t at) { return m_saved.at(qsizetype(at)) == phrase; }, slot)) {
            m_savedTwins.Put(slot, exact, size_t(k));
            ++m_savedTwinCount;
        }
    }
}

bool TTextImport::FindSavedSet(QStringView phrase, quint32 hash, size_t &slot) const
{
    return m_savedIndex.Find(hash, [&](size_t at) { return FoldedEqual(m_saved.at(qsizetype(at)), phrase); }, slot);
}

bool TTextImport::Saved(const QString &phrase, quint32 hash) const
{
    size_t slot = 0;
    if (!FindSavedSet(phrase, hash, slot))
        return false;
    if (m_saved.at(qsizetype(m_savedIndex.PositionAt(slot))) == phrase)
        return true;
    return m_savedTwinCount > 0
        && m_savedTwins.Find(TwinHash(phrase), [&](size_t at) { return m_saved.at(qsizetype(at)) == phrase; }, slot);
}

TTextImport::TOutcome TTextImport::Run()
{
    while (Step()) {
    }
    return m_outcome;
}

bool TTextImport::Step()
{
    if (m_outcome != TOutcome::Running)
        return false;
    if (m_mode == TMode::Start && m_pos == 0) {
        m_size = m_file->size();
        if (!m_file->seek(0))
            throw EFileError(QStringLiteral("Cannot read file. %1").arg(m_file->errorString()));
        m_splitter.MaxPiece = MaxPhrase;
    }
    const qsizetype kept = m_bytes.size();
    m_bytes.resize(kept + m_block);
    const qint64 got = m_file->read(m_bytes.data() + kept, m_block);
    if (got < 0)
        throw EFileError(QStringLiteral("Cannot read file. %1").arg(m_file->errorString()));
    m_bytes.resize(kept + got);
    m_pos += got;
    const bool last = got == 0;

    qsizetype from = 0;
    if (m_mode == TMode::Start) {
        if (m_bytes.size() < 3 && !last)
            return true;   // too little yet to see a mark
        const auto *b = reinterpret_cast<const uchar *>(m_bytes.constData());
        const qsizetype n = m_bytes.size();
        if (n >= 2 && b[0] == 0xFF && b[1] == 0xFE) {
            m_mode = TMode::Utf16LE;
            from = 2;
        } else if (n >= 2 && b[0] == 0xFE && b[1] == 0xFF) {
            m_mode = TMode::Utf16BE;
            from = 2;
        } else if (n >= 3 && b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF) {
            m_mode = TMode::Utf8Bom;
            from = 3;
        } else {
            m_mode = TMode::Utf8;
        }
    }
    Decode(m_bytes.constData() + from, m_bytes.size() - from, last);
    // The text ends at a NUL: what comes before it is still split, so that
    // whichever refusal comes first in the file is the one given.
    const qsizetype nul = m_text.indexOf(QChar(0));
    m_splitter.Feed(nul < 0 ? QStringView(m_text) : QStringView(m_text).first(nul));
    if (Settled(nul >= 0))
        return false;
    if (!last) {
        if (m_pos == got && m_pos < m_size) {
            // The first block tells about how many texts the whole file
            // holds; the list and its index are made that large at once.
            // A kept text takes a character and a separator at least.
            const qint64 seen = m_splitter.List().size();
            qint64 estimate = qMin(seen * m_size / m_pos + seen / 16, m_size / 2 + 1);
            if (MaxNew >= 0)
                estimate = qMin<qint64>(estimate, MaxNew + 1);
            m_splitter.Reserve(qsizetype(estimate));
        }
        return true;
    }
    m_splitter.Finish();
    if (Settled(false))
        return false;
    m_outcome = TOutcome::Done;
    return false;
}

bool TTextImport::Settled(bool nul)
{
    // In the order of the file: a phrase too many or a piece too long before
    // the NUL refuses the file for that.
    TOutcome why = m_outcome;
    if (why == TOutcome::Running && m_splitter.TooLongLine() > 0) {
        m_tooLongLine = m_splitter.TooLongLine();
        why = TOutcome::TooLong;
    }
    if (why == TOutcome::Running && nul)
        why = TOutcome::NotText;
    if (why == TOutcome::Running)
        return false;
    Fail(why);
    return true;
}

void TTextImport::Decode(const char *p, qsizetype n, bool last)
{
    // What a block leaves undecoded (the start of a character that the next
    // block completes) goes to the front of m_bytes.
    qsizetype left = 0;
    const auto *b = reinterpret_cast<const uchar *>(p);
    switch (m_mode) {
    case TMode::Start:
        break;
    case TMode::Utf8: {
        QStringDecoder decoder(QStringDecoder::Utf8);
        m_text.resize(decoder.requiredSpace(n));
        QChar *end = m_text.data();
        left = n - DecodeUtf8OrWindows1252(b, n, last, end, m_strayBytes);
        m_text.truncate(end - m_text.constData());
        break;
    }
    case TMode::Utf8Bom: {
        left = last ? 0 : IncompleteUtf8Tail(b, n);
        const QByteArrayView whole(p, n - left);
        // As when the text after a mark was decoded whole, a second mark
        // right after the first is dropped too; any later U+FEFF stays.
        QByteArrayView text = whole;
        if (m_atTextStart && !whole.isEmpty()) {
            m_atTextStart = false;
            if (whole.startsWith("\xEF\xBB\xBF"))
                text = whole.sliced(3);
        }
        QStringDecoder decoder(QStringDecoder::Utf8,
                               QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
        m_text.resize(decoder.requiredSpace(text.size()));
        const QChar *end = decoder.appendToBuffer(m_text.data(), text);
        m_text.truncate(end - m_text.constData());
        break;
    }
    case TMode::Utf16LE:
    case TMode::Utf16BE: {
        const qsizetype units = n / 2;
        left = last ? 0 : n - units * 2;
        m_text.resize(units);
        auto *d = reinterpret_cast<char16_t *>(m_text.data());
        if (m_mode == TMode::Utf16LE)
            qFromLittleEndian<char16_t>(b, units, d);
        else
            qFromBigEndian<char16_t>(b, units, d);
        break;
    }
    }
    char *front = m_bytes.data();
    std::memmove(front, p + n - left, size_t(left));
    m_bytes.truncate(left);
}

void TTextImport::Fail(TOutcome why)
{
    m_outcome = why;
    m_splitter.Reset();
    m_skipped.clear();
    m_saved.clear();
    m_savedIndex.Clear();
    m_savedTwins.Clear();
}

QStringList TTextImport::TakeNewPhrases()
{
    if (m_outcome != TOutcome::Done)
        return QStringList();
    m_saved.clear();
    m_savedIndex.Clear();
    m_savedTwins.Clear();
    // The import list becomes the result: the texts that are not new are
    // dropped in place.
    QStringList out = m_splitter.TakeList();
    if (!m_skipped.empty()) {
        qsizetype w = 0;
        size_t next = 0;
        for (qsizetype i = 0; i < out.size(); ++i) {
            if (next < m_skipped.size() && m_skipped[next] == i) {
                ++next;
                continue;
            }
            if (w != i)
                out[w] = std::move(out[i]);
            ++w;
        }
        out.resize(w);
        m_skipped.clear();
    }
    return out;
}

void TGroupNames::Add(const QString &group)
{
    const QStringView name = TrimmedView(group);
    if (name.isEmpty())
        return;
    m_index.Reserve(m_names.size() + 1);
    const quint32 hash = FoldedHash(name);
    size_t slot = 0;
    const bool held = m_index.Find(hash, [&](size_t at) {
        const TName &other = m_names[at];
        return FoldedEqual(QStringView(other.Text).sliced(other.From, other.Size), name);
    }, slot);
    if (held)
        return;
    m_names.push_back(TName{group, name.data() - group.constData(), name.size()});
    m_index.Put(slot, hash, m_names.size() - 1);
}

QString TotalSavedText(const TSavedTotals &t)
{
    return QStringLiteral("Total saved searches: ") + QString::number(t.Saved);
}

QString TotalGroupsText(const TSavedTotals &t)
{
    return QStringLiteral("Total groups: ") + QString::number(t.Groups);
}
