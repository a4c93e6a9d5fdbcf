// The grid text file: the grid data's writer and reader.
#include "platform/GridFile.h"
#include "platform/Exception.h"
#include "platform/FileIO.h"
#include "platform/GridData.h"
#include "platform/PositionIndex.h"
#include "platform/Strings.h"
#include "platform/TextCodec.h"

#include <QFileInfo>
#include <QLocale>
#include <QSysInfo>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

constexpr char16_t kCR = u'\r';
constexpr char16_t kLF = u'\n';
constexpr char16_t kTab = u'\t';
constexpr char16_t kBS = u'\b';
constexpr char16_t kNul = u'\0';
constexpr char16_t kSoh = u'\x01';

void AppendUInt(QString &out, quint32 v)
{
    char16_t buf[10];
    int pos = 10;
    do {
        buf[--pos] = char16_t(u'0' + v % 10);
        v /= 10;
    } while (v != 0);
    out.append(reinterpret_cast<const QChar *>(buf + pos), 10 - pos);
}

int DigitCount(quint32 v)
{
    int n = 1;
    while (v >= 10) {
        v /= 10;
        ++n;
    }
    return n;
}

// Writes v in decimal at out; returns the end.
char16_t *PutUInt(char16_t *out, quint32 v)
{
    char16_t *end = out + DigitCount(v);
    char16_t *p = end;
    do {
        *--p = char16_t(u'0' + v % 10);
        v /= 10;
    } while (v != 0);
    return end;
}

// Copies a cell text to out, escaped as the file holds it; returns the end.
// The copy and the look for line breaks are one pass the compiler can
// vectorise; only a text that holds one is passed over again.
char16_t *PutCellText(char16_t *out, QStringView text)
{
    const char16_t *src = text.utf16();
    const qsizetype n = text.size();
    bool lineBreak = false;
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = src[i];
        out[i] = c;
        lineBreak |= (c == kCR) | (c == kLF);
    }
    if (lineBreak)
        for (qsizetype i = 0; i < n; ++i) {
            const char16_t c = out[i];
            out[i] = c == kCR ? kTab : c == kLF ? kBS : c == kNul ? kSoh : c;
        }
    return out + n;
}

bool HoldsLineBreak(QStringView text)
{
    for (QChar c : text)
        if (c.unicode() == kCR || c.unicode() == kLF)
            return true;
    return false;
}

} // namespace

QString GridFileRefusal(const QString &path)
{
    return QStringLiteral("File contains no data or corrupt file ") + path;
}

// Replaces each of three characters by its partner.
static QString MapChars(QString text, const char16_t (&from)[3], const char16_t (&to)[3])
{
    for (QChar &c : text)
        for (int k = 0; k < 3; ++k)
            if (c.unicode() == from[k]) {
                c = QChar(to[k]);
                break;
            }
    return text;
}

QString GridEscapeText(const QString &text)
{
    if (!HoldsLineBreak(text))
        return text;
    return MapChars(text, {kCR, kLF, kNul}, {kTab, kBS, kSoh});
}

QString GridUnescapeText(const QString &text)
{
    if (!text.contains(QChar(kBS)))
        return text;
    return MapChars(text, {kTab, kBS, kSoh}, {kCR, kLF, kNul});
}

bool GridReadsBackAsIs(QStringView text)
{
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u <= kCR && (u == kCR || u == kLF || u == kBS))
            return false;
    }
    return true;
}

QString GridReadBackText(const QString &text)
{
    return GridUnescapeText(GridEscapeText(text));
}

int GridReadInt(QStringView text)
{
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n && text[i] == QLatin1Char(' '))
        ++i;
    bool negative = false;
    if (i < n && (text[i] == QLatin1Char('-') || text[i] == QLatin1Char('+'))) {
        negative = text[i] == QLatin1Char('-');
        ++i;
    }
    qint64 v = 0;
    for (; i < n; ++i) {
        const char16_t c = text[i].unicode();
        if (c < u'0' || c > u'9')
            break;
        if (v <= qint64(INT_MAX))
            v = v * 10 + (c - u'0');
    }
    if (negative)
        v = -v;
    return int(qBound(qint64(INT_MIN), v, qint64(INT_MAX)));
}

QString GridFormatWidth(float width, const QString &decimalPoint)
{
    return FormatGeneral(double(width), decimalPoint);
}

