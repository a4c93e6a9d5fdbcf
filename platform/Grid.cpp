#include "platform/Grid.h"
#include "platform/Forms.h"
#include "platform/GridView.h"
#include "platform/Strings.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QVarLengthArray>
#include <QVBoxLayout>

#include <algorithm>
#include <numeric>

namespace {
constexpr float kDefaultColumnWidth = 64.0f;
}

TGrid::TGrid(QWidget *parent)
    : QWidget(parent)
{
    m_model = new TGridModel(this);
    m_view = new TGridView(this);
    m_view->setModel(m_model);
    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->addWidget(m_view);

    QHeaderView *hh = m_view->horizontalHeader();
    connect(hh, &QHeaderView::sectionClicked, this, &TGrid::onHeaderClicked);
    connect(hh, &QHeaderView::sectionResized, this,
            [this](int col, int, int newSize) { onSectionResized(col, newSize); });
    connect(hh, &QHeaderView::sectionDoubleClicked, this, [this](int) { Q_EMIT DblClick(); });
    connect(m_view, &QAbstractItemView::clicked, this,
            [this](const QModelIndex &i) { Q_EMIT CellClick(i.column(), i.row() + 1); });
    connect(m_view, &QAbstractItemView::doubleClicked, this,
            [this](const QModelIndex &i) { Q_EMIT CellDblClick(i.column(), i.row() + 1); });
    connect(m_view->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { onViewSelectionChanged(); });

    BeginUpdate();
    SetColumnCount(2);
    SetRowCount(2);
    EndUpdate();
}

TGrid::~TGrid()
{
    // The view asks the grid for texts until it is gone: it goes first.
    delete m_view;
    m_view = nullptr;
}

QAbstractItemModel *TGrid::Model() const { return m_model; }
QTableView *TGrid::View() const { return m_view; }

// ---- Size ----------------------------------------------------------------

int TGrid::RowCount() const
{
    return 1 + int(m_hiddenCount > 0 ? m_shown.size() : m_hidden.size());
}

void TGrid::SetColumnCount(int count)
{
    count = qMax(0, count);
    if (count == m_colCount)
        return;
    beginStructural();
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
    endStructural();
}

void TGrid::SetRowCount(int count)
{
    count = qMax(1, count);
    const int cur = RowCount();
    if (count > cur)
        appendRows(count - cur, nullptr);
    else if (count < cur)
        RemoveRows(count, cur - count);
}

void TGrid::appendRows(int n, const QStringList *cells)
{
    const int firstRow = RowCount();
    const bool fine = m_updateCount == 0;
    if (fine)
        m_model->BeginInsert(firstRow - 1, firstRow + n - 2);
    else
        beginStructural();
    const int firstIndex = AllRowCount();
    setAllRowCount(firstIndex + n);
    if (cells) {
        const size_t base = size_t(firstIndex) * size_t(m_colCount);
        for (int c = 0; c < cells->size() && c < m_colCount; ++c)
            m_cells[base + size_t(c)] = cells->at(c);
    }
    if (fine) {
        m_model->EndInsert();
        refreshSelection();
    } else {
        endStructural();
    }
}

void TGrid::setAllRowCount(int count)
{
    const int old = AllRowCount();
    m_cells.resize(size_t(count) * size_t(m_colCount));
    m_hidden.resize(size_t(count), 0);
    if (m_hiddenCount > 0)
        for (int i = old; i < count; ++i)
            m_shown.push_back(i);
}

void TGrid::rebuildShown()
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

int TGrid::dataIndex(int row) const
{
    if (row < 1)
        return -1;
    const size_t r = size_t(row - 1);
    if (m_hiddenCount > 0)
        return r < m_shown.size() ? m_shown[r] : -1;
    return r < m_hidden.size() ? int(r) : -1;
}

int TGrid::RealRowIndex(int row) const { return dataIndex(row); }

// ---- Cells ---------------------------------------------------------------

QString TGrid::Cells(int col, int row) const
{
    if (col < 0 || col >= m_colCount)
        return QString();
    if (row == 0)
        return m_titles.at(col);
    const int i = dataIndex(row);
    return i < 0 ? QString() : m_cells[size_t(i) * m_colCount + col];
}

void TGrid::SetCells(int col, int row, const QString &text)
{
    if (col < 0 || col >= m_colCount)
        return;
    if (row == 0) {
        m_titles[col] = text;
    } else {
        const int i = dataIndex(row);
        if (i < 0)
            return;
        m_cells[size_t(i) * m_colCount + col] = text;
    }
    cellChanged(col, row);
}

