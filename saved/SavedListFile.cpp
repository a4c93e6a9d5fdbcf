#include "saved/SavedListFile.h"
#include "platform/Exception.h"
#include "platform/GridData.h"
#include "platform/GridFile.h"
#include "platform/Guard.h"
#include "platform/Strings.h"
#include "saved/DataFrmShared.h"

#include <QDateTime>
#include <QFileInfo>

#include <algorithm>

// ---- Rows compared whole ------------------------------------------------------------

namespace {

// A cell of a row, blank past its end.
template <class Row>
QStringView CellOf(const Row &row, qsizetype c)
{
    return c < qsizetype(row.size()) ? QStringView(row[typename Row::size_type(c)]) : QStringView();
}

// The cells of a row up to the last one not empty: what a comparison with
// blank cells padded reads, and what the row's hash covers.
template <class Row>
qsizetype FilledLength(const Row &row)
{
    qsizetype n = qsizetype(row.size());
    while (n > 0 && CellOf(row, n - 1).isEmpty())
        --n;
    return n;
}

// A hash of every cell, so that rows equal when padded share it.
template <class Row>
quint32 RowHash(const Row &row)
{
    const qsizetype n = FilledLength(row);
    quint64 h = ExactHash(CellOf(row, 0));
    for (qsizetype c = 1; c < n; ++c)
        h = ExactHash(CellOf(row, c), h);
    return quint32(h ^ (h >> 32));
}

template <class A, class B>
bool SameRow(const A &a, const B &b)
{
    const qsizetype n = qMax(qsizetype(a.size()), qsizetype(b.size()));
    for (qsizetype c = 0; c < n; ++c)
        if (CellOf(a, c) != CellOf(b, c))
            return false;
    return true;
}

// Whether every cell of a row is blank: such a row is no entry.
template <class Row>
bool AllBlank(const Row &row)
{
    for (qsizetype c = 0; c < qsizetype(row.size()); ++c)
        if (!TrimmedView(CellOf(row, c)).isEmpty())
            return false;
    return true;
}

} // namespace

// ---- Sets of rows ---------------------------------------------------------------------

template <class Row>
bool TEntrySet::Find(quint32 hash, const Row &cells, size_t &slot) const
{
    return m_index.Find(hash, [&](size_t at) { return SameRow(m_rows[at], cells); }, slot);
}

bool TEntrySet::Insert(const QStringList &cells)
{
    m_index.Reserve(m_rows.size() + 1);
    const quint32 hash = RowHash(cells);
    size_t slot = 0;
    if (Find(hash, cells, slot))
        return false;
    m_index.Put(slot, hash, m_rows.size());
    m_rows.push_back(cells);
    return true;
}

qsizetype TEntrySet::IndexOf(TRowView cells) const
{
    size_t slot = 0;
    if (m_rows.empty() || !Find(RowHash(cells), cells, slot))
        return -1;
    return qsizetype(m_index.PositionAt(slot));
}

void TEntrySet::Clear()
{
    m_rows = {};
    m_index.Clear();
}

// ---- The entries to take in ---------------------------------------------------------

namespace {

// Whether a list's text is the file's text once written and read back.
bool ReadsBackAs(QStringView listText, QStringView fileText)
{
    return listText == fileText
        || (listText.size() == fileText.size() && !GridReadsBackAsIs(listText)
            && GridReadBackText(listText.toString()) == fileText);
}

// A row of the list in the form the file gives it back (GridReadBackText):
// a text that reads back as it is is only viewed, another is held changed.
// The views stay valid until the next row is read.
class TReadBackRow {
public:
    TRowView Of(const TGridData &list, int row)
    {
        const size_t cols = size_t(qMax(0, list.ColumnCount()));
        m_views.resize(cols);
        if (m_texts.size() < cols)
            m_texts.resize(cols);
        for (size_t c = 0; c < cols; ++c) {
            const QStringView text = list.AllCellView(int(c), row);
            if (GridReadsBackAsIs(text)) {
                m_views[c] = text;
            } else {
                m_texts[c] = GridReadBackText(text.toString());
                m_views[c] = m_texts[c];
            }
        }
        return m_views;
    }

private:
    std::vector<QStringView> m_views;
    std::vector<QString> m_texts;
};

// Decides row by row which rows of the file on disk the list lacks, each
// row compared whole, every cell. The file usually holds the list itself,
// in the same order, with a few entries more: a row equal to the list's
// next row in order is held, at the cost of one comparison. Every other row
// is kept as a candidate, and one pass over the list at the end drops the
// candidates it holds. Only when candidates grow many (the file holds the
// list in another order) is the list indexed by hash, once, and each
// further row looked up. The list's texts are compared in the form the file
// gives them back.
class TIncomingFilter {
public:
    TIncomingFilter(const TGridData &list, const TEntrySet *removed, const TEntrySet *keptAside)
        : m_list(list)
        , m_rows(list.AllRowCount())
        , m_removed(removed)
        , m_keptAside(keptAside)
    {
    }

