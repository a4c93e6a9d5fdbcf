// The grid text file: TGrid's writer and reader.
#include "platform/GridFile.h"
#include "platform/Exception.h"
#include "platform/FileIO.h"
#include "platform/Grid.h"
#include "platform/IniFile.h"
#include "platform/TextCodec.h"

#include <QFileInfo>
#include <QLocale>
#include <QSysInfo>

namespace {

// A file may not make the grid hold more cells or columns than this: a
// damaged count line of a few bytes must not exhaust memory. A million
// two-column entries use 2 000 001 cells.
constexpr qint64 kMaxCells = 10'000'000;
constexpr int kMaxColumns = 1024;

constexpr char16_t kCR = u'\r';
constexpr char16_t kLF = u'\n';
constexpr char16_t kTab = u'\t';
constexpr char16_t kBS = u'\b';
constexpr char16_t kNul = u'\0';
constexpr char16_t kSoh = u'\x01';

void appendUInt(QString &out, quint32 v)
{
    char16_t buf[10];
    int pos = 10;
    do {
        buf[--pos] = char16_t(u'0' + v % 10);
        v /= 10;
    } while (v != 0);
    out.append(reinterpret_cast<const QChar *>(buf + pos), 10 - pos);
}

bool holdsLineBreak(QStringView text)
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
static QString mapChars(QString text, const char16_t (&from)[3], const char16_t (&to)[3])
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
    if (!holdsLineBreak(text))
        return text;
    return mapChars(text, {kCR, kLF, kNul}, {kTab, kBS, kSoh});
}

QString GridUnescapeText(const QString &text)
{
    if (!text.contains(QChar(kBS)))
        return text;
    return mapChars(text, {kTab, kBS, kSoh}, {kCR, kLF, kNul});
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
    QString s = QString::number(double(width), 'g', 15);
    if (decimalPoint != QLatin1String("."))
        s.replace(QLatin1Char('.'), decimalPoint);
    return s;
}

// ---- Writer --------------------------------------------------------------

QString TGrid::saveText(TGridRows rows) const
{
    const bool all = rows == TGridRows::All;
    const int n = all ? AllRowCount() : RowCount() - 1;
    const size_t w = size_t(m_colCount);
    auto indexOf = [&](int k) { return all ? k : dataIndex(k + 1); };

    // Size the text once: numbers and separators take at most 24 characters
    // per cell line.
    qsizetype estimate = 32 + qsizetype(w) * 40;
    for (int k = 0; k < n; ++k) {
        const size_t i = size_t(indexOf(k));
        for (size_t c = 0; c < w; ++c)
            if (const qsizetype len = m_cells[i * w + c].size())
                estimate += len + 24;
    }
    QString out;
    out.reserve(estimate);

    out.append(QChar(u'\xFEFF'));
    appendUInt(out, quint32(m_colCount));
    out.append(QLatin1Char(','));
    appendUInt(out, quint32(n + 1));
    out.append(QChar(kLF));
    const QString dp = QLocale::system().decimalPoint();
    for (int c = 0; c < m_colCount; ++c) {
        out.append(QLatin1String("cw "));
        appendUInt(out, quint32(c));
        out.append(QLatin1Char(','));
        out.append(GridFormatWidth(m_widths[size_t(c)], dp));
        out.append(QChar(kLF));
    }
    for (int k = 0; k < n; ++k) {
        const size_t i = size_t(indexOf(k));
        for (size_t c = 0; c < w; ++c) {
            const QString &text = m_cells[i * w + c];
            if (text.isEmpty())
                continue;
            appendUInt(out, quint32(c));
            out.append(QLatin1Char(','));
            appendUInt(out, quint32(k + 1));
            out.append(QLatin1Char(','));
            if (holdsLineBreak(text))
                out.append(GridEscapeText(text));
            else
                out.append(text);
            out.append(QChar(kLF));
        }
    }
    return out;
}

// The text as UTF-16 LE bytes; on a little-endian host these are the
// string's own units, handed out without a copy while `text` lives.
static QByteArray utf16leBytes(const QString &text, bool copy)
{
    if (QSysInfo::ByteOrder != QSysInfo::LittleEndian)
        return EncodeWithBom(text.mid(1), TTextEncoding::Utf16LE);
    const auto *data = reinterpret_cast<const char *>(text.utf16());
    const qsizetype size = text.size() * 2;
    return copy ? QByteArray(data, size) : QByteArray::fromRawData(data, size);
}

