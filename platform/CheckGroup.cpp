/*
 * TCheckGroup keeps each item's text, value and tick beside its box in m_items, and the stored
 * tick is what GetChecked and GetItems read. A user click reaches onBoxToggled, which copies the
 * tick into the stored data and emits CheckBoxChange. SetChecked sets m_silent around the box
 * change so the same path stays quiet. TCheckGroupPicker holds a group inside a popup frame under
 * a button and passes most calls straight through. After every change it rewrites the button text
 * from the ticked items, and it re-emits the group's signal with itself as the sender.
 */
#include "platform/CheckGroup.h"

#include <QCheckBox>
#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QPushButton>
#include <QVBoxLayout>

// ---- TCheckGroup ---------------------------------------------------------

TCheckGroup::TCheckGroup(QWidget *parent)
    : QWidget(parent)
    , m_layout(new QGridLayout(this))
{
    m_layout->setContentsMargins(4, 4, 4, 4);
    m_layout->setSpacing(2);
}

int TCheckGroup::AddItem(const QString &text, const QVariant &value)
{
    // The number is the item's position at append time; the lambda below captures it, so each box
    // reports that fixed number.
    const int index = int(m_items.size());
    Item item;
    item.Data.Text = text;
    item.Data.Value = value;
    item.Box = new QCheckBox(text, this);
    item.Box->setFont(font());
    connect(item.Box, &QCheckBox::toggled, this, [this, index](bool checked) { onBoxToggled(index, checked); });
    m_items.append(item);
    relayout();
    return index;
}

void TCheckGroup::ClearItems()
{
    for (Item &item : m_items)
        delete item.Box;
    // No signal is raised and the layout is not redone; with no items left there is nothing to
    // place.
    m_items.clear();
}

QList<TCheckGroupItem> TCheckGroup::GetItems() const
{
    QList<TCheckGroupItem> out;
    out.reserve(m_items.size());
    for (const Item &item : m_items)
        out.append(item.Data);
    return out;
}

QString TCheckGroup::ItemText(int index) const
{
    return index >= 0 && index < m_items.size() ? m_items.at(index).Data.Text : QString();
}

QVariant TCheckGroup::ItemValue(int index) const
{
    return index >= 0 && index < m_items.size() ? m_items.at(index).Data.Value : QVariant();
}

bool TCheckGroup::GetChecked(int index) const
{
    // The stored tick is read, not the box, so a stale number outside the list is simply false.
    return index >= 0 && index < m_items.size() && m_items.at(index).Data.Checked;
}

void TCheckGroup::SetChecked(int index, bool checked)
{
    if (index < 0 || index >= m_items.size())
        return;
    m_items[index].Data.Checked = checked;
    // setChecked emits toggled synchronously, so onBoxToggled sees the flag and returns. The
    // stored tick was set just before, so it still matches the box. When the box already had that
    // state, no toggled fires at all.
    m_silent = true;
    m_items[index].Box->setChecked(checked);
    m_silent = false;
}

void TCheckGroup::CheckAll() { setAll(true); }
void TCheckGroup::UnCheckAll() { setAll(false); }

void TCheckGroup::setAll(bool checked)
{
    // Set every tick first, then report the changed ones in item order, so
    // that a handler reading the ticks sees the final state.
    QList<int> changed;
    for (int i = 0; i < m_items.size(); ++i) {
        // Only items whose stored tick differs are changed; with items 0 and 2 ticked, CheckAll
        // touches item 1 alone and raises one signal.
        if (m_items.at(i).Data.Checked != checked) {
            SetChecked(i, checked);
            changed.append(i);
        }
    }
    for (int i : changed)
        Q_EMIT CheckBoxChange(i);
}

void TCheckGroup::onBoxToggled(int index, bool checked)
{
    // When m_silent is set, the change came from SetChecked, which has already stored the tick and
    // must not emit.
    if (m_silent || index >= m_items.size())
        return;
    m_items[index].Data.Checked = checked;
    Q_EMIT CheckBoxChange(index);
}

void TCheckGroup::SetColumns(int columns)
{
    // Keeping at least one column means relayout never divides by zero.
    m_columns = qMax(1, columns);
    relayout();
}

QCheckBox *TCheckGroup::CheckBox(int index) const
{
    return index >= 0 && index < m_items.size() ? m_items.at(index).Box : nullptr;
}

