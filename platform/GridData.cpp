// The grid's data: size, cells, rows, the row filter and sorting. The grid
// text file's writer and reader are in GridFile.cpp.
#include "platform/GridData.h"
#include "platform/Strings.h"

#include <QVarLengthArray>

#include <algorithm>
#include <numeric>

namespace {
constexpr float kDefaultColumnWidth = 64.0f;
}

TGridData::TGridData()
{
    SetColumnCount(2);
    SetRowCount(2);
}

// ---- Size ----------------------------------------------------------------

void TGridData::SetColumnCount(int count)
{
    count = qMax(0, count);
    if (count == m_colCount)
        return;
    const size_t rows = m_hidden.size();
    std::vector<QString> cells(rows * size_t(count));
    const int keep = qMin(count, m_colCount);
    for (size_t r = 0; r < rows; ++r)
        for (int c = 0; c < keep; ++c)
            cells[r * count + c] = std::move(m_cells[r * m_colCount + c]);
    m_cells.swap(cells);
    m_colCount = count;
    m_titles.resize(count);
    m_widths.resize(size_t(count), kDefaultColumnWidth);
}

void TGridData::SetRowCount(int count)
{
    count = qMax(1, count);
    const int cur = RowCount();
    if (count > cur)
        AddRows(count - cur);
    else if (count < cur)
        RemoveRows(count, cur - count);
}

void TGridData::SetAllRowCount(int count)
{
    const int old = AllRowCount();
    m_cells.resize(size_t(count) * size_t(m_colCount));
    m_hidden.resize(size_t(count), 0);
    if (m_hiddenCount > 0)
        for (int i = old; i < count; ++i)
            m_shown.push_back(i);
}

void TGridData::RebuildShown()
{
    m_hiddenCount = int(std::count(m_hidden.begin(), m_hidden.end(), char(1)));
    m_shown.clear();
    if (m_hiddenCount == 0)
        return;
    m_shown.reserve(m_hidden.size() - size_t(m_hiddenCount));
    for (size_t i = 0; i < m_hidden.size(); ++i)
        if (!m_hidden[i])
            m_shown.push_back(int(i));
}

int TGridData::DataIndex(int row) const
{
    if (row < 1)
        return -1;
    const size_t r = size_t(row - 1);
    if (m_hiddenCount > 0)
        return r < m_shown.size() ? m_shown[r] : -1;
    return r < m_hidden.size() ? int(r) : -1;
}

// ---- Cells ---------------------------------------------------------------

QString TGridData::Cells(int col, int row) const
{
    if (col < 0 || col >= m_colCount)
        return QString();
    if (row == 0)
        return m_titles.at(col);
    const int i = DataIndex(row);
    return i < 0 ? QString() : m_cells[size_t(i) * m_colCount + col];
}

bool TGridData::SetCells(int col, int row, const QString &text)
{
    if (col < 0 || col >= m_colCount)
        return false;
    if (row == 0) {
        m_titles[col] = text;
        return true;
    }
    const int i = DataIndex(row);
    if (i < 0)
        return false;
    m_cells[size_t(i) * m_colCount + col] = text;
    return true;
}

QString TGridData::AllCells(int col, int index) const
{
    if (col < 0 || col >= m_colCount || index < 0 || index >= AllRowCount())
        return QString();
    return m_cells[size_t(index) * m_colCount + col];
}

QStringView TGridData::AllCellView(int col, int index) const
{
    if (col < 0 || col >= m_colCount || index < 0 || index >= AllRowCount())
        return QStringView();
    return m_cells[size_t(index) * m_colCount + col];
}

bool TGridData::IsRowHidden(int index) const
{
    return index >= 0 && index < AllRowCount() && m_hidden[size_t(index)];
}

// ---- Rows ----------------------------------------------------------------

void TGridData::AddRows(int count)
{
    SetAllRowCount(AllRowCount() + count);
}

int TGridData::AppendRow(const QStringList &cells)
{
    const int firstIndex = AllRowCount();
    SetAllRowCount(firstIndex + 1);
    const size_t base = size_t(firstIndex) * size_t(m_colCount);
    for (int c = 0; c < cells.size() && c < m_colCount; ++c)
        m_cells[base + size_t(c)] = cells.at(c);
    return RowCount() - 1;
}