// ---- Writer --------------------------------------------------------------

// Hands the file's text to `put` piece by piece, byte-order mark first: the
// head (count and width lines), then one "col,row,text" line per non-empty
// cell. put(n, fill) gets each piece's exact length; fill(p) writes the
// piece's n units at p and returns p + n.
template <class Put>
void TGridData::PutSaveText(TGridRows rows, Put &&put) const
{
    const bool all = rows == TGridRows::All;
    const int n = all ? AllRowCount() : RowCount() - 1;
    const size_t w = size_t(m_colCount);

    QString head;
    head.append(QChar(u'\xFEFF'));
    AppendUInt(head, quint32(m_colCount));
    head.append(QLatin1Char(','));
    AppendUInt(head, quint32(n + 1));
    head.append(QChar(kLF));
    const QString dp = QLocale::system().decimalPoint();
    for (int c = 0; c < m_colCount; ++c) {
        head.append(QLatin1String("cw "));
        AppendUInt(head, quint32(c));
        head.append(QLatin1Char(','));
        head.append(GridFormatWidth(m_widths[size_t(c)], dp));
        head.append(QChar(kLF));
    }
    put(head.size(), [&](char16_t *p) { return std::copy_n(head.utf16(), head.size(), p); });

    for (int k = 0; k < n; ++k) {
        const size_t i = size_t(all ? k : DataIndex(k + 1));
        const qsizetype rowDigits = DigitCount(quint32(k + 1));
        for (size_t c = 0; c < w; ++c) {
            const QString &text = m_cells[i * w + c];
            if (text.isEmpty())
                continue;
            put(DigitCount(quint32(c)) + rowDigits + 3 + text.size(), [&](char16_t *p) {
                p = PutUInt(p, quint32(c));
                *p++ = u',';
                p = PutUInt(p, quint32(k + 1));
                *p++ = u',';
                p = PutCellText(p, text);
                *p++ = kLF;
                return p;
            });
        }
    }
}

QString TGridData::SaveText(TGridRows rows) const
{
    // The exact size first, so that the text is allocated once and written
    // through a pointer.
    qsizetype size = 0;
    PutSaveText(rows, [&](qsizetype n, const auto &) { size += n; });
    QString out(size, Qt::Uninitialized);
    char16_t *p = reinterpret_cast<char16_t *>(out.data());
    PutSaveText(rows, [&](qsizetype, const auto &fill) { p = fill(p); });
    Q_ASSERT(p == reinterpret_cast<char16_t *>(out.data()) + size);
    return out;
}

// The text as UTF-16 LE bytes; on a little-endian host these are the
// string's own units.
static QByteArray Utf16leBytes(const QString &text)
{
    if (QSysInfo::ByteOrder != QSysInfo::LittleEndian)
        return EncodeWithBom(text.mid(1), TTextEncoding::Utf16LE);
    return QByteArray(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
}

QByteArray TGridData::SaveToBytes(TGridRows rows) const
{
    return Utf16leBytes(SaveText(rows));
}

void TGridData::SaveToFile(const QString &path, TGridRows rows) const
{
    // Written beside the file and renamed over it: a failed write leaves the
    // previous file as it was.
    if (QSysInfo::ByteOrder != QSysInfo::LittleEndian) {
        WriteFileAtomically(path, SaveToBytes(rows));
        return;
    }
    // The text passes through one buffer of kGridReadBlock bytes, so that a
    // long list is never held twice, as cells and as file text; only a line
    // longer than the buffer is made on its own.
    TAtomicFileWriter out(path);
    constexpr qsizetype units = kGridReadBlock / 2;
    std::vector<char16_t> buffer(static_cast<size_t>(units));
    qsizetype used = 0;
    auto write = [&](const char16_t *p, qsizetype n) { out.Write(reinterpret_cast<const char *>(p), n * 2); };
    PutSaveText(rows, [&](qsizetype n, const auto &fill) {
        if (used + n > units) {
            write(buffer.data(), used);
            used = 0;
        }
        if (n > units) {
            std::vector<char16_t> line(static_cast<size_t>(n));
            fill(line.data());
            write(line.data(), n);
            return;
        }
        used = fill(buffer.data() + used) - buffer.data();
    });
    write(buffer.data(), used);
    out.Commit();
}

// ---- Reader --------------------------------------------------------------

namespace {

// The first LF or CR of [p, end); end when there is none.
const char16_t *FindLineEnd(const char16_t *p, const char16_t *end)
{
#if defined(__SSE2__)
    const __m128i lf = _mm_set1_epi16(short(kLF));
    const __m128i cr = _mm_set1_epi16(short(kCR));
    for (; end - p >= 8; p += 8) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
        const int hits = _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi16(v, lf), _mm_cmpeq_epi16(v, cr)));
        if (hits != 0)
            return p + (__builtin_ctz(unsigned(hits)) >> 1);
    }
