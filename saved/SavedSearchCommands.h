#pragma once
// The text rules of the saved-searches window, kept apart from the window so
// that they can be tested, measured and fuzzed on their own: the split of a
// default entry, the import's splitting of a text file, the lines of a text
// export, the clipboard text and the two status totals.
#include "platform/PositionIndex.h"
#include "platform/SearchEdit.h"
#include "platform/Strings.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

class QIODevice;

struct TSavedEntry {
    QString Group;
    QString Phrase;
};

// A default-list text: trimmed, then split at its first "|" into group and
// phrase (no "|": no group, the whole text is the phrase). Neither part is
// trimmed again.
TSavedEntry SplitDefaultEntry(const QString &text);

// The import list of a text: every comma and every line break (CR LF, lone
// CR, lone LF) separates two pieces; each piece is trimmed, skipped when
// empty or when it equals a text of the list with letter case ignored, and
// otherwise added with its double quotes removed. The list ends before the
// first piece longer than a field holds.
QStringList ImportPhrasesFromText(const QString &text);

// Builds the import list from text handed over in parts of any size, so that
// a file never has to be held whole. The list's texts are compared with
// letter case ignored through an index of their positions, not through
// folded copies. A piece whose trimmed text is longer than MaxPiece stops
// the splitting at it: nothing from it or after it joins the list, and
// TooLongLine() tells its line. Of a piece that runs on over several parts
// no more than MaxPiece characters are ever held.
class TPhraseSplitter {
public:
    // Each text as it joins the import list, with its FoldedHash; repeats
    // tells that an earlier text of the list is exactly the same (the two
    // pieces differed only in their double quotes). It may call Stop().
    std::function<void(const QString &phrase, quint32 hash, bool repeats)> OnPhrase;
    // Whether such a repeat joins the list (sharing the earlier text), as
    // the rule has it. A caller that drops repeats anyway keeps them out:
    // they then cost nothing, and OnPhrase does not hear of them.
    bool KeepRepeats = true;
    // The longest piece, once trimmed, that the list takes.
    qsizetype MaxPiece = kMaxFieldLength;

    // The next part of the text; a piece may run on into the next part.
    void Feed(QStringView text);
    // The end of the text: the last piece is complete.
    void Finish();
    // Nothing more joins the list: Feed() and Finish() do nothing from now.
    void Stop() { m_stopped = true; }
    // 0, or the line (from 1; CR LF, a lone CR and a lone LF each end one)
    // of the first piece longer than MaxPiece.
    qint64 TooLongLine() const { return m_tooLongLine; }
    // Forgets everything, to start the text again.
    void Reset();
    // Makes room for about `count` texts in the list and its index.
    void Reserve(qsizetype count);
    const QStringList &List() const { return m_list; }
    // The most slots one look into the index has walked so far: how well
    // the index keeps its texts apart, which no run of repeats or case
    // twins may spoil.
    size_t LongestProbe() const { return m_longestProbe; }
    // Hands the list over and forgets everything.
    QStringList TakeList();

private:
    bool AppendToPiece(QStringView text);
    void TooLong();
    void Piece(QStringView text);
    void Take(QStringView text, quint32 hash, bool quoted);
    void TakeTwin(QStringView phrase, quint32 hash, qsizetype first);
    void AddFirst(QString &&phrase, quint32 hash, size_t slot);
    void Add(QString &&phrase, quint32 hash, bool repeats);
    bool Held(QStringView text, quint32 hash, size_t &free) const;
    void Grow();
    void Rehash(size_t size);

    QStringList m_list;
    // A piece that began in an earlier part, from its first character above
    // blank on, and no more than MaxPiece characters of it.
    QString m_piece;
    qint64 m_line = 1;                 // the line of the text at hand
    bool m_afterCR = false;            // the last part ended in CR
    qint64 m_tooLongLine = 0;
    bool m_stopped = false;
    // The list's texts by FoldedHash, kept apart from TPositionIndex: the
    // import prefetches its slots a few pieces ahead, and measured slower
    // through the shared index. Of texts equal with letter case ignored
    // only the first is here, so that hash and comparison agree and no
    // probe run gathers twins.
    struct TSlot { quint32 Hash; quint32 At; };   // At: list position + 1, 0 free
    std::vector<TSlot> m_slots;
    qsizetype m_indexed = 0;           // the slots in use
    mutable size_t m_longestProbe = 0;
    // The later texts of such sets, each once, by the high half of their
    // ExactHash: a quoted piece's text can be a case twin of an earlier one.
    TPositionIndex m_twins;
    qsizetype m_twinCount = 0;
    // The whole pieces of the part at hand, those with double quotes
    // (Quoted) as their texts without them in m_unquoted, one after another.
    struct TSpan { qsizetype From; qsizetype Size; quint32 Hash; bool Quoted; };
    std::vector<TSpan> m_spans;
    QString m_unquoted;
};

