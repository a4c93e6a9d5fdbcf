// The grid text file: loading and saving 100 000 and 1 000 000 entries, a
// file of one long line beside the same bytes in short lines, and sorting
// by a column; each beside its floor.
//
// Load floor: what any loader must at least do, the file read in blocks into
// one buffer used again for each, and each cell's text copied once into
// storage reserved once, or shared where the program's loader shares it
// (TLoadFloor). Beside it, a reference: the whole file
// read with one read, with one owned string made per cell, each allocated
// once, in a list reserved once. Save floors: the same cells encoded into one
// buffer of the exact size and written with one write; and the same written
// beside the file, synced and renamed over it as the program's save does.
//
// Every measured run starts with the allocator's free memory given back to
// the system (ReleaseFreeMemory), the data file in the page cache.
#include "bench/BenchSupport.h"
#include "platform/Grid.h"
#include "platform/GridFile.h"
#include "platform/PositionIndex.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QStringView>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <numeric>
#include <string>
#include <functional>
#include <unordered_map>
#include <vector>

namespace {

constexpr qint64 kLongLineUnits = 50'000'000;   // 100 MB of UTF-16

// ---- Reading ----------------------------------------------------------------

// The whole file with one read into a buffer of its size.
QByteArray ReadAtOnce(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        qFatal("cannot open %s", qPrintable(path));
    struct stat st {};
    ::fstat(fd, &st);
    QByteArray bytes(qsizetype(st.st_size), Qt::Uninitialized);
    qsizetype got = 0;
    while (got < bytes.size()) {
        const ssize_t n = ::read(fd, bytes.data() + got, size_t(bytes.size() - got));
        if (n <= 0)
            break;
        got += n;
    }
    ::close(fd);
    bytes.truncate(got);
    return bytes;
}

qint64 LeadingNumber(QStringView text, qsizetype &pos)
{
    qint64 n = 0;
    while (pos < text.size() && text[pos].isDigit())
        n = n * 10 + (text[pos++].unicode() - u'0');
    return n;
}

// Calls onCount with the cell count the first line promises, capped as
// the reader caps it, then onCell with the text of every further line from
// its second comma on (a width line "cw col,width" has one comma and gives
// its width). The bytes are UTF-16 LE with a byte-order mark, read as they
// lie on a little-endian machine.
template <class CountFn, class CellFn>
void SplitCells(const QByteArray &bytes, CountFn &&onCount, CellFn &&onCell)
{
    const QStringView text(reinterpret_cast<const char16_t *>(bytes.constData()) + 1, bytes.size() / 2 - 1);
    qsizetype lineEnd = text.indexOf(u'\n');
    if (lineEnd < 0)
        return;
    qsizetype pos = 0;
    const qint64 cols = LeadingNumber(text, pos);
    ++pos;
    const qint64 rows = LeadingNumber(text, pos);
    onCount(std::min(cols * rows, kMaxGridCells));
    for (qsizetype start = lineEnd + 1; start < text.size(); start = lineEnd + 1) {
        lineEnd = text.indexOf(u'\n', start);
        if (lineEnd < 0)
            lineEnd = text.size();
        const QStringView line = text.sliced(start, lineEnd - start);
        qsizetype comma = line.indexOf(u',');
        const qsizetype second = comma < 0 ? -1 : line.indexOf(u',', comma + 1);
        if (second >= 0)
            comma = second;
        onCell(line.sliced(comma + 1));
    }
}

// ---- The load floor -----------------------------------------------------------

// Where a cell's text lies in the floor's store.
struct TFloorText {
    quint32 At = 0;
    quint32 Size = 0;
};

// A hash of a text's bytes taken eight at a time: the texts looked up are
// short, and a hash of one unit a step would cost more than the lookup.
quint32 FloorHash(QStringView text)
{
    const auto *p = reinterpret_cast<const unsigned char *>(text.utf16());
    const size_t size = size_t(text.size()) * 2;
    quint64 h = 0x9E3779B97F4A7C15ull ^ size;
    auto mix = [&h](quint64 w) {
        h = (h ^ w) * 0xFF51AFD7ED558CCDull;
        h ^= h >> 32;
    };
    size_t i = 0;
    for (; i + 8 <= size; i += 8) {
        quint64 w;
        std::memcpy(&w, p + i, 8);
        mix(w);
    }
    if (i < size) {
        // The last eight bytes, overlapping the ones taken, or fewer bytes
        // when the text is shorter than eight.
        quint64 w = 0;
        if (size >= 8)
            std::memcpy(&w, p + size - 8, 8);
        else
            for (size_t k = 0; k < size; ++k)
                w |= quint64(p[k]) << (8 * k);
        mix(w);
    }
    h *= 0xC4CEB9FE1A85EC53ull;
    return quint32(h ^ (h >> 32));
}

// What any loader of the file must at least do. The file is read in blocks
// of kGridReadBlock bytes into one buffer used again for every block, as the
// program reads it; its lines are found, the count line's numbers read, the
// width lines passed over, and each cell line's column read and its text
// copied once into one store reserved to the file's size (a reservation
// touches no page: only the texts written do). Each non-empty cell keeps
// where its text lies, in file order, in a list reserved to the count line's
// cells. A text that the program's loader shares is not copied again: the
// cell refers to the first copy, found by the loader's own rule. Within a
// column, a text of at most kMaxSharedLength units without an escaped line
// break is looked up among the texts the column has kept so far, in an
// open-addressing index of their hashes; a column that meets a new text
// once it has kept kMaxSharedTexts different ones shares no more and drops
// its index. A floor that copied a text the loader shares would touch
// memory that the loader never touches, and one that shared more would do
// less than the loader must. The escapes of a text holding an escaped line
// break are mapped back in its copy, as the loader maps them; the look for
// them goes once through each block. A text longer than a block is copied
// piece by piece as the blocks come, never held whole in the buffer.
class TLoadFloor {
public:
    explicit TLoadFloor(const QString &path);