#endif
    for (; p < end; ++p)
        if (*p == kLF || *p == kCR)
            return p;
    return end;
}

// Where a run of lines stopped: the units its whole lines took, and how far
// past them the text is known to hold no line end.
struct TLineRun {
    qsizetype Used = 0;
    qsizetype Scanned = 0;
};

// Calls onLine for each line of p[0, n). CR LF, LF and CR each end a line,
// and a line end at the very end starts no further line. Unless atEnd, a
// last line without its end (or ended by a CR that an LF may yet follow) is
// left for the next call, which gets it again at the start of its text with
// `scanned` set to the run's Scanned: the search for its end goes on from
// there, so that a line longer than a block is looked through only once.
template <class Fn>
TLineRun ForEachLine(const char16_t *p, qsizetype n, bool atEnd, qsizetype scanned, Fn &&onLine)
{
    const char16_t *const end = p + n;
    const char16_t *line = p;
    const char16_t *from = p + qMin(scanned, n);
    while (line < end) {
        const char16_t *e = FindLineEnd(from, end);
        const char16_t *next = e + 1;
        if (e == end || (*e == kCR && next == end)) {
            if (!atEnd)
                return {line - p, e - line};
            next = end;
        } else if (*e == kCR && *next == kLF) {
            ++next;
        }
        const bool more = onLine(line, e - line);
        line = next;
        from = next;
        if (!more)
            break;
    }
    return {line - p, 0};
}

// The number of a cell line's field as the program writes it: 1 to 9 digits
// and nothing else; -1 for any other text, which the lenient reading takes.
int PlainNumber(const char16_t *p, qsizetype n)
{
    if (n < 1 || n > 9)
        return -1;
    int v = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const unsigned d = unsigned(p[i]) - u'0';
        if (d > 9)
            return -1;
        v = v * 10 + int(d);
    }
    return v;
}

// The first comma of p[from, n); -1 when none. The commas of a cell line
// come within its first few characters.
qsizetype FindComma(const char16_t *p, qsizetype n, qsizetype from)
{
    for (qsizetype i = from; i < n; ++i)
        if (p[i] == u',')
            return i;
    return -1;
}

// The columns and rows of a count line "C,R"; an empty line leaves both
// as they are.
void ReadCountLine(QStringView line, int &cols, int &rows)
{
    if (line.isEmpty())
        return;
    const qsizetype comma = line.indexOf(QLatin1Char(','));
    cols = comma < 0 ? 0 : GridReadInt(line.left(comma));
    rows = comma < 0 ? 0 : GridReadInt(line.mid(comma + 1));
}

// The fields of a cell line "col,row,text"; false for a line that sets no
// cell: lines with fewer than two commas come from no writer, and negative
// numbers address nothing.
bool ReadCellLine(const char16_t *line, qsizetype len, int &col, int &row, QStringView &text)
{
    const qsizetype c1 = FindComma(line, len, 0);
    if (c1 < 0)
        return false;
    const qsizetype c2 = FindComma(line, len, c1 + 1);
    if (c2 < 0)
        return false;
    col = PlainNumber(line, c1);
    if (col < 0)
        col = GridReadInt(QStringView(line, c1));
    row = PlainNumber(line + c1 + 1, c2 - c1 - 1);
    if (row < 0)
        row = GridReadInt(QStringView(line + c1 + 1, c2 - c1 - 1));
    text = QStringView(line + c2 + 1, len - c2 - 1);
    return col >= 0 && row >= 0;
}