    // Offers one row of the file: its cells, group first, phrase second.
    void Offer(TRowView cells, TIncomingRows &out)
    {
        if (AllBlank(cells))
            return;
        if (m_next < m_rows && IsListRow(m_next, cells)) {
            ++m_next;
            return;
        }
        if (m_indexed) {
            const int at = ListRowOf(cells);
            if (at >= 0) {
                m_next = at + 1;
                return;
            }
        }
        if ((m_removed && m_removed->Contains(cells)) || (m_keptAside && m_keptAside->Contains(cells))
            || m_taken.Contains(cells))
            return;
        // At least a group and a phrase, even when the file left them out.
        const qsizetype count = qMax(qsizetype(2), qsizetype(cells.size()));
        QStringList row;
        row.reserve(count);
        for (qsizetype c = 0; c < count; ++c)
            row << CellOf(cells, c).toString();
        m_taken.Insert(row);
        out.Rows.push_back(std::move(row));
        if (!m_indexed && out.Rows.size() > kMaxCandidates) {
            BuildIndex();
            out.Rows.erase(std::remove_if(out.Rows.begin(), out.Rows.end(),
                                          [&](const QStringList &r) { return ListRowOf(ViewsOf(r)) >= 0; }),
                           out.Rows.end());
        }
    }

    // Drops the candidates that the list holds somewhere; gives every row
    // the file's columns.
    void Finish(TIncomingRows &out)
    {
        out.LongestProbe = m_index.LongestProbe();
        for (QStringList &row : out.Rows)
            row.resize(qMax(row.size(), qsizetype(out.Columns)));
        if (m_indexed || out.Rows.empty())
            return;
        // Until the list is indexed, the candidates are the rows taken, in
        // the order they were. The candidates' phrase lengths first: a list
        // row of another length is passed over without reading its texts (a
        // text read back keeps its length).
        std::vector<quint64> lengths(kLengthWords, 0);
        bool longer = false;
        for (const QStringList &r : out.Rows) {
            const qsizetype len = r.at(1).size();
            if (len < qsizetype(kLengthWords * 64))
                lengths[size_t(len) / 64] |= quint64(1) << (len % 64);
            else
                longer = true;
        }
        std::vector<bool> held(out.Rows.size(), false);
        TReadBackRow readBack;
        for (int i = 0; i < m_rows; ++i) {
            const qsizetype len = m_list.AllCellView(1, i).size();
            if (len < qsizetype(kLengthWords * 64) ? !(lengths[size_t(len) / 64] >> (len % 64) & 1) : !longer)
                continue;
            const qsizetype at = m_taken.IndexOf(readBack.Of(m_list, i));
            if (at >= 0)
                held[size_t(at)] = true;
        }
        size_t kept = 0;
        for (size_t k = 0; k < out.Rows.size(); ++k)
            if (!held[k])
                out.Rows[kept++] = std::move(out.Rows[k]);
        out.Rows.resize(kept);
    }

private:
    static constexpr size_t kMaxCandidates = 65536;
    static constexpr size_t kLengthWords = 1024;   // phrase lengths below 65 536, a bit each