    std::u16string Texts;
    std::vector<TFloorText> Cells;

private:
    enum class TPart { Counts, Widths, Numbers, Text, TextGoingOn };

    // The texts one column has kept, to be shared.
    struct TColumnTexts {
        TPositionIndex Index;
        std::vector<TFloorText> Kept;
        bool Full = false;
    };

    // Takes the units [p, end) of the file after its byte-order mark.
    void Take(const char16_t *p, const char16_t *end);
    // Whether the block's text from p to end holds U+0008, the escaped LF.
    bool HoldsEscape(const char16_t *p, const char16_t *end);
    // A cell's text, whole in the block: shared with an earlier copy, or
    // copied.
    void KeepText(QStringView text, bool escaped);
    // A cell's text already copied to the store piece by piece: shared
    // with an earlier copy (and the new one dropped), or kept.
    void KeepCopied(TFloorText copy, bool escaped);
    // Whether the current column holds an earlier copy of `text` to share,
    // by the loader's rule; when it has none, `copy`, where the text is or
    // is about to be copied, is kept for the texts after it.
    bool Shared(QStringView text, TFloorText copy, TFloorText &earlier);
    // A text in the store as the next cell's.
    void Keep(TFloorText text);

    TPart m_part = TPart::Counts;
    qint64 m_number = 0;       // the number being read
    qint64 m_columns = 0;
    qint64 m_widthsLeft = 0;
    int m_commas = 0;          // of the cell line being read
    qint64 m_column = 0;       // of the cell line being read
    TFloorText m_open;         // the text of a line that goes on in the next block
    bool m_openEscaped = false;
    const char16_t *m_blockEnd = nullptr;
    const char16_t *m_nextEscape = nullptr;   // in the block, or its end; null: not looked for
    std::vector<TColumnTexts> m_columnTexts;
};

TLoadFloor::TLoadFloor(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        qFatal("cannot open %s", qPrintable(path));
    struct stat st {};
    ::fstat(fd, &st);
    Texts.reserve(size_t(st.st_size / 2));
    const std::unique_ptr<char[]> buffer(new char[size_t(kGridReadBlock)]);
    qsizetype skip = 2;   // the byte-order mark
    qsizetype odd = 0;    // a byte of a unit whose second byte is not read yet
    for (;;) {
        const ssize_t got = ::read(fd, buffer.get() + odd, size_t(kGridReadBlock - odd));
        if (got <= 0)
            break;
        const qsizetype filled = odd + got;
        const qsizetype from = std::min(skip, filled);
        skip -= from;
        const qsizetype units = (filled - from) / 2;
        const auto *p = reinterpret_cast<const char16_t *>(buffer.get() + from);
        Take(p, p + units);
        odd = filled - from - units * 2;
        if (odd != 0)
            buffer[0] = buffer[filled - 1];
    }
    ::close(fd);
}

void TLoadFloor::Take(const char16_t *p, const char16_t *end)
{
    auto lineEnd = [end](const char16_t *from) {
        const qsizetype i = QStringView(from, end - from).indexOf(u'\n');
        return i < 0 ? end : from + i;
    };
    m_blockEnd = end;
    m_nextEscape = nullptr;
    while (p < end) {
        switch (m_part) {
        case TPart::Counts:
            for (; p < end && m_part == TPart::Counts; ++p) {
                if (*p == u',') {
                    m_columns = m_number;
                    m_number = 0;
                } else if (*p == u'\n') {
                    Cells.reserve(size_t(std::min(m_columns * m_number, kMaxGridCells)));
                    m_columnTexts.resize(size_t(m_columns));
                    m_widthsLeft = m_columns;
                    m_part = m_widthsLeft > 0 ? TPart::Widths : TPart::Numbers;
                } else {
                    m_number = m_number * 10 + (*p - u'0');
                }
            }
            break;
        case TPart::Widths: {
            const char16_t *e = lineEnd(p);
            p = e;
            if (e < end) {
                ++p;
                if (--m_widthsLeft == 0)
                    m_part = TPart::Numbers;
            }
            break;
        }
        case TPart::Numbers:
            for (; p < end && m_part == TPart::Numbers; ++p) {
                if (*p == u',') {
                    if (++m_commas == 2)
                        m_part = TPart::Text;
                } else if (*p == u'\n') {
                    m_commas = 0;
                    m_column = 0;
                } else if (m_commas == 0) {
                    m_column = m_column * 10 + (*p - u'0');
                }
            }
            break;
        case TPart::Text:
        case TPart::TextGoingOn: {
            const char16_t *e = lineEnd(p);
            const bool whole = e < end;
            const bool escaped = HoldsEscape(p, e);
            if (m_part == TPart::Text && whole) {
                KeepText(QStringView(p, e - p), escaped);
            } else {
                if (m_part == TPart::Text) {
                    m_open = {quint32(Texts.size()), 0};
                    m_openEscaped = false;
                    m_part = TPart::TextGoingOn;
                }
                Texts.append(p, size_t(e - p));
                m_openEscaped |= escaped;
                if (whole) {
                    m_open.Size = quint32(Texts.size() - m_open.At);
                    KeepCopied(m_open, m_openEscaped);
                }
            }
            p = e;
            if (whole) {
                ++p;
                m_part = TPart::Numbers;
                m_commas = 0;
                m_column = 0;
            }
            break;
        }
        }
    }
}

bool TLoadFloor::HoldsEscape(const char16_t *p, const char16_t *end)
{
    if (m_nextEscape == nullptr || m_nextEscape < p) {
        const qsizetype i = QStringView(p, m_blockEnd - p).indexOf(u'\b');
        m_nextEscape = i < 0 ? m_blockEnd : p + i;
    }
    return m_nextEscape < end;
}

// Maps the file's escapes in a text back to the characters they stand for.
void MapEscapesBack(char16_t *p, qsizetype n)
{
    for (char16_t *e = p + n; p < e; ++p)
        *p = *p == u'\t' ? u'\r' : *p == u'\b' ? u'\n' : *p == u'\x01' ? u'\0' : *p;
}

void TLoadFloor::KeepText(QStringView text, bool escaped)
{
    const TFloorText copy{quint32(Texts.size()), quint32(text.size())};
    TFloorText earlier;
    if (!escaped && Shared(text, copy, earlier)) {
        Keep(earlier);
        return;
    }
    Texts.append(text.utf16(), size_t(text.size()));
    if (escaped)
        MapEscapesBack(Texts.data() + copy.At, copy.Size);
    Keep(copy);
}

void TLoadFloor::KeepCopied(TFloorText copy, bool escaped)
{
    TFloorText earlier;
    if (escaped) {
        MapEscapesBack(Texts.data() + copy.At, copy.Size);
    } else if (Shared(QStringView(Texts.data() + copy.At, copy.Size), copy, earlier)) {
        Texts.resize(copy.At);
        Keep(earlier);
        return;
    }
    Keep(copy);
}

bool TLoadFloor::Shared(QStringView text, TFloorText copy, TFloorText &earlier)
{
    if (m_column >= m_columns || text.size() > kMaxSharedLength)
        return false;
    TColumnTexts &column = m_columnTexts[size_t(m_column)];
    if (column.Full)
        return false;
    const quint32 hash = FloorHash(text);
    column.Index.Reserve(std::min(column.Kept.size() + 1, kMaxSharedTexts));
    size_t slot = 0;
    const bool found = column.Index.Find(
        hash,
        [&](size_t at) {
            const TFloorText t = column.Kept[at];
            return QStringView(Texts.data() + t.At, t.Size) == text;
        },
        slot);
    if (found) {
        earlier = column.Kept[column.Index.PositionAt(slot)];
        return true;
    }
    if (column.Kept.size() == kMaxSharedTexts) {
        column = {};
        column.Full = true;
        return false;
    }
    column.Index.Put(slot, hash, column.Kept.size());
    column.Kept.push_back(copy);
    return false;
}

void TLoadFloor::Keep(TFloorText text)
{
    if (text.Size != 0)
        Cells.push_back(text);
}

// Whether the floor keeps the texts of the program's loader: every
// non-empty cell's, row by row, column by column, each held alike: two
// cells refer to one copy in the floor's store exactly when the loader
// hands them one string, so a floor that copies a text the loader shares,
// or shares one the loader copies, is caught.
bool FloorKeepsTheLoadersTexts(const QString &path)
{
    TGrid g;
    g.LoadFromFile(path);
    const TLoadFloor floor(path);
    std::unordered_map<const QChar *, quint32> floorCopyOf;   // by the loader's string
    std::unordered_map<quint32, const QChar *> loaderCopyOf;  // by the floor's copy
    size_t k = 0;
    for (int row = 0; row < g.AllRowCount(); ++row)
        for (int col = 0; col < g.ColumnCount(); ++col) {
            const QString cell = g.AllCells(col, row);
            if (cell.isEmpty())
                continue;
            if (k == floor.Cells.size())
                return false;
            const TFloorText t = floor.Cells[k++];
            if (QStringView(floor.Texts.data() + t.At, t.Size) != cell)
                return false;
            const auto f = floorCopyOf.try_emplace(cell.constData(), t.At).first;
            const auto l = loaderCopyOf.try_emplace(t.At, cell.constData()).first;
            if (f->second != t.At || l->second != cell.constData())
                return false;
        }
    return k == floor.Cells.size();
}

// The floor's load of the file; its storage is given back outside the
// timing, as the program's grid is.
void MeasureLoadFloor(benchmark::State &state, const QString &path)
{
    if (!FloorKeepsTheLoadersTexts(path)) {
        state.SkipWithError("the floor keeps other texts than the loader");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        ReleaseFreeMemory();
        state.ResumeTiming();
        {
            const TLoadFloor floor(path);
            benchmark::DoNotOptimize(floor.Cells.data());
            state.PauseTiming();
        }
        state.ResumeTiming();
    }
    state.counters["file_MiB"] = double(QFileInfo(path).size()) / (1 << 20);
}

void BM_LoadFloor(benchmark::State &state)
{
    MeasureLoadFloor(state, BenchDataFile(int(state.range(0))));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_LoadFloorStrings(benchmark::State &state)
{
    const QString path = BenchDataFile(int(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        ReleaseFreeMemory();
        state.ResumeTiming();
        {
            std::vector<QString> cells;
            {
                const QByteArray bytes = ReadAtOnce(path);
                SplitCells(
                    bytes, [&](qint64 count) { cells.reserve(size_t(count)); },
                    [&](QStringView cell) { cells.emplace_back(cell.toString()); });
            }
            benchmark::DoNotOptimize(cells.data());
            state.PauseTiming();
        }
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// The program's load of the file into a new grid; the grid is made and
// destroyed outside the timing.
void LoadGridFile(benchmark::State &state, const QString &path)
{
    for (auto _ : state) {
        state.PauseTiming();
        auto g = std::make_unique<TGrid>();
        ReleaseFreeMemory();
        state.ResumeTiming();
        g->LoadFromFile(path);
        benchmark::DoNotOptimize(g->RowCount());
        state.PauseTiming();
        g.reset();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * QFileInfo(path).size());
    state.counters["file_MiB"] = double(QFileInfo(path).size()) / (1 << 20);
}

void BM_GridLoad(benchmark::State &state)
{
    LoadGridFile(state, BenchDataFile(int(state.range(0))));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// A file whose one phrase is 100 MB long (1), beside the same bytes in
// lines of a 40-character phrase each (0).
void BM_GridLoadLongLine(benchmark::State &state)
{
    LoadGridFile(state, BenchLongLineDataFile(kLongLineUnits, state.range(0) != 0));
}

void BM_LoadFloorLongLine(benchmark::State &state)
{
    const QString path = BenchLongLineDataFile(kLongLineUnits, state.range(0) != 0);
    MeasureLoadFloor(state, path);
    state.SetBytesProcessed(state.iterations() * QFileInfo(path).size());
}

// ---- Writing ----------------------------------------------------------------

struct TFloorCell {
    int Col = 0;
    int Row = 0;
    QString Text;
};

// What the save floors write: the file's count and width lines as they are,
// and the cells of the grid loaded from it.
struct TFloorGrid {
    QString Head;
    std::vector<TFloorCell> Cells;
};

TFloorGrid FloorGridOf(const QString &path, const TGrid &g)
{
    TFloorGrid f;
    const QByteArray bytes = ReadAtOnce(path);
    const QStringView text(reinterpret_cast<const char16_t *>(bytes.constData()) + 1, bytes.size() / 2 - 1);
    qsizetype end = 0;
    for (int line = 0; line <= g.ColumnCount(); ++line)
        end = text.indexOf(u'\n', end) + 1;
    f.Head = text.first(end).toString();
    for (int row = 0; row < g.AllRowCount(); ++row)
        for (int col = 0; col < g.ColumnCount(); ++col) {
            QString cell = g.AllCells(col, row);
            if (!cell.isEmpty())
                f.Cells.push_back({col, row + 1, std::move(cell)});
        }
    return f;
}

int Digits(int n)
{
    int d = 1;
    while (n >= 10) {
        n /= 10;
        ++d;
    }
    return d;
}

char16_t *PutNumber(char16_t *out, int n)
{
    const int d = Digits(n);
    for (int i = d - 1; i >= 0; --i, n /= 10)
        out[i] = char16_t(u'0' + n % 10);
    return out + d;
}

// The file's bytes, encoded through one buffer of 256 KiB used again for
// every block, each full block handed to `write`: what any writer of the
// file must at least do. A text longer than the buffer is handed over from
// where it lies.
void EncodeFloorGrid(const TFloorGrid &f, std::vector<char16_t> &buffer,
                     const std::function<void(const char16_t *, qsizetype)> &write)
{
    const qsizetype size = qsizetype(buffer.size());
    char16_t *const start = buffer.data();
    char16_t *out = start;
    auto room = [&](qsizetype n) {
        if ((out - start) + n > size) {
            write(start, out - start);
            out = start;
        }
    };
    *out++ = 0xFEFF;
    room(f.Head.size());
    out = std::copy_n(f.Head.utf16(), f.Head.size(), out);
    for (const TFloorCell &c : f.Cells) {
        const qsizetype len = c.Text.size();
        const bool inBuffer = len + 24 <= size;
        room(Digits(c.Col) + 1 + Digits(c.Row) + 1 + (inBuffer ? len + 1 : 0));
        out = PutNumber(out, c.Col);
        *out++ = u',';
        out = PutNumber(out, c.Row);
        *out++ = u',';
        if (inBuffer) {
            out = std::copy_n(c.Text.utf16(), len, out);
        } else {
            write(start, out - start);
            out = start;
            write(reinterpret_cast<const char16_t *>(c.Text.utf16()), len);
        }
        room(1);
        *out++ = u'\n';
    }
    write(start, out - start);
}

// ---- Saving -----------------------------------------------------------------

void BM_GridSave(benchmark::State &state)
{
    const QString path = BenchDataFile(int(state.range(0)));
    TGrid g;
    g.LoadFromFile(path);
    QTemporaryDir dir;
    const QString out = dir.filePath(QStringLiteral("saved.qbrd"));
    for (auto _ : state) {
        state.PauseTiming();
        ReleaseFreeMemory();
        state.ResumeTiming();
        g.SaveToFile(out, TGridRows::All);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// range(1): 0 one plain write, 1 with the sync and rename.
void BM_SaveFloor(benchmark::State &state)
{
    const QString path = BenchDataFile(int(state.range(0)));
    TFloorGrid cells;
    {
        TGrid g;
        g.LoadFromFile(path);
        cells = FloorGridOf(path, g);
    }
    std::vector<char16_t> buffer(static_cast<size_t>(kGridReadBlock / 2));
    {
        QByteArray bytes;
        EncodeFloorGrid(cells, buffer, [&](const char16_t *p, qsizetype n) {
            bytes.append(reinterpret_cast<const char *>(p), n * 2);
        });
        if (bytes != ReadAtOnce(path)) {
            state.SkipWithError("the floor's bytes differ from the program's file");
            return;
        }
    }
    QTemporaryDir dir;
    const QString out = dir.filePath(QStringLiteral("saved.qbrd"));
    for (auto _ : state) {
        state.PauseTiming();
        ReleaseFreeMemory();
        state.ResumeTiming();
        BenchWriteFile(
            out,
            [&](const TBenchWrite &write) {
                EncodeFloorGrid(cells, buffer, [&](const char16_t *p, qsizetype n) {
                    write(reinterpret_cast<const char *>(p), n * 2);
                });
            },
            state.range(1) != 0);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// ---- Sorting ----------------------------------------------------------------

// The program's sort of all rows by a column (range(1)), ascending, each
// run on the list in its file order.
void BM_GridSort(benchmark::State &state)
{
    const QString path = BenchDataFile(int(state.range(0)));
    const int col = int(state.range(1));
    std::unique_ptr<TGrid> g;
    for (auto _ : state) {
        state.PauseTiming();
        g.reset();
        g = std::make_unique<TGrid>();
        g->LoadFromFile(path);
        ReleaseFreeMemory();
        state.ResumeTiming();
        g->SortByColumn(col, true);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// Beside it: a stable sort of the row numbers by the same column's texts
// compared as they are (letter case kept), empty ones last; the texts were
// taken from the grid before.
void BM_SortFloor(benchmark::State &state)
{
    const QString path = BenchDataFile(int(state.range(0)));
    std::vector<QString> texts;
    {
        TGrid g;
        g.LoadFromFile(path);
        for (int i = 0; i < g.AllRowCount(); ++i)
            texts.push_back(g.AllCells(int(state.range(1)), i));
    }
    for (auto _ : state) {
        state.PauseTiming();
        ReleaseFreeMemory();
        state.ResumeTiming();
        std::vector<int> order(texts.size());
        std::iota(order.begin(), order.end(), 0);
        std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
            const QString &ta = texts[size_t(a)];
            const QString &tb = texts[size_t(b)];
            if (ta.isEmpty() || tb.isEmpty())
                return !ta.isEmpty() && tb.isEmpty();
            return ta < tb;
        });
        benchmark::DoNotOptimize(order.data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

} // namespace

BENCHMARK(BM_LoadFloor)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadFloorStrings)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GridLoad)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GridLoadLongLine)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadFloorLongLine)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GridSave)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveFloor)->ArgsProduct({{100'000, 1'000'000}, {0, 1}})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GridSort)->ArgsProduct({{100'000, 1'000'000}, {0, 1}})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SortFloor)->ArgsProduct({{100'000, 1'000'000}, {0, 1}})->Unit(benchmark::kMillisecond);