// The texts of one column: a text met again is handed out as the copy made
// the first time (a group name over many entries is held once), found by its
// place in the column's list of texts.
class TColumnTexts {
public:
    QString Take(QStringView text)
    {
        if (m_full || text.size() > kMaxSharedLength)
            return text.toString();
        // Entries of one group often follow each other.
        if (m_last >= 0 && QStringView(m_texts[size_t(m_last)]) == text)
            return m_texts[size_t(m_last)];
        const quint32 hash = HashOf(text);
        m_index.Reserve(qMin(m_texts.size() + 1, kMaxSharedTexts));
        size_t slot = 0;
        if (m_index.Find(hash, [&](size_t at) { return QStringView(m_texts[at]) == text; }, slot)) {
            m_last = qint32(m_index.PositionAt(slot));
            return m_texts[size_t(m_last)];
        }
        if (m_texts.size() == kMaxSharedTexts) {
            m_full = true;
            m_last = -1;
            m_index.Clear();
            m_texts = {};
            return text.toString();
        }
        m_index.Put(slot, hash, m_texts.size());
        m_texts.push_back(text.toString());
        m_last = qint32(m_texts.size() - 1);
        return m_texts.back();
    }

    size_t LongestProbe() const { return m_index.LongestProbe(); }

private:
    // Keyed for the run: a file cannot gather its groups in one probe run.
    static quint32 HashOf(QStringView text) { return quint32(ExactHash(text)); }

    TPositionIndex m_index;
    std::vector<QString> m_texts;
    qint32 m_last = -1;   // the text handed out last
    bool m_full = false;
};

} // namespace

// Takes the file's lines one by one: the count line decides whether the file
// is taken and sizes the grid; every later line sets a width or a cell.
class TGridData::TFileReader {
public:
    TFileReader(TGridData &grid, const TBeforeLoadChange &beforeChange, qint64 maxCells)
        : m_grid(grid)
        , m_beforeChange(beforeChange)
        , m_maxCells(maxCells)
    {
    }
    TFileReader(const TFileReader &) = delete;
    TFileReader &operator=(const TFileReader &) = delete;
    ~TFileReader()
    {
        if (!m_taken)
            return;
        size_t longest = 0;
        for (const TColumnTexts &column : m_texts)
            longest = qMax(longest, column.LongestProbe());
        m_grid.m_loadLongestProbe = longest;
    }

    // Reads the lines of p[0, n) and returns how many units they took;
    // unless atEnd, an unfinished last line is left for the next call, which
    // gets it again at the start of its text. Stops at a count line that
    // refuses the file (the grid is then unchanged).
    qsizetype Read(const char16_t *p, qsizetype n, bool atEnd)
    {
        m_textEnd = p + n;
        m_nextBS = nullptr;
        const TLineRun run = ForEachLine(p, n, atEnd, m_scanned, [this](const char16_t *line, qsizetype len) {
            if (m_taken)
                DataLine(line, len);
            else
                m_refused = !CountLine(QStringView(line, len));
            return !m_refused;
        });
        m_scanned = run.Scanned;
        return run.Used;
    }
    // Whether the count line has taken the file.
    bool Taken() const { return m_taken; }
    bool Refused() const { return m_refused; }

private:
    bool CountLine(QStringView line)
    {
        int cols = m_grid.m_colCount;
        int rows = m_grid.RowCount();
        ReadCountLine(line, cols, rows);
        // Rows hidden by a filter stay beside the file's rows: they count.
        if (!GridFits(cols, qint64(rows) + m_grid.m_hiddenCount, m_maxCells))
            return false;
        m_taken = true;
        // Every cell may change: the grid's owner hears of it once, here.
        if (m_beforeChange)
            m_beforeChange();
        SizeGrid(cols, rows);
        m_rowCount = m_grid.RowCount();
        m_texts.resize(size_t(cols));
        return true;
    }

    // Gives the grid the file's counts. The rows go first, so that the rows
    // held before never meet the file's columns, and the cells take exactly
    // the memory of the grid the file describes, whatever the grid held.
    void SizeGrid(int cols, int rows)
    {
        TGridData &g = m_grid;
        if (rows < g.RowCount())
            g.SetRowCount(rows);
        g.SetColumnCount(cols);
        const size_t all = size_t(g.AllRowCount()) + size_t(rows - g.RowCount());
        const size_t need = all * size_t(cols);
        if (g.m_cells.capacity() != need) {
            std::vector<QString> cells;
            cells.reserve(need);
            std::move(g.m_cells.begin(), g.m_cells.end(), std::back_inserter(cells));
            g.m_cells.swap(cells);
        }
        g.SetRowCount(rows);
    }