    // Whether the list's row i, read back, is the file's row, every cell.
    bool IsListRow(int i, TRowView cells) const
    {
        // The phrase first, which tells most rows apart.
        if (!ReadsBackAs(m_list.AllCellView(1, i), CellOf(cells, 1)))
            return false;
        const qsizetype n = qMax(qsizetype(m_list.ColumnCount()), qsizetype(cells.size()));
        for (qsizetype c = 0; c < n; ++c)
            if (c != 1 && !ReadsBackAs(m_list.AllCellView(int(c), i), CellOf(cells, c)))
                return false;
        return true;
    }

    TRowView ViewsOf(const QStringList &row)
    {
        m_views.assign(row.cbegin(), row.cend());
        return m_views;
    }

    void BuildIndex()
    {
        // The hashes first, in one pass; then each put in, with the slot of
        // a later one asked for ahead, so that the index's memory is not
        // waited on row by row.
        TReadBackRow readBack;
        std::vector<quint32> hashes(static_cast<size_t>(m_rows));
        for (int i = 0; i < m_rows; ++i)
            hashes[size_t(i)] = RowHash(readBack.Of(m_list, i));
        m_index.Reserve(size_t(m_rows));
        constexpr int ahead = 16;
        for (int i = 0; i < m_rows; ++i) {
            if (i + ahead < m_rows)
                m_index.Prefetch(hashes[size_t(i + ahead)]);
            size_t slot = 0;
            // A list may hold a row twice; once in the index is enough.
            if (!m_index.Find(
                    hashes[size_t(i)], [&](size_t at) { return IsListRow(int(at), readBack.Of(m_list, i)); }, slot))
                m_index.Put(slot, hashes[size_t(i)], size_t(i));
        }
        m_indexed = true;
    }

    int ListRowOf(TRowView cells) const
    {
        size_t slot = 0;
        if (!m_index.Find(RowHash(cells), [&](size_t at) { return IsListRow(int(at), cells); }, slot))
            return -1;
        return int(m_index.PositionAt(slot));
    }

    const TGridData &m_list;
    const int m_rows;
    const TEntrySet *m_removed;
    const TEntrySet *m_keptAside;
    int m_next = 0;            // the list's row that the file's next row is compared with first
    bool m_indexed = false;
    TPositionIndex m_index;    // the list's rows (as read back), once indexed
    TEntrySet m_taken;         // the rows taken so far, each once
    std::vector<QStringView> m_views;
};

// The file read whole into a grid: for a file whose cells are not in the
// order the program writes them, where rows cannot be told apart as they
// pass.
TIncomingRows IncomingFromLoadedFile(const QString &path, const TGridData &list, const TEntrySet *removed,
                                     const TEntrySet *keptAside)
{
    TGridData theirs;
    theirs.Clear();
    theirs.LoadFromFile(path);
    TIncomingRows out;
    out.Columns = qMax(2, theirs.ColumnCount());
    TIncomingFilter filter(list, removed, keptAside);
    std::vector<QStringView> cells(size_t(qMax(0, theirs.ColumnCount())));
    for (int i = 0; i < theirs.AllRowCount(); ++i) {
        for (size_t c = 0; c < cells.size(); ++c)
            cells[c] = theirs.AllCellView(int(c), i);
        filter.Offer(cells, out);
    }
    filter.Finish(out);
    return out;
}

} // namespace

TIncomingRows EntriesToTakeIn(const QString &path, const TGridData &list, const TEntrySet *removed,
                              const TEntrySet *keptAside)
{
    // The file passes cell by cell; the cells of one row are gathered, and a
    // row is judged when the next one starts. Only the rows taken are kept,
    // each with every cell the file gives it.
    TIncomingFilter filter(list, removed, keptAside);
    TIncomingRows out;
    std::vector<QString> cells(2);
    std::vector<QStringView> views;
    int row = -1;
    int lastCol = -1;
    int used = 0;   // cells of the row gathered so far
    bool ordered = true;
    auto judge = [&] {
        views.assign(cells.cbegin(), cells.cbegin() + used);
        filter.Offer(views, out);
    };
    int cols = 2;
    ReadGridFileCells(
        path,
        [&](int col, int r, QStringView text) {
            if (r < row || (r == row && col <= lastCol)) {
                ordered = false;
                return false;
            }
            if (r != row) {
                if (row >= 0)
                    judge();
                for (int c = 0; c < used; ++c)
                    cells[size_t(c)].resize(0);
                row = r;
                used = 0;
            }
            if (size_t(col) >= cells.size())
                cells.resize(size_t(col) + 1);
            // Cells left out of the file are empty.
            used = col + 1;
            lastCol = col;
            cells[size_t(col)].resize(0);
            cells[size_t(col)].append(text);
            return true;
        },
        &cols);
    if (!ordered)
        return IncomingFromLoadedFile(path, list, removed, keptAside);
    if (row >= 0)
        judge();
    out.Columns = qMax(2, cols);
    filter.Finish(out);
    return out;
}