// A text file's phrases for the import, read in blocks: the encoding comes
// from the byte-order mark (EF BB BF UTF-8, FF FE UTF-16 LE, FE FF UTF-16 BE);
// a file without one is UTF-8, and each of its bytes that is not part of a
// valid UTF-8 sequence is read as Windows-1252 on its own. The file is read
// once, from its start, and only as far as the outcome needs: a file that is
// plainly not text, holding NUL, and a file with a piece longer than a field
// holds are refused at the first such place. Step() handles one block, so
// that the caller can show progress and stop between blocks.
class TTextImport {
public:
    enum class TOutcome {
        Running,
        Done,      // TakeNewPhrases() gives what the list gains
        NotText,   // the file holds NUL
        TooMany,   // more new phrases than the caller allowed
        TooLong    // a piece longer than MaxPhrase, at TooLongLine()
    };

    static constexpr qint64 kBlock = 256 * 1024;

    // The device must be open and seekable; it is read from its start.
    explicit TTextImport(QIODevice *file, qint64 block = kBlock);

    // The phrases the list already holds, exactly as stored; such a phrase
    // is not new. They are indexed once by the hash that the import takes
    // of each piece anyway. Set before the first Step().
    void SetSaved(QStringList phrases);
    // Asked besides: whether the list already holds a phrase (exact
    // comparison).
    std::function<bool(const QString &phrase)> IsSaved;
    // The most new phrases the list may gain; one more refuses the file.
    qsizetype MaxNew = -1;
    // The longest piece, once trimmed, that the file may hold; set before
    // the first Step().
    qsizetype MaxPhrase = kMaxFieldLength;

    // Reads and handles the next block; false once the outcome is known.
    // Raises EFileError when the device cannot be read.
    bool Step();
    // Runs Step() to the end.
    TOutcome Run();

    TOutcome Outcome() const { return m_outcome; }
    // Progress: bytes read, out of Size().
    qint64 Position() const { return m_pos; }
    qint64 Size() const { return m_size; }
    // Whether some byte was read as Windows-1252, not being part of a valid
    // UTF-8 sequence in a file without byte-order mark.
    bool ReadAsWindows1252() const { return m_strayBytes; }
    // Once TooLong: the line (from 1) of the file where that piece is.
    qint64 TooLongLine() const { return m_tooLongLine; }
    // The most slots one look into the saved phrases' indexes or the import
    // list's index has walked (the latter forgotten once TakeNewPhrases()
    // hands the list over).
    size_t LongestProbe() const
    {
        return qMax(m_splitter.LongestProbe(), qMax(m_savedIndex.LongestProbe(), m_savedTwins.LongestProbe()));
    }
    // Once Done: the texts of the import list that the list gains, in file
    // order: not empty, not saved, not equal to an earlier one. Empty for
    // any other outcome.
    QStringList TakeNewPhrases();

private:
    enum class TMode { Start, Utf8, Utf8Bom, Utf16LE, Utf16BE };
    void Decode(const char *p, qsizetype n, bool last);
    bool Settled(bool nul);
    bool Saved(const QString &phrase, quint32 hash) const;
    bool FindSavedSet(QStringView phrase, quint32 hash, size_t &slot) const;
    void Fail(TOutcome why);

    QIODevice *m_file;
    qint64 m_block;
    qint64 m_size = 0;
    qint64 m_pos = 0;
    TMode m_mode = TMode::Start;
    TOutcome m_outcome = TOutcome::Running;
    bool m_strayBytes = false;
    bool m_atTextStart = true;         // nothing after the mark decoded yet
    qint64 m_tooLongLine = 0;
    QByteArray m_bytes;                // the block read, after what an earlier one left
    QString m_text;                    // the block decoded
    TPhraseSplitter m_splitter;
    QStringList m_saved;
    // m_saved by FoldedHash, the first phrase of each set equal with letter
    // case ignored; the set's later phrases by TwinHash.
    TPositionIndex m_savedIndex;
    TPositionIndex m_savedTwins;
    qsizetype m_savedTwinCount = 0;
    std::vector<qsizetype> m_skipped;  // positions in the import list of texts that are not new
    qsizetype m_newCount = 0;
};