    // Whether the text from p to end holds U+0008, the escaped LF. The
    // search goes on from the last one found, so the text read is looked
    // through once.
    bool HoldsEscape(const char16_t *p, const char16_t *end)
    {
        if (m_nextBS == nullptr || m_nextBS < p) {
            const qsizetype i = QStringView(p, m_textEnd - p).indexOf(QChar(kBS));
            m_nextBS = i < 0 ? m_textEnd : p + i;
        }
        return m_nextBS < end;
    }

    void DataLine(const char16_t *line, qsizetype len)
    {
        const int cols = m_grid.m_colCount;
        if (len >= 2 && line[0] == u'c' && line[1] == u'w') {
            const QStringView text(line, len);
            const qsizetype comma = text.indexOf(QLatin1Char(','));
            if (comma < 0)
                return;
            const int col = comma > 3 ? GridReadInt(text.mid(3, comma - 3)) : 0;
            if (col >= 0 && col < cols)
                m_grid.m_widths[size_t(col)] = float(GridReadInt(text.mid(comma + 1)));
            return;
        }
        int col = 0;
        int row = 0;
        QStringView text;
        if (!ReadCellLine(line, len, col, row, text) || col >= cols || row >= m_rowCount)
            return;
        QString cell = HoldsEscape(text.utf16(), text.utf16() + text.size()) ? GridUnescapeText(text.toString())
                                                                            : m_texts[size_t(col)].Take(text);
        if (row == 0)
            m_grid.m_titles[col] = std::move(cell);
        else
            m_grid.m_cells[size_t(m_grid.DataIndex(row)) * size_t(cols) + size_t(col)] = std::move(cell);
    }

    TGridData &m_grid;
    const TBeforeLoadChange &m_beforeChange;
    const qint64 m_maxCells;
    bool m_taken = false;
    bool m_refused = false;
    int m_rowCount = 0;
    qsizetype m_scanned = 0;
    const char16_t *m_textEnd = nullptr;
    const char16_t *m_nextBS = nullptr;
    std::vector<TColumnTexts> m_texts;
};

namespace {

// Feeds the rest of a UTF-16 LE file to a line reader: read in blocks into
// one buffer, each block's whole lines taken and the unfinished rest moved
// to the front for the next. A line longer than the buffer makes room for
// the rest of the file at once, rather than growing step by step. Stops
// when the reader refuses the file or wants no more.
template <class Reader, class ReadError>
void ReadBlocks(QFile &f, Reader &reader, const ReadError &readError)
{
    QByteArray buffer(2 * kGridReadBlock, Qt::Uninitialized);
    qsizetype filled = 0;   // bytes in the buffer
    bool atEnd = false;
    while (!atEnd && !reader.Refused()) {
        if (buffer.size() - filled < kGridReadBlock)
            buffer.resize(filled + qMax(kGridReadBlock, f.bytesAvailable()));
        const qint64 got = f.read(buffer.data() + filled, buffer.size() - filled);
        if (got < 0)
            throw readError();
        filled += got;
        atEnd = got == 0;
        const qsizetype used =
            reader.Read(reinterpret_cast<const char16_t *>(buffer.constData()), filled / 2, atEnd) * 2;
        if (used > 0) {
            filled -= used;
            std::memmove(buffer.data(), buffer.constData() + used, size_t(filled));
        }
    }
}

// The lines of a grid text file handed to a sink cell by cell, as a load
// into a cleared grid would take them, with nothing kept.
class TCellReader {
public:
    explicit TCellReader(const TGridCellSink &onCell)
        : m_onCell(onCell)
    {
    }