void TCheckGroup::changeEvent(QEvent *event)
{
    // Each box got its own font at AddItem, so it no longer follows the group; a font change on
    // the group is copied to every box here.
    if (event->type() == QEvent::FontChange)
        for (const Item &item : std::as_const(m_items))
            item.Box->setFont(font());
    QWidget::changeEvent(event);
}

void TCheckGroup::relayout()
{
    // Column by column: the first column is filled before the second starts.
    for (const Item &item : m_items)
        m_layout->removeWidget(item.Box);
    const int n = int(m_items.size());
    // rows is n divided by the columns, rounded up: 5 items in 2 columns give 3 rows, and item 4
    // goes to row 1, column 1. With n = 0 the loop does not run, so i % rows is never reached.
    const int rows = n == 0 ? 0 : (n + m_columns - 1) / m_columns;
    for (int i = 0; i < n; ++i)
        m_layout->addWidget(m_items.at(i).Box, i % rows, i / rows);
}

// ---- TCheckGroupPicker ---------------------------------------------------

TCheckGroupPicker::TCheckGroupPicker(QWidget *parent)
    : QWidget(parent)
    , m_button(new QPushButton(this))
    , m_popup(new QFrame(this, Qt::Popup))
    , m_group(new TCheckGroup(m_popup))
{
    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->addWidget(m_button);
    auto *popLay = new QVBoxLayout(m_popup);
    popLay->setContentsMargins(0, 0, 0, 0);
    popLay->addWidget(m_group);
    m_popup->setFrameShape(QFrame::StyledPanel);
    m_popup->resize(m_dropDownSize);
    connect(m_button, &QPushButton::clicked, this, &TCheckGroupPicker::DropDown);
    // The group signals user clicks, CheckAll and UnCheckAll, so the button text is refreshed for
    // each of those. SetChecked raises nothing and therefore refreshes the text itself.
    connect(m_group, &TCheckGroup::CheckBoxChange, this, [this](int index) {
        updateButtonText();
        Q_EMIT OnCheckGroupSelected(this, index);
    });
}

int TCheckGroupPicker::AddItem(const QString &text, const QVariant &value)
{
    const int i = m_group->AddItem(text, value);
    // Adding or clearing items changes nothing ticked through a signal, so the text is refreshed
    // directly.
    updateButtonText();
    return i;
}

void TCheckGroupPicker::ClearItems()
{
    m_group->ClearItems();
    updateButtonText();
}

int TCheckGroupPicker::ItemCount() const { return m_group->ItemCount(); }
QList<TCheckGroupItem> TCheckGroupPicker::GetItems() const { return m_group->GetItems(); }
QString TCheckGroupPicker::ItemText(int index) const { return m_group->ItemText(index); }
QVariant TCheckGroupPicker::ItemValue(int index) const { return m_group->ItemValue(index); }
bool TCheckGroupPicker::GetChecked(int index) const { return m_group->GetChecked(index); }

void TCheckGroupPicker::SetChecked(int index, bool checked)
{
    m_group->SetChecked(index, checked);
    updateButtonText();
}

// No refresh is needed here, because the group raises CheckBoxChange for each item it changes and
// the constructor's handler updates the text.
void TCheckGroupPicker::CheckAll() { m_group->CheckAll(); }
void TCheckGroupPicker::UnCheckAll() { m_group->UnCheckAll(); }
void TCheckGroupPicker::SetColumns(int columns) { m_group->SetColumns(columns); }

void TCheckGroupPicker::SetDropDownSize(int width, int height)
{
    m_dropDownSize = QSize(width, height);
    m_popup->resize(m_dropDownSize);
}

void TCheckGroupPicker::DropDown()
{
    // The popup is never smaller than its content's minimum hint; 175x60 against a hint of 200x40
    // gives 200x60.
    m_popup->resize(m_dropDownSize.expandedTo(m_popup->minimumSizeHint()));
    // The popup is a top-level window, so it is placed at the button's lower-left corner in screen
    // coordinates.
    m_popup->move(m_button->mapToGlobal(QPoint(0, m_button->height())));
    m_popup->show();
}

void TCheckGroupPicker::CloseDropDown() { m_popup->hide(); }

void TCheckGroupPicker::updateButtonText()
{
    QStringList ticked;
    for (const TCheckGroupItem &item : m_group->GetItems())
        if (item.Checked)
            ticked.append(item.Text);
    // The text lists the ticked items' texts in item order, joined by ", ", and is empty when
    // nothing is ticked.
    m_button->setText(ticked.join(QStringLiteral(", ")));
}