QByteArray TGrid::SaveToBytes(TGridRows rows) const
{
    return utf16leBytes(saveText(rows), true);
}

void TGrid::SaveToFile(const QString &path, TGridRows rows) const
{
    // Built whole first, then written beside the file and renamed over it:
    // a failed write leaves the previous file as it was.
    const QString text = saveText(rows);
    TIniFile::WriteFileAtomically(path, utf16leBytes(text, false));
}

// ---- Reader --------------------------------------------------------------

bool TGrid::LoadFromBytes(const QByteArray &bytes)
{
    // A UTF-16 LE file is parsed where it lies on a little-endian host; any
    // other encoding is decoded first.
    QString decoded;
    const QChar *p = nullptr;
    qsizetype n = 0;
    const bool le16 = bytes.size() >= 2 && uchar(bytes[0]) == 0xFF && uchar(bytes[1]) == 0xFE;
    if (le16 && QSysInfo::ByteOrder == QSysInfo::LittleEndian) {
        p = reinterpret_cast<const QChar *>(bytes.constData() + 2);
        n = (bytes.size() - 2) / 2;
    } else {
        decoded = DecodeByBom(bytes).Text;
        p = decoded.constData();
        n = decoded.size();
    }
    qsizetype pos = 0;

    // Next line [b, e); CR LF, LF and CR each end a line, and a line end at
    // the very end starts no further line.
    auto nextLine = [&](qsizetype &b, qsizetype &e) {
        if (pos >= n)
            return false;
        b = pos;
        e = pos;
        while (e < n && p[e].unicode() != kLF && p[e].unicode() != kCR)
            ++e;
        pos = e;
        if (pos < n)
            pos += (p[pos].unicode() == kCR && pos + 1 < n && p[pos + 1].unicode() == kLF) ? 2 : 1;
        return true;
    };
    auto findComma = [&](qsizetype from, qsizetype e) {
        for (qsizetype i = from; i < e; ++i)
            if (p[i].unicode() == u',')
                return i;
        return qsizetype(-1);
    };
    auto view = [&](qsizetype b, qsizetype e) { return QStringView(p + b, e - b); };

    qsizetype b = 0, e = 0;
    if (!nextLine(b, e))
        return false;
    int cols = m_colCount;
    int rows = RowCount();
    if (e > b) {
        const qsizetype comma = findComma(b, e);
        cols = comma < 0 ? 0 : GridReadInt(view(b, comma));
        rows = comma < 0 ? 0 : GridReadInt(view(comma + 1, e));
    }
    if (cols < 1 || rows < 1 || cols > kMaxColumns || qint64(cols) * qint64(rows) > kMaxCells)
        return false;

    BeginUpdate();
    struct EndAtExit {
        TGrid *g;
        ~EndAtExit() { g->EndUpdate(); }
    } endAtExit{this};
    // Every cell may change: the view is refreshed once, at the end.
    beginStructural();
    SetColumnCount(cols);
    SetRowCount(rows);

    const size_t w = size_t(m_colCount);
    const int rowCount = RowCount();
    while (nextLine(b, e)) {
        if (e - b >= 2 && p[b] == QLatin1Char('c') && p[b + 1] == QLatin1Char('w')) {
            const qsizetype comma = findComma(b, e);
            if (comma < 0)
                continue;
            const int col = comma > b + 3 ? GridReadInt(view(b + 3, comma)) : 0;
            if (col >= 0 && col < cols)
                m_widths[size_t(col)] = float(GridReadInt(view(comma + 1, e)));
            continue;
        }
        // Lines with fewer than two commas come from no writer: skipped.
        const qsizetype c1 = findComma(b, e);
        if (c1 < 0)
            continue;
        const qsizetype c2 = findComma(c1 + 1, e);
        if (c2 < 0)
            continue;
        const int col = GridReadInt(view(b, c1));
        const int row = GridReadInt(view(c1 + 1, c2));
        if (col < 0 || col >= cols || row < 0 || row >= rowCount)
            continue;
        QString cell(p + c2 + 1, e - c2 - 1);
        if (cell.contains(QChar(kBS)))
            cell = GridUnescapeText(cell);
        if (row == 0)
            m_titles[col] = std::move(cell);
        else
            m_cells[size_t(dataIndex(row)) * w + size_t(col)] = std::move(cell);
    }
    return true;
}

void TGrid::LoadFromFile(const QString &path)
{
    if (!LoadFromBytes(ReadWholeFile(path)))
        throw EFileError(GridFileRefusal(QFileInfo(path).absoluteFilePath()));
}