    qsizetype Read(const char16_t *p, qsizetype n, bool atEnd)
    {
        const TLineRun run = ForEachLine(p, n, atEnd, m_scanned, [this](const char16_t *line, qsizetype len) {
            if (m_taken)
                return DataLine(line, len);
            // A cleared grid: two columns and the header row.
            ReadCountLine(QStringView(line, len), m_cols, m_rows);
            m_taken = GridFits(m_cols, m_rows);
            m_refused = !m_taken;
            return m_taken;
        });
        m_scanned = run.Scanned;
        return run.Used;
    }
    bool Taken() const { return m_taken; }
    // Whether the reading is over before the file's end: refused, or the
    // sink wants no more.
    bool Refused() const { return m_refused || m_stopped; }
    int Columns() const { return m_cols; }
    int Rows() const { return m_rows; }

private:
    bool DataLine(const char16_t *line, qsizetype len)
    {
        int col = 0;
        int row = 0;
        QStringView text;
        if ((len >= 2 && line[0] == u'c' && line[1] == u'w') || !ReadCellLine(line, len, col, row, text)
            || col >= m_cols || row == 0 || row >= m_rows)
            return true;
        if (text.contains(QChar(kBS))) {
            m_unescaped = GridUnescapeText(text.toString());
            text = m_unescaped;
        }
        m_stopped = !m_onCell(col, row, text);
        return !m_stopped;
    }

    const TGridCellSink &m_onCell;
    int m_cols = 2;
    int m_rows = 1;
    bool m_taken = false;
    bool m_refused = false;
    bool m_stopped = false;
    qsizetype m_scanned = 0;
    QString m_unescaped;
};

} // namespace

void ReadGridFileCells(const QString &path, const TGridCellSink &onCell, int *cols, int *rows)
{
    QFile f;
    OpenRegularFile(f, path);
    auto readError = [&] {
        return EFileError(QStringLiteral("Cannot read file \"%1\". %2").arg(path, f.errorString()));
    };
    TCellReader reader(onCell);
    if (f.peek(2) != QByteArrayLiteral("\xFF\xFE") || QSysInfo::ByteOrder != QSysInfo::LittleEndian) {
        // Another encoding: read whole and decoded, as a load does.
        const QByteArray bytes = f.readAll();
        if (f.error() != QFileDevice::NoError)
            throw readError();
        const QString text = DecodeByBom(bytes).Text;
        reader.Read(reinterpret_cast<const char16_t *>(text.constData()), text.size(), true);
    } else {
        f.skip(2);
        ReadBlocks(f, reader, readError);
    }
    if (!reader.Taken())
        throw EFileError(GridFileRefusal(QFileInfo(path).absoluteFilePath()));
    if (cols)
        *cols = reader.Columns();
    if (rows)
        *rows = reader.Rows();
}

bool TGridData::LoadFromBytes(const QByteArray &bytes, const TBeforeLoadChange &beforeChange, qint64 maxCells)
{
    // A UTF-16 LE file is read where it lies on a little-endian host; any
    // other encoding is decoded first.
    QString decoded;
    const char16_t *p = nullptr;
    qsizetype n = 0;
    const bool le16 = bytes.size() >= 2 && uchar(bytes[0]) == 0xFF && uchar(bytes[1]) == 0xFE;
    if (le16 && QSysInfo::ByteOrder == QSysInfo::LittleEndian) {
        p = reinterpret_cast<const char16_t *>(bytes.constData() + 2);
        n = (bytes.size() - 2) / 2;
    } else {
        decoded = DecodeByBom(bytes).Text;
        p = reinterpret_cast<const char16_t *>(decoded.constData());
        n = decoded.size();
    }
    TFileReader reader(*this, beforeChange, maxCells);
    reader.Read(p, n, true);
    return reader.Taken();
}

void TGridData::LoadFromFile(const QString &path, const TBeforeLoadChange &beforeChange)
{
    QFile f;
    OpenRegularFile(f, path);
    auto readError = [&] {
        return EFileError(QStringLiteral("Cannot read file \"%1\". %2").arg(path, f.errorString()));
    };
    auto refusal = [&] { return EFileError(GridFileRefusal(QFileInfo(path).absoluteFilePath())); };

    const QByteArray mark = f.peek(2);
    if (mark != QByteArrayLiteral("\xFF\xFE") || QSysInfo::ByteOrder != QSysInfo::LittleEndian) {
        // Another encoding: read whole and decoded.
        const QByteArray bytes = f.readAll();
        if (f.error() != QFileDevice::NoError)
            throw readError();
        f.close();
        if (!LoadFromBytes(bytes, beforeChange))
            throw refusal();
        return;
    }

    f.skip(2);
    TFileReader reader(*this, beforeChange, kMaxGridCells);
    ReadBlocks(f, reader, readError);
    if (!reader.Taken())
        throw refusal();
}
