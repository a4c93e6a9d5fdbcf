/*
 * Builds the result-kind check boxes by hand with fixed geometry instead of a layout. SetItems
 * deletes the old boxes and places each new one by its item number, filling a column top to bottom
 * before the next. m_boxes stays in the same order as m_items. QList::value returns null for an
 * out-of-range number, which is how bad numbers read as unticked and are ignored when set.
 */
#include "main/SearchTypeGroup.h"

#include <QCheckBox>

namespace {
// Room above the first row, where a group's caption would stand, and the
// pitch of the rows.
constexpr int kTop = 16;
constexpr int kRowPitch = 26;
constexpr int kBoxHeight = 22;
} // namespace

TSearchTypeGroup::TSearchTypeGroup(QWidget *parent)
    : QWidget(parent)
{
}

void TSearchTypeGroup::SetItems(const QList<TItem> &items, int columns, int rowsPerColumn)
{
    qDeleteAll(m_boxes);
    m_boxes.clear();
    m_items = items;
    // The width is read now, so the group needs its final size before SetItems; for example a
    // width of 300 with 3 columns gives 100 per column, and zero or fewer columns use the whole
    // width.
    const int columnWidth = columns > 0 ? width() / columns : width();
    for (int i = 0; i < m_items.size(); ++i) {
        auto *box = new QCheckBox(m_items[i].Text, this);
        // The name joins the group's object name and the item number, so a group named "Kinds"
        // gets "KindsItem0", "KindsItem1" and so on.
        box->setObjectName(QStringLiteral("%1Item%2").arg(objectName()).arg(i));
        box->setFont(font());
        // With rowsPerColumn 4, item 5 lands in column 1, row 1, at top 16 + 26 = 42; with
        // rowsPerColumn 0 or less every item stays in one column.
        const int column = rowsPerColumn > 0 ? i / rowsPerColumn : 0;
        const int row = rowsPerColumn > 0 ? i % rowsPerColumn : i;
        box->setGeometry(column * columnWidth, kTop + row * kRowPitch, columnWidth, kBoxHeight);
        // Children added to an already visible widget are not shown on their own, so each box is
        // shown explicitly.
        box->show();
        m_boxes.append(box);
    }
}

bool TSearchTypeGroup::GetChecked(int index) const
{
    const QCheckBox *box = m_boxes.value(index);
    return box && box->isChecked();
}

void TSearchTypeGroup::SetChecked(int index, bool checked)
{
    if (QCheckBox *box = m_boxes.value(index))
        box->setChecked(checked);
}

void TSearchTypeGroup::CheckAll()
{
    for (QCheckBox *box : std::as_const(m_boxes))
        box->setChecked(true);
}

void TSearchTypeGroup::UnCheckAll()
{
    for (QCheckBox *box : std::as_const(m_boxes))
        box->setChecked(false);
}