// The text "Copy selected" and "Copy all" hand to CopyToClip: the phrases
// that are not empty, joined by CR LF and trimmed as a whole as CopyToClip
// trims, so that it keeps the text as it is; built once in a buffer of the
// right size. None when no phrase is there to copy. phrase(i) gives the i-th
// phrase, 0 <= i < count.
template <class PhraseFn>
std::optional<QString> ClipboardText(qsizetype count, PhraseFn &&phrase)
{
    qsizetype size = 0;
    for (qsizetype i = 0; i < count; ++i) {
        const qsizetype n = phrase(i).size();
        if (n > 0)
            size += n + 2;
    }
    if (size == 0)
        return std::nullopt;
    QString out;
    out.reserve(size);
    for (qsizetype i = 0; i < count; ++i) {
        const QString p = phrase(i);
        if (p.isEmpty())
            continue;
        if (!out.isEmpty())
            out += QLatin1String("\r\n");
        out += p;
    }
    const QStringView kept = TrimmedView(out);
    const qsizetype front = kept.data() - out.constData();
    out.truncate(front + kept.size());
    out.remove(0, front);
    return out;
}

// The bytes of a text export: the UTF-8 byte-order mark, then each phrase
// trimmed and followed by LF, blank ones left out; empty when no phrase is
// left. Built once into a buffer of the right size. phrase(i) gives the i-th
// phrase, 0 <= i < count.
template <class PhraseFn>
QByteArray TextExportBytes(qsizetype count, PhraseFn &&phrase)
{
    qsizetype size = 0;
    for (qsizetype i = 0; i < count; ++i) {
        const QString p = phrase(i);
        const QStringView line = TrimmedView(p);
        if (!line.isEmpty())
            size += Utf8SizeBound(line) + 1;
    }
    if (size == 0)
        return QByteArray();
    QByteArray out;
    out.resize(3 + size);
    char *w = out.data();
    *w++ = char(0xEF);
    *w++ = char(0xBB);
    *w++ = char(0xBF);
    for (qsizetype i = 0; i < count; ++i) {
        const QString p = phrase(i);
        const QStringView line = TrimmedView(p);
        if (line.isEmpty())
            continue;
        w = AppendUtf8(w, line);
        *w++ = '\n';
    }
    out.truncate(w - out.constData());
    return out;
}

// The two totals of the status bar, counted over the shown rows.
struct TSavedTotals {
    int Saved = 0;
    int Groups = 0;
    bool operator==(const TSavedTotals &o) const { return Saved == o.Saved && Groups == o.Groups; }
};

// The distinct group names among the texts added: each text is trimmed, a
// blank one is not a name, and two names are the same when they are equal
// after QString::toCaseFolded. Nothing is copied per text: a name is held
// as the text it came from (shared, not copied) and looked up by the hash
// of its folded form.
class TGroupNames {
public:
    void Add(const QString &group);
    int Count() const { return int(m_names.size()); }
    // The most slots one look into the names' index has walked so far.
    size_t LongestProbe() const { return m_index.LongestProbe(); }

private:
    struct TName {
        QString Text;
        qsizetype From = 0;
        qsizetype Size = 0;
    };

    std::vector<TName> m_names;
    TPositionIndex m_index;   // m_names by FoldedHash
};

// rowCount is the grid's row count (header row included); cell(col, row)
// reads a shown cell, empty outside the grid. When row 1's phrase is empty
// both totals are 0; otherwise Saved is the number of shown data rows and
// Groups the number of distinct non-blank group names among them.
template <class CellFn>
TSavedTotals CountSavedTotals(int rowCount, CellFn &&cell)
{
    TSavedTotals t;
    if (cell(1, 1).isEmpty())
        return t;
    t.Saved = rowCount - 1;
    TGroupNames names;
    for (int row = 1; row < rowCount; ++row)
        names.Add(cell(0, row));
    t.Groups = names.Count();
    return t;
}

QString TotalSavedText(const TSavedTotals &t);
QString TotalGroupsText(const TSavedTotals &t);