// ---- Kept files ------------------------------------------------------------------------

namespace {

QString TimeSuffix(const char *why)
{
    return QLatin1Char('.') + QLatin1String(why) + QLatin1Char('-')
        + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
}

} // namespace

QString UnreadableSuffix()
{
    return TimeSuffix("unreadable");
}

QString OtherCopySuffix()
{
    return TimeSuffix("other-copy");
}

QString KeptText(const QString &what, const QString &kept)
{
    return QStringLiteral("%1 has been moved to \"%2\" and is kept there.").arg(what, kept);
}

// ---- One window's hold on the file ------------------------------------------------------

TSavedListFile::TSavedListFile(QString path)
    : m_path(std::move(path))
{
}

void TSavedListFile::SetPath(const QString &path)
{
    m_path = path;
    Forget();
}

void TSavedListFile::Held()
{
    m_stamp = FileStampOf(m_path);
    m_removed.Clear();
}

void TSavedListFile::Forget()
{
    m_stamp = TFileStamp();
}

bool TSavedListFile::Unchanged() const
{
    return FileStampOf(m_path) == m_stamp;
}

void TSavedListFile::NoteRemoved(const QStringList &cells)
{
    // Kept as the file gives the row back, which is what it is matched
    // with.
    if (AllBlank(cells))
        return;
    QStringList readBack;
    readBack.reserve(cells.size());
    for (const QString &cell : cells)
        readBack << GridReadBackText(cell);
    m_removed.Insert(readBack);
}

QString TSavedListFile::KeepUnreadableAtStart(const std::exception &why)
{
    const QString text = ErrorBoxText(ExceptionMessage(why));
    // Only a file holds entries. A folder in its place cannot be written
    // over, and a named pipe or a device holds nothing to keep. A file that
    // cannot even be opened (no permission, too many links) stays where it
    // is, and every write is refused while it cannot be.
    if (!QFileInfo(m_path).isFile() || FileStampOf(m_path).Error != 0)
        return text;
    try {
        // Under the lock of every write, so that no copy replaces the file
        // between the look at it and the move.
        const TFolderLock lock(QFileInfo(m_path).absolutePath(), LockTimeoutMs);
        // Replaced since it was read: another copy of the program wrote it,
        // and the next write takes that copy's entries in.
        if (!Unchanged())
            return text;
        const QString kept = MoveAside(m_path, UnreadableSuffix());
        Forget();
        return text + QLatin1Char(' ') + KeptText(QStringLiteral("It"), kept);
    } catch (const std::exception &e) {
        m_unreadableInPlace = true;
        return text + QStringLiteral(" It could not be moved aside and is not written over. ")
            + ErrorBoxText(ExceptionMessage(e));
    }
}

namespace {

// Thrown right before the replace when the lock file at its path is no
// longer the file this copy locked.
struct ELockFileReplaced {
};

} // namespace