void TGridData::AppendRowsWithColumn(int col, const QStringList &texts)
{
    if (texts.isEmpty() || col < 0 || col >= m_colCount)
        return;
    const int firstIndex = AllRowCount();
    AddRows(int(texts.size()));
    const size_t w = size_t(m_colCount);
    for (qsizetype i = 0; i < texts.size(); ++i)
        m_cells[(size_t(firstIndex) + size_t(i)) * w + size_t(col)] = texts.at(i);
}

void TGridData::RemoveRows(int row, int count)
{
    const int last = qMin(RowCount() - 1, row + count - 1);
    const int first = qMax(1, row);
    if (first > last)
        return;
    std::vector<char> remove(m_hidden.size(), 0);
    for (int r = first; r <= last; ++r)
        remove[size_t(DataIndex(r))] = 1;
    RemoveIndices(remove);
}

void TGridData::RemoveIndices(const std::vector<char> &remove)
{
    size_t out = 0;
    const size_t n = m_hidden.size();
    const size_t w = size_t(m_colCount);
    for (size_t i = 0; i < n; ++i) {
        if (remove[i])
            continue;
        if (out != i) {
            for (size_t c = 0; c < w; ++c)
                m_cells[out * w + c] = std::move(m_cells[i * w + c]);
            m_hidden[out] = m_hidden[i];
        }
        ++out;
    }
    m_cells.resize(out * w);
    m_hidden.resize(out);
    RebuildShown();
}

void TGridData::Clear()
{
    m_cells.clear();
    m_hidden.clear();
    m_shown.clear();
    m_hiddenCount = 0;
    for (QString &t : m_titles)
        t.clear();
}

// ---- Column widths -------------------------------------------------------

float TGridData::ColumnWidth(int col) const
{
    return col >= 0 && col < m_colCount ? m_widths[size_t(col)] : 0.0f;
}

void TGridData::SetColumnWidth(int col, float width)
{
    if (col >= 0 && col < m_colCount)
        m_widths[size_t(col)] = width;
}

// ---- Row filter ----------------------------------------------------------

bool TGridData::HasFilter(int col) const
{
    return std::any_of(m_filter.begin(), m_filter.end(), [col](const TFilterData &f) { return f.Column == col; });
}

namespace {

// Calls keep(from, to) for each run of `text` that removing the markup
// leaves, in order, while it returns true; a tag runs from "<" to the next
// ">". A "<" with no ">" after it is kept, and so is all that follows it.
// Each character is looked at a bounded number of times.
template <class Keep>
void ForEachKeptRun(QStringView text, Keep &&keep)
{
    const qsizetype n = text.size();
    qsizetype from = 0;
    for (;;) {
        const qsizetype open = text.indexOf(u'<', from);
        if (open < 0)
            break;
        const qsizetype close = text.indexOf(u'>', open + 1);
        if (close < 0)
            break;
        if (open > from && !keep(from, open))
            return;
        from = close + 1;
    }
    if (from < n)
        keep(from, n);
}

// Whether `cell`, its markup removed and then trimmed, contains `needle`,
// as QStringView::contains finds it in that text, without building the
// text: the kept characters pass through a small buffer, searched each
// time it fills, with the last needle's length of it kept as the start of
// the next fill so that no match across the seam is missed.
bool StrippedContains(QStringView cell, QStringView needle, Qt::CaseSensitivity cs)
{
    // The trimmed text's ends: the first and the last kept character above 32.
    qsizetype first = -1;
    qsizetype last = -1;
    ForEachKeptRun(cell, [&](qsizetype from, qsizetype to) {
        const QStringView run = TrimmedView(cell.sliced(from, to - from));
        if (!run.isEmpty()) {
            if (first < 0)
                first = run.data() - cell.data();
            last = run.data() - cell.data() + run.size();
        }
        return true;
    });
    if (first < 0)
        return QStringView().contains(needle, cs);

    const qsizetype m = needle.size();
    const qsizetype capacity = qMax<qsizetype>(2048, 4 * m + 4);
    QVarLengthArray<QChar, 2048> buffer(capacity);
    QChar *const b = buffer.data();
    qsizetype used = 0;
    bool searched = false;
    bool fresh = false;   // units added since the last search
    bool found = false;
    auto search = [&] {
        searched = true;
        fresh = false;
        found = QStringView(b, used).contains(needle, cs);
        return found;
    };
    ForEachKeptRun(cell, [&](qsizetype from, qsizetype to) {
        from = qMax(from, first);
        to = qMin(to, last);
        while (from < to) {
            const qsizetype take = qMin(to - from, capacity - used);
            std::copy_n(cell.data() + from, take, b + used);
            used += take;
            from += take;
            fresh = true;
            if (used == capacity) {
                if (search())
                    return false;
                const qsizetype keep = qMin(used, m);
                std::copy_n(b + used - keep, keep, b);
                used = keep;
            }
        }
        return to < last;
    });
    if (found)
        return true;
    return (!searched || fresh) && search();
}

// The cell test of one filter entry.
bool CellMatches(const TFilterData &f, QStringView cell)
{
    const Qt::CaseSensitivity cs = f.CaseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive;
    if (f.Data == fcStripHTML && cell.contains(u'<'))
        return StrippedContains(cell, f.Condition, cs);
    return TrimmedView(cell).contains(f.Condition, cs);
}

} // namespace