QString TGrid::AllCells(int col, int index) const
{
    if (col < 0 || col >= m_colCount || index < 0 || index >= AllRowCount())
        return QString();
    return m_cells[size_t(index) * m_colCount + col];
}

bool TGrid::IsRowHidden(int index) const
{
    return index >= 0 && index < AllRowCount() && m_hidden[size_t(index)];
}

void TGrid::cellChanged(int col, int row)
{
    if (m_updateCount > 0) {
        // Inside a batch the view is refreshed once at the end.
        beginStructural();
        return;
    }
    if (row == 0)
        Q_EMIT m_model->headerDataChanged(Qt::Horizontal, col, col);
    else {
        const QModelIndex i = m_model->index(row - 1, col);
        Q_EMIT m_model->dataChanged(i, i);
    }
}

// ---- Rows ----------------------------------------------------------------

int TGrid::AddRow()
{
    appendRows(1, nullptr);
    return RowCount() - 1;
}

int TGrid::AppendRow(const QStringList &cells)
{
    appendRows(1, &cells);
    return RowCount() - 1;
}

void TGrid::AppendRowsWithColumn(int col, const QStringList &texts)
{
    if (texts.isEmpty() || col < 0 || col >= m_colCount)
        return;
    BeginUpdate();
    const int firstIndex = AllRowCount();
    appendRows(int(texts.size()), nullptr);
    const size_t w = size_t(m_colCount);
    for (qsizetype i = 0; i < texts.size(); ++i)
        m_cells[(size_t(firstIndex) + size_t(i)) * w + size_t(col)] = texts.at(i);
    EndUpdate();
}

void TGrid::DeleteRow(int row) { RemoveRows(row, 1); }

void TGrid::RemoveRows(int row, int count)
{
    const int last = qMin(RowCount() - 1, row + count - 1);
    const int first = qMax(1, row);
    if (first > last)
        return;
    std::vector<char> remove(m_hidden.size(), 0);
    for (int r = first; r <= last; ++r)
        remove[size_t(dataIndex(r))] = 1;
    const bool fine = m_updateCount == 0;
    if (fine) {
        // The view drops its selection of removed rows; the grid's block is
        // clamped instead.
        m_syncingView = true;
        m_model->BeginRemove(first - 1, last - 1);
    } else {
        beginStructural();
    }
    removeIndices(remove);
    if (fine) {
        m_model->EndRemove();
        m_syncingView = false;
        refreshSelection();
    } else {
        endStructural();
    }
}

void TGrid::removeIndices(const std::vector<char> &remove)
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
    rebuildShown();
}

void TGrid::Clear()
{
    beginStructural();
    m_cells.clear();
    m_hidden.clear();
    m_shown.clear();
    m_hiddenCount = 0;
    for (QString &t : m_titles)
        t.clear();
    endStructural();
}

// ---- Column widths -------------------------------------------------------

float TGrid::ColumnWidth(int col) const
{
    return col >= 0 && col < m_colCount ? m_widths[size_t(col)] : 0.0f;
}

void TGrid::SetColumnWidth(int col, float width)
{
    if (col < 0 || col >= m_colCount)
        return;
    m_widths[size_t(col)] = width;
    if (m_updateCount > 0 || m_resetOpen)
        return;
    m_syncingView = true;
    m_view->horizontalHeader()->resizeSection(col, qMax(0, qRound(width)));
    m_syncingView = false;
}

void TGrid::onSectionResized(int col, int newSize)
{
    if (m_syncingView || col < 0 || col >= m_colCount)
        return;
    m_widths[size_t(col)] = float(newSize);
    Q_EMIT ColumnWidthChanged(col);
}

// ---- Batches -------------------------------------------------------------

void TGrid::BeginUpdate()
{
    ++m_updateCount;
}

void TGrid::EndUpdate()
{
    if (m_updateCount == 0)
        return;
    if (--m_updateCount > 0)
        return;
    if (m_resetOpen) {
        m_resetOpen = false;
        endReset();
    }
    m_view->viewport()->update();
}

void TGrid::beginStructural()
{
    if (m_updateCount > 0) {
        if (!m_resetOpen) {
            m_resetOpen = true;
            m_model->BeginReset();
        }
        return;
    }
    m_model->BeginReset();
}

void TGrid::endStructural()
{
    if (m_updateCount > 0)
        return;
    endReset();
}

void TGrid::endReset()
{
    m_syncingView = true;
    m_model->EndReset();
    m_syncingView = false;
    syncViewAfterReset();
}