void TSavedListFile::Save(const TGridData &list, const TAppendRows &append, const TWriteList &write,
                          std::vector<TSaveNote> &notes)
{
    const QString folder = QFileInfo(m_path).absolutePath();
    TFolderLock lock(folder, LockTimeoutMs);
    // A folder that is not there is no lock's fault: the write says why.
    if (!lock.Held() && OnUnlocked && QFileInfo(folder).isDir() && !std::exchange(m_toldUnlocked, true))
        OnUnlocked(QStringLiteral("%1, so saved searches that another copy of Quellbrook saves at the same moment "
                                  "may be lost.")
                       .arg(lock.Why()));
    if (m_unreadableInPlace)
        MoveUnreadableInPlace(notes);
    for (;;) {
        // Only "no such file" means no file: a data file that cannot even be
        // looked at may hold entries, and nothing is written over it.
        const TFileStamp onDisk = FileStampOf(m_path);
        if (onDisk.Error != 0)
            throw EFileError(QStringLiteral("Cannot read file \"%1\". %2").arg(m_path, SystemReason(onDisk.Error)));
        if (onDisk.Exists && onDisk != m_stamp)
            TakeIn(list, append, notes);
        if (BeforeReplace)
            BeforeReplace();
        try {
            // Another copy that came after the lock file was removed or
            // replaced has locked another file and may be writing too: the
            // file now there is locked, and what that copy wrote taken in.
            const TBeforeReplaceCheck check([&] {
                if (!lock.LockFileInPlace())
                    throw ELockFileReplaced();
            });
            write();
            break;
        } catch (const ELockFileReplaced &) {
            lock.LockAgain();
        }
    }
    Held();
}

void TSavedListFile::MoveUnreadableInPlace(std::vector<TSaveNote> &notes)
{
    // Unless another copy has replaced it since, the file that could not be
    // read at start is still in the way.
    if (Unchanged()) {
        QString kept;
        try {
            kept = MoveAside(m_path, UnreadableSuffix());
        } catch (const std::exception &e) {
            throw EFileError(QStringLiteral("The data file \"%1\" could not be read at start and cannot be moved "
                                            "aside, so the list is not saved over it. %2")
                                 .arg(m_path, ExceptionMessage(e)));
        }
        Forget();
        notes.push_back({KeptText(QStringLiteral("The data file that could not be read at start"), kept),
                         TMsgDlgType::mtInformation});
    }
    m_unreadableInPlace = false;
}

void TSavedListFile::TakeIn(const TGridData &list, const TAppendRows &append, std::vector<TSaveNote> &notes)
{
    TIncomingRows in;
    try {
        in = EntriesToTakeIn(m_path, list, &m_removed, &m_keptAside);
    } catch (const std::exception &e) {
        // Only a file holds entries; anything else in its place is left to
        // the write, which reports it.
        if (!QFileInfo(m_path).isFile())
            return;
        QString kept;
        try {
            kept = MoveAside(m_path, UnreadableSuffix());
        } catch (const std::exception &moveError) {
            throw EFileError(ErrorBoxText(ExceptionMessage(e))
                             + QStringLiteral(" It cannot be moved aside, so the list is not saved over it. ")
                             + ExceptionMessage(moveError));
        }
        notes.push_back({ErrorBoxText(ExceptionMessage(e)) + QLatin1Char(' ') + KeptText(QStringLiteral("It"), kept),
                         TMsgDlgType::mtError});
        return;
    }
    if (in.Rows.empty())
        return;
    if (GridFits(qMax(list.ColumnCount(), in.Columns),
                 DataFormShared::RowsAfterTakingIn(list, qint64(in.Rows.size())))) {
        append(in);
        return;
    }
    // Both lists together are more than one data file can hold: the other
    // copy's new entries go into a file of their own beside the data file,
    // once; from then on this window counts them as kept.
    TGridData aside;
    aside.Clear();
    aside.SetColumnCount(in.Columns);
    aside.SetCells(0, 0, DataFormShared::kGroupTitle);
    aside.SetCells(1, 0, DataFormShared::kPhraseTitle);
    for (const QStringList &row : in.Rows)
        aside.AppendRow(row);
    const QString kept = WriteAside(m_path, OtherCopySuffix(), aside.SaveToBytes(TGridRows::All));
    for (const QStringList &row : in.Rows)
        m_keptAside.Insert(row);
    notes.push_back({QStringLiteral("Another copy of Quellbrook saved %1 saved searches that do not fit into this "
                                    "list. They have been written to \"%2\" and are kept there.")
                         .arg(in.Rows.size())
                         .arg(kept),
                     TMsgDlgType::mtWarning});
}
