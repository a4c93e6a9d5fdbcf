/*
 * Shows a TGrid in a read-only Qt table. TGridModel maps grid rows from 1 upward onto model rows
 * and grid row 0 onto the horizontal header, taking texts and colours from the grid's DisplayText
 * and CellLayout. TGridDelegate shortens long texts before they are laid out. TGridView sets up an
 * unsortable, non-editing table whose header clicks and wheel steps follow the grid's own rules.
 */
#include "platform/GridView.h"
#include "platform/Grid.h"

#include <QHeaderView>
#include <QScrollBar>
#include <QWheelEvent>

TGridModel::TGridModel(TGrid *grid)
    : QAbstractTableModel(grid)
    , m_grid(grid)
{
}

int TGridModel::rowCount(const QModelIndex &parent) const
{
    // Row 0 is the header, so a grid of 3 rows gives 2 model rows.
    return parent.isValid() ? 0 : m_data.RowCount() - 1;
}

int TGridModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_data.ColumnCount();
}

static QVariant LayoutRole(const TCellLayout &layout, int role)
{
    // Fill answers the background role and FontColor every other role passed here; an invalid
    // colour gives an empty QVariant, so the style's default colour is used.
    const QColor &c = role == Qt::BackgroundRole ? layout.Fill : layout.FontColor;
    return c.isValid() ? QVariant(c) : QVariant();
}

QVariant TGridModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return QVariant();
    const int col = index.column();
    // Model row 0 is grid row 1, because grid row 0 is drawn as the header.
    const int row = index.row() + 1;
    switch (role) {
    case Qt::DisplayRole:
        return m_grid->DisplayText(col, row);
    case Qt::BackgroundRole:
    case Qt::ForegroundRole:
        return LayoutRole(m_grid->CellLayout(col, row), role);
    default:
        return QVariant();
    }
}

QVariant TGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Vertical)
        return role == Qt::DisplayRole ? QVariant(section + 1) : QVariant();
    if (section < 0 || section >= m_data.ColumnCount())
        return QVariant();
    switch (role) {
    case Qt::DisplayRole:
        return m_grid->DisplayText(section, 0);
    case Qt::BackgroundRole:
    case Qt::ForegroundRole:
        return LayoutRole(m_grid->CellLayout(section, 0), role);
    default:
        return QVariant();
    }
}

Qt::ItemFlags TGridModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    // Without ItemIsEditable no cell is edited in place.
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}

QString TGridDelegate::DrawnText(const QString &text)
{
    if (text.size() <= kDrawnChars)
        return text;
    // Example: in a 5000-character text whose only breaks before index 4096 are CR LF at 100–101,
    // the first loop stops at 102 and the second at 100, so the first 100 characters are drawn.
    // With no break, brk reaches 0 and the cut stays at 4096, moved back one if it would split a
    // surrogate pair.
    qsizetype n = kDrawnChars;
    qsizetype brk = n;
    while (brk > 0 && text.at(brk - 1) != u'\n' && text.at(brk - 1) != u'\r')
        --brk;
    while (brk > 0 && (text.at(brk - 1) == u'\n' || text.at(brk - 1) == u'\r'))
        --brk;
    if (brk > 0)
        n = brk;
    else if (text.at(n - 1).isHighSurrogate())
        --n;
    return text.first(n);
}

void TGridDelegate::initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    // The length check spares short texts the call.
    if (option->text.size() > kDrawnChars)
        option->text = DrawnText(option->text);
}

TGridView::TGridView(TGrid *grid)
    : QTableView(grid)
    , m_grid(grid)
{
    setSelectionMode(QAbstractItemView::ContiguousSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setWordWrap(false);
    setSortingEnabled(false);
    setCornerButtonEnabled(false);
    setItemDelegate(new TGridDelegate(this));

    QHeaderView *vh = verticalHeader();
    vh->hide();
    vh->setSectionResizeMode(QHeaderView::Fixed);
    // Rows have a fixed height of the font height plus 6, and at least 20 pixels.
    vh->setDefaultSectionSize(qMax(20, fontMetrics().height() + 6));

    QHeaderView *hh = horizontalHeader();
    hh->setSectionsClickable(true);
    hh->setSectionResizeMode(QHeaderView::Interactive);
    hh->setStretchLastSection(false);
    hh->setHighlightSections(false);
    hh->setSortIndicatorShown(false);
    // A minimum of 0 lets a column be dragged down to no width.
    hh->setMinimumSectionSize(0);
    // A click on a column title sorts (the grid handles it) instead of
    // selecting the column, and a double-click on a column border leaves the
    // width alone.
    QObject::disconnect(hh, &QHeaderView::sectionPressed, this, nullptr);
    QObject::disconnect(hh, &QHeaderView::sectionEntered, this, nullptr);
    QObject::disconnect(hh, &QHeaderView::sectionHandleDoubleClicked, this, nullptr);
}

void TGridView::wheelEvent(QWheelEvent *event)
{
    // One row per wheel notch; the selection stays where it is.
    m_wheelRemainder += event->angleDelta().y();
    // A standard notch gives 120; the remainder collects smaller deltas, so two deltas of 60 make
    // one step. With ScrollPerItem the scroll bar counts rows, and a positive delta scrolls up.
    const int steps = m_wheelRemainder / 120;
    m_wheelRemainder -= steps * 120;
    if (steps != 0)
        verticalScrollBar()->setValue(verticalScrollBar()->value() - steps);
    event->accept();
}

void TGridView::mouseDoubleClickEvent(QMouseEvent *event)
{
    // The view's own double-click handling runs before DblClick is emitted.
    QTableView::mouseDoubleClickEvent(event);
    Q_EMIT m_grid->DblClick();
}