QString TGridData::StripHTML(const QString &text)
{
    if (!text.contains(u'<'))
        return text;
    QString out;
    out.reserve(text.size());
    bool whole = false;
    ForEachKeptRun(text, [&](qsizetype from, qsizetype to) {
        whole = from == 0 && to == text.size();
        if (!whole)
            out.append(text.constData() + from, to - from);
        return !whole;
    });
    return whole ? text : out;
}

bool TGridData::RowMatchesFilter(int index) const
{
    // A row outside the grid has empty cells.
    const QString *row = index >= 0 && index < AllRowCount() ? m_cells.data() + size_t(index) * size_t(m_colCount)
                                                             : nullptr;
    bool result = true;
    bool first = true;
    for (const TFilterData &f : m_filter) {
        // An entry that cannot change the result is not tested: "or" after a
        // match, "and" after a miss.
        const bool resets = first || f.Operation == foNONE;
        first = false;
        if (!resets && (f.Operation == foOR ? result : !result))
            continue;
        const bool inside = row && f.Column >= 0 && f.Column < m_colCount;
        result = CellMatches(f, inside ? QStringView(row[f.Column]) : QStringView());
    }
    return result;
}

void TGridData::ApplyFilter()
{
    const int n = AllRowCount();
    for (int i = 0; i < n; ++i)
        m_hidden[size_t(i)] = RowMatchesFilter(i) ? 0 : 1;
    RebuildShown();
    m_filterActive = true;
}

void TGridData::RemoveFilter()
{
    UnHideRowsAll();
    m_filterActive = false;
}

void TGridData::UnHideRowsAll()
{
    if (m_hiddenCount == 0)
        return;
    std::fill(m_hidden.begin(), m_hidden.end(), char(0));
    RebuildShown();
}

// ---- Sorting -------------------------------------------------------------

void TGridData::SortByColumn(int col, bool ascending)
{
    if (col < 0 || col >= m_colCount)
        return;
    const size_t n = m_hidden.size();
    const size_t w = size_t(m_colCount);
    // The row order is sorted by comparing the cells where they are, letter
    // case folded on the fly; no folded copy of the column is made.
    std::vector<int> order(n);
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        const QString &ka = m_cells[size_t(a) * w + size_t(col)];
        const QString &kb = m_cells[size_t(b) * w + size_t(col)];
        if (ka.isEmpty() || kb.isEmpty())
            return !ka.isEmpty() && kb.isEmpty();
        const int c = FoldedCompare(ka, kb);
        return ascending ? c < 0 : c > 0;
    });
    // Rows move into their places cycle by cycle; a placed row's entry in
    // the order is marked with -1.
    std::vector<QString> held(w);
    for (size_t start = 0; start < n; ++start) {
        if (order[start] < 0 || size_t(order[start]) == start) {
            order[start] = -1;
            continue;
        }
        for (size_t c = 0; c < w; ++c)
            held[c] = std::move(m_cells[start * w + c]);
        const char heldHidden = m_hidden[start];
        size_t to = start;
        for (;;) {
            const size_t from = size_t(order[to]);
            order[to] = -1;
            if (from == start) {
                for (size_t c = 0; c < w; ++c)
                    m_cells[to * w + c] = std::move(held[c]);
                m_hidden[to] = heldHidden;
                break;
            }
            for (size_t c = 0; c < w; ++c)
                m_cells[to * w + c] = std::move(m_cells[from * w + c]);
            m_hidden[to] = m_hidden[from];
            to = from;
        }
    }
    RebuildShown();
    m_sortColumn = col;
    m_sortAscending = ascending;
}