void TGrid::syncViewAfterReset()
{
    QHeaderView *hh = m_view->horizontalHeader();
    m_syncingView = true;
    for (int c = 0; c < m_colCount; ++c)
        hh->resizeSection(c, qMax(0, qRound(m_widths[size_t(c)])));
    m_syncingView = false;
    if (m_sortColumn >= 0 && m_sortColumn < m_colCount) {
        hh->setSortIndicatorShown(true);
        hh->setSortIndicator(m_sortColumn, m_sortAscending ? Qt::AscendingOrder : Qt::DescendingOrder);
    } else {
        hh->setSortIndicatorShown(false);
    }
    refreshSelection();
}

// ---- Row filter ----------------------------------------------------------

void TGrid::AddFilter(const TFilterData &entry) { m_filter.append(entry); }
void TGrid::ClearFilter() { m_filter.clear(); }

bool TGrid::HasFilter(int col) const
{
    return std::any_of(m_filter.begin(), m_filter.end(), [col](const TFilterData &f) { return f.Column == col; });
}

namespace {

// Calls keep(from, to) for each run of `text` that removing the markup
// leaves, in order, while it returns true; a tag runs from "<" to the next
// ">". A "<" with no ">" after it is kept, and so is all that follows it.
// Each character is looked at a bounded number of times.
template <class Keep>
void forEachKeptRun(QStringView text, Keep &&keep)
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
bool strippedContains(QStringView cell, QStringView needle, Qt::CaseSensitivity cs)
{
    // The trimmed text's ends: the first and the last kept character above 32.
    qsizetype first = -1;
    qsizetype last = -1;
    forEachKeptRun(cell, [&](qsizetype from, qsizetype to) {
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
    forEachKeptRun(cell, [&](qsizetype from, qsizetype to) {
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
bool cellMatches(const TFilterData &f, QStringView cell)
{
    const Qt::CaseSensitivity cs = f.CaseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive;
    if (f.Data == fcStripHTML && cell.contains(u'<'))
        return strippedContains(cell, f.Condition, cs);
    return TrimmedView(cell).contains(f.Condition, cs);
}

} // namespace

QString TGrid::StripHTML(const QString &text)
{
    if (!text.contains(u'<'))
        return text;
    QString out;
    out.reserve(text.size());
    bool whole = false;
    forEachKeptRun(text, [&](qsizetype from, qsizetype to) {
        whole = from == 0 && to == text.size();
        if (!whole)
            out.append(text.constData() + from, to - from);
        return !whole;
    });
    return whole ? text : out;
}

bool TGrid::RowMatchesFilter(int index) const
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
        result = cellMatches(f, inside ? QStringView(row[f.Column]) : QStringView());
    }
    return result;
}

void TGrid::ApplyFilter()
{
    beginStructural();
    const int n = AllRowCount();
    for (int i = 0; i < n; ++i)
        m_hidden[size_t(i)] = RowMatchesFilter(i) ? 0 : 1;
    rebuildShown();
    m_filterActive = true;
    endStructural();
}

void TGrid::RemoveFilter()
{
    UnHideRowsAll();
    m_filterActive = false;
}

void TGrid::UnHideRowsAll()
{
    if (m_hiddenCount == 0)
        return;
    beginStructural();
    std::fill(m_hidden.begin(), m_hidden.end(), char(0));
    rebuildShown();
    endStructural();
}

// ---- Sorting -------------------------------------------------------------

void TGrid::SortByColumn(int col, bool ascending)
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
    beginStructural();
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
    rebuildShown();
    m_sortColumn = col;
    m_sortAscending = ascending;
    endStructural();
}

void TGrid::onHeaderClicked(int col)
{
    const bool ascending = col == m_sortColumn ? !m_sortAscending : true;
    Guard([&] {
        SortByColumn(col, ascending);
        Q_EMIT HeaderClick(col);
    });
}

// ---- Selection -----------------------------------------------------------

void TGrid::SetSelection(const TGridRect &rect)
{
    TGridRect r = rect;
    if (!r.IsEmpty()) {
        if (r.Left > r.Right)
            std::swap(r.Left, r.Right);
        if (r.Top > r.Bottom)
            std::swap(r.Top, r.Bottom);
    }
    const TGridRect before = m_selection;
    m_selection = r;
    clampSelection();
    applySelectionToView();
    if (!(before == m_selection))
        Q_EMIT SelectionChanged();
}

void TGrid::refreshSelection()
{
    const TGridRect before = m_selection;
    clampSelection();
    applySelectionToView();
    if (!(before == m_selection))
        Q_EMIT SelectionChanged();
}

void TGrid::SelectRows(int fromRow, int toRow)
{
    SetSelection({0, fromRow, m_colCount - 1, toRow});
}

void TGrid::clampSelection()
{
    const int lastRow = RowCount() - 1;
    const int lastCol = m_colCount - 1;
    if (lastRow < 1 || lastCol < 0) {
        m_selection = TGridRect();
        return;
    }
    if (m_selection.IsEmpty() || m_selection.Top > lastRow || m_selection.Left > lastCol) {
        // Like a grid's focused cell, a block stays selected while there are
        // data rows; one that fell off the end moves to the last row.
        if (m_selection.IsEmpty())
            m_selection = {0, 1, 0, 1};
        else
            m_selection = {qMin(m_selection.Left, lastCol), qMin(m_selection.Top, lastRow),
                           qMin(m_selection.Right, lastCol), qMin(m_selection.Bottom, lastRow)};
    }
    m_selection.Left = qBound(0, m_selection.Left, lastCol);
    m_selection.Right = qBound(m_selection.Left, m_selection.Right, lastCol);
    m_selection.Top = qBound(1, m_selection.Top, lastRow);
    m_selection.Bottom = qBound(m_selection.Top, m_selection.Bottom, lastRow);
}

void TGrid::applySelectionToView()
{
    if (m_updateCount > 0 || m_resetOpen)
        return;
    QItemSelectionModel *sm = m_view->selectionModel();
    m_syncingView = true;
    if (m_selection.IsEmpty()) {
        sm->clearSelection();
    } else {
        const QModelIndex tl = m_model->index(m_selection.Top - 1, m_selection.Left);
        const QModelIndex br = m_model->index(m_selection.Bottom - 1, m_selection.Right);
        sm->select(QItemSelection(tl, br), QItemSelectionModel::ClearAndSelect);
        sm->setCurrentIndex(tl, QItemSelectionModel::NoUpdate);
    }
    m_syncingView = false;
}

void TGrid::onViewSelectionChanged()
{
    if (m_syncingView)
        return;
    TGridRect r;
    const QItemSelection sel = m_view->selectionModel()->selection();
    for (const QItemSelectionRange &range : sel) {
        if (!range.isValid())
            continue;
        if (r.IsEmpty()) {
            r = {range.left(), range.top() + 1, range.right(), range.bottom() + 1};
        } else {
            r.Left = qMin(r.Left, range.left());
            r.Top = qMin(r.Top, range.top() + 1);
            r.Right = qMax(r.Right, range.right());
            r.Bottom = qMax(r.Bottom, range.bottom() + 1);
        }
    }
    // A click outside every cell (below the last row) empties the view's
    // selection; the grid keeps its block while there are data rows, as
    // anywhere else, and shows it again.
    const TGridRect shown = r;
    if (r.IsEmpty())
        r = m_selection;
    const TGridRect before = m_selection;
    m_selection = r;
    clampSelection();
    if (!(m_selection == shown))
        applySelectionToView();
    if (!(before == m_selection))
        Q_EMIT SelectionChanged();
}

// ---- Events --------------------------------------------------------------

void TGrid::SetOnGetCellData(TGetCellDataEvent handler) { m_onGetCellData = std::move(handler); }
void TGrid::SetOnGetCellLayout(TGetCellLayoutEvent handler) { m_onGetCellLayout = std::move(handler); }

QString TGrid::DisplayText(int col, int row) const
{
    QString text = Cells(col, row);
    if (m_onGetCellData)
        Guard([&] { m_onGetCellData(const_cast<TGrid *>(this), col, row, text); });
    return text;
}

TCellLayout TGrid::CellLayout(int col, int row) const
{
    TCellLayout layout;
    if (m_onGetCellLayout)
        Guard([&] { m_onGetCellLayout(const_cast<TGrid *>(this), col, row, layout); });
    return layout;
}

// ---- Geometry ------------------------------------------------------------

void TGrid::MouseToCell(const QPoint &globalPos, int &col, int &row) const
{
    col = -1;
    row = -1;
    QHeaderView *hh = m_view->horizontalHeader();
    const QPoint hp = hh->mapFromGlobal(globalPos);
    if (hh->isVisible() && hh->rect().contains(hp)) {
        const int c = hh->logicalIndexAt(hp);
        if (c >= 0) {
            col = c;
            row = 0;
        }
        return;
    }
    QWidget *vp = m_view->viewport();
    const QPoint vpPos = vp->mapFromGlobal(globalPos);
    if (!vp->rect().contains(vpPos))
        return;
    const QModelIndex i = m_view->indexAt(vpPos);
    if (i.isValid()) {
        col = i.column();
        row = i.row() + 1;
    }
}

int TGrid::DefaultRowHeight() const
{
    return m_view->verticalHeader()->defaultSectionSize();
}
